#pragma once
#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The small flat lamp button of the edit panels (and of the front panel's CUSTOM and harmony rows).
// It never toggles itself: its owner sets onClick and decides `lit`, repainting when it changes.
class SmallButton : public juce::Button
{
public:
    explicit SmallButton(const juce::String& text);

    juce::Colour colour; // body colour while lit
    juce::String label;
    bool lit = false;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

// The frame shared by the edit panels: an opaque well with a title and a CLOSE button.
// A panel keeps no copy of the edits: it reads and writes them through the processor and refreshes
// its controls in update() only when its "/"-joined state text changes.
class CustomPanel : public juce::Component
{
public:
    CustomPanel(VexolinProcessor& processor, const juce::String& title);

    void paint(juce::Graphics& g) override;
    virtual void update() = 0;

    std::function<void()> closeCallback;
    VexolinProcessor& processor;
    juce::String title;
    SmallButton closeButton { "CLOSE" };

protected:
    // BAR 1 and BAR 2 of a two-bar pattern, hidden until the pattern has two bars. A click shows that
    // bar and clears the state text, so the next refresh redraws the controls.
    void makeBarButtons(juce::OwnedArray<SmallButton>& buttons, int& shownBar, juce::String& stateText);
};

// Custom drum patterns of the current rhythm: steps of one drum in one section, bar by bar; in tune
// mode the 16 drum tunings. Also the rhythm's kit and swing.
class DrumPanel : public CustomPanel
{
public:
    explicit DrumPanel(VexolinProcessor& processor, const juce::String& title = "DRUMS  CUSTOM");
    ~DrumPanel() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void update() override;

    int section = 0;      // 0..3 VAR 1..4, 4 FILL A, 5 FILL B
    int selectedDrum = 0; // drum instrument whose steps the step row shows
    int bar = 0;          // bar of a two-bar section in view
    bool tuneMode = false;

    juce::OwnedArray<SmallButton> sectionButtons;
    juce::OwnedArray<SmallButton> kitButtons;
    juce::OwnedArray<SmallButton> barButtons;
    SmallButton twoBarsButton { "2 BARS" };
    SmallButton clearButton { "CLEAR" };
    SmallButton resetButton { "RESET" };
    SmallButton tuneButton { "TUNE" };
    juce::Slider swingSlider;
    juce::OwnedArray<juce::Slider> tuneKnobs;
    juce::String stateKey;

private:
    int currentRhythm() const;
    VX::RhythmEdit& rhythmEdit();
    VX::RhythmEdit* findRhythmEdit();
    void selectSection(int i);
    void chooseKit(int i);
    void toggleTwoBars();
    void clearDrum();
    void reset();
    void toggleTuneMode();
    void tuneChanged(int i);
    void swingChanged();
};

// Custom bass or chord lines: one line of the part's current selection as a grid of steps by symbols.
// The chord panel also sets the chord voicing.
class LinePanel : public CustomPanel
{
public:
    LinePanel(VexolinProcessor& processor, int part);
    ~LinePanel() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void update() override;

    // The line being edited: whole bars of stepsPerBar symbols, at least one bar.
    std::string currentLine() const;

    std::function<void()> toneCallback;
    int part;          // VX::Part: 0 bass, 1 chords
    int variation = 0; // VAR 1..4 as 0..3
    int bar = 0;       // bar of a two-bar line in view
    std::vector<char> symbols;
    juce::StringArray captions;
    juce::OwnedArray<SmallButton> variationButtons;
    juce::OwnedArray<SmallButton> voicingButtons;
    juce::OwnedArray<SmallButton> barButtons;
    SmallButton twoBarsButton { "2 BARS" };
    SmallButton clearButton { "CLEAR" };
    SmallButton resetButton { "RESET" };
    SmallButton toneButton { "TONE" };
    juce::String stateKey;

private:
    std::map<int, VX::PartEdit>& lineMap() const;
    void chooseVoicing(int i);
    void chooseVariation(int i);
    void toggleTwoBars();
    void reset();
};

// The tone of the bass, chord or solo part for that part's current selection, one control per
// numeric field of the tone.
class TonePanel : public CustomPanel
{
public:
    struct Control
    {
        juce::String label;
        juce::String group;
        std::unique_ptr<juce::Slider> slider;
        std::function<float(const VX::ToneDef&)> getter;
        std::function<void(VX::ToneDef&, float)> setter;
        std::function<juce::String(float)> formatter;
        bool vertical = false;
    };

    explicit TonePanel(VexolinProcessor& processor);
    ~TonePanel() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void update() override;

    void add(const juce::String& group, const juce::String& label, double min, double max, double step,
             double midPoint, std::function<float(const VX::ToneDef&)> getter,
             std::function<void(VX::ToneDef&, float)> setter, std::function<juce::String(float)> formatter,
             bool vertical);

    int part = 2; // VX::Part: 0 bass, 1 chords, 2 solo
    std::vector<std::unique_ptr<Control>> controls;
    juce::OwnedArray<SmallButton> partButtons;
    SmallButton chorusButton { "CHORUS" };
    SmallButton ensembleButton { "ENSEMBLE" };
    SmallButton resetButton { "RESET" };
    juce::String stateKey;
    juce::String toneTitle;
    bool updating = false;

private:
    std::map<int, VX::ToneDef>& toneMap() const;
    void valueChanged(const Control& control);
    void storeTone(const VX::ToneDef& tone);
    void toggleEffect(bool chorus);
    void reset();
};
