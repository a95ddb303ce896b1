#pragma once
#include "PanelStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Push button with a lamp above it: every command and switch of the front panel. The status refresh
// writes the lamp fields and repaints; the button itself never changes them.
class PanelButton : public juce::Button
{
public:
    PanelButton(const juce::String& label, const juce::String& subLabel, juce::Colour colour,
                juce::Colour ledColour);

    juce::String label;
    juce::String subLabel;
    juce::Colour colour;
    juce::Colour ledColour;
    bool lit = false;
    bool blink = false;
    bool blinkPhase = false; // true in the visible half of the blink cycle
    bool latched = false;    // drawn pressed although not held
    bool hasLed = true;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

// Tall key of a selection bank. A click never toggles it: only the status refresh sets its state.
class TabButton : public juce::Button
{
public:
    TabButton(const juce::String& label, char colourCode, bool topRow);

    juce::String label;
    char colourCode; // 'r' red cap, 'b' blue cap, anything else ivory
    bool topRow;     // caption above the cap; otherwise below it

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

// Green two-line display (tempo, chord, looper).
class Lcd : public juce::Component
{
public:
    juce::String line1;
    juce::String line2;

    void paint(juce::Graphics& g) override;
};

// Faders and knobs of the front panel and the edit panels.
class PanelLook : public juce::LookAndFeel_V4
{
public:
    PanelLook();

    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                          float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                          juce::Slider& slider) override;
};
