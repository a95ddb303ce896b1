#pragma once
#include "CustomPanels.h"
#include "PanelControls.h"
#include "PluginProcessor.h"
#include "SplitKeyboard.h"
#include "Tinsel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The front panel: a fixed 1100 x 700 window of tab banks, faders, knobs, lamps, LCDs and the split
// keyboard. Handlers only push commands, change parameters or open panels; what the panel shows is
// written by the 33 ms refresh alone, so a click shows its effect once the processor has taken it.
class VexolinEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit VexolinEditor(VexolinProcessor& p);
    ~VexolinEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Opens edit panel 0 drums, 1 bass, 2 chords, 3 tone, or with -1 closes the open one.
    void showPanel(int index);

    // The controls are public so that tests can click them and read what the refresh wrote.
    VexolinProcessor& processorRef;
    PanelLook look;

    juce::Slider drumsFader, bassFader, chordsFader, soloFader, volumeFader;
    juce::Slider reverbKnob;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> attachments;

    PanelButton demoButton { "DEMO", "CAROLS", juce::Colour(0xff3d6b45), kRed };
    PanelButton speakerButton { "SPKR", "", juce::Colour(0xff3f3a35), kRed };
    PanelButton tempoDownButton { "-", "", juce::Colour(0xff3f3a35), kRed };
    PanelButton tempoUpButton { "+", "", juce::Colour(0xff3f3a35), kRed };
    PanelButton tapButton { "TAP", "", juce::Colour(0xff3f3a35), kRed };
    Lcd tempoLcd, chordLcd;

    juce::OwnedArray<TabButton> rhythmTabs, bassTabs, chordTabs, toneTabs;

    PanelButton startButton { "START", "STOP", juce::Colour(0xff8a3d48), kRed };
    PanelButton syncButton { "SYNC", "START", juce::Colour(0xff3f3a35), kRed };
    PanelButton introButton { "INTRO", "ENDING", juce::Colour(0xff3f3a35), kRed };
    juce::OwnedArray<PanelButton> variationButtons;
    PanelButton fillButton { "FILL", "", juce::Colour(0xff3f3a35), kRed };
    PanelButton breakButton { "BREAK", "", juce::Colour(0xff3f3a35), kRed };
    juce::OwnedArray<PanelButton> chordModeButtons;
    PanelButton memoryButton { "MEMORY", "", juce::Colour(0xff3f3a35), kRed };
    PanelButton autoFillButton { "AUTO", "FILL", juce::Colour(0xff3f3a35), kRed };
    PanelButton splitButton { "SPLIT", "SET", juce::Colour(0xff3f3a35), kRed };

    PanelButton recButton { "REC", "", juce::Colour(0xff8a3d48), kRed };
    PanelButton playButton { "PLAY", "", juce::Colour(0xff3f3a35), kRed };
    PanelButton clearButton { "CLEAR", "", juce::Colour(0xff3f3a35), kRed };
    PanelButton loopArrButton { "VAR/FILL", "ON", juce::Colour(0xff3f3a35), kRed };
    juce::OwnedArray<PanelButton> loopLengthButtons;
    Lcd looperLcd;

    PanelButton echoButton { "ECHO", "OFF", juce::Colour(0xff3f3a35), kRed };
    PanelButton echoSyncButton { "SYNC", "TEMPO", juce::Colour(0xff3f3a35), kRed };
    juce::Slider echoTimeKnob, echoRepeatsKnob, echoLevelKnob;
    // Rebuilt by the refresh: the TIME knob turns the division while the echo follows the tempo
    // and the time in milliseconds otherwise.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> echoTimeAttachment;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> echoAttachments;
    int lastEchoSync = -1;

    juce::OwnedArray<SmallButton> customButtons;  // 0 drums, 1 bass, 2 chords, 3 tone
    juce::OwnedArray<SmallButton> harmonyButtons; // harmony 0, 1, 2

    DrumPanel drumPanel;
    LinePanel bassPanel;
    LinePanel chordPanel;
    TonePanel tonePanel;
    int currentPanel = -1;

    SplitKeyboard keyboard;
    Tinsel tinsel;
    // The title's face, looked up once among the system's styles rather than at every paint.
    juce::Font titleFont = boldSlantedFont(34.0f);

    juce::Array<double> tapTimes; // recent TAP clicks in ms, oldest first, at most 5
    // Where TAP reads the time, in ms; a test sets its own clock.
    std::function<double()> tapClockMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    int tick = 0;

    // The split marker as this editor last painted it; -1 mode while the looper plays back.
    int lastSplit = -1;
    int lastMode = -1;

private:
    // A click anywhere on the panel gives the computer keys back to the keyboard.
    struct ClickFocus : juce::MouseListener
    {
        explicit ClickFocus(juce::Component& target) : keyboard(target) {}
        void mouseDown(const juce::MouseEvent& e) override;
        juce::Component& keyboard;
    };
    ClickFocus clickFocus { keyboard };
    bool wasShowing = false;

    void makeBank(juce::OwnedArray<TabButton>& bank, const juce::StringArray& names,
                  const juce::String& colourCodes, const char* parameterId, bool setsTempo);

    // One complete host gesture setting a parameter to a value in its own range.
    void setParameter(const juce::String& id, float value);
    // The parameter's current value in its own range.
    float currentValue(const juce::String& id) const;
    void toggle(const juce::String& id);
    void tapTempo();
    void selectFromBank(const juce::String& parameterId, int index, bool setsTempo);
    void openTonePanel(VX::Part part);
    void repaintKnobArea();
    // Gives the keyboard the focus when the panel is shown, and whenever the panel's own window is
    // active and the focus rests elsewhere in it (not on a text field).
    void keepKeysOnKeyboard();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VexolinEditor)
};
