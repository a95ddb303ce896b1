#pragma once
#include <juce_audio_utils/juce_audio_utils.h>

#include <vector>

// On-screen keyboard, notes 48 to 96. Below the split point a mouse click sounds a whole chord
// (quality by modifier keys) while chord recognition is on; computer keys play notes 48 to 76.
class SplitKeyboard : public juce::MidiKeyboardComponent
{
public:
    enum Quality { Major = 0, Minor = 1, Seventh = 2, MinorSeventh = 3, MajorSeventh = 4 };

    explicit SplitKeyboard(juce::MidiKeyboardState& state);
    ~SplitKeyboard() override;

    juce::MidiKeyboardState& keyboardState;
    int split = 60;     // first key of the solo side
    int chordMode = 2;  // VX::ChordMode as the editor last set it; 0 while the looper plays back
    int heldRoot = -1;  // root of the sounding mouse chord, -1 when none sounds
    std::vector<int> heldNotes;

    void startChord(int rootKey, const juce::MouseEvent& e);
    static std::vector<int> chordKeys(int root, Quality quality, int mode, int split);
    static const char* letterFor(int key);
    // What the computer keys play with the split at `split`, e.g. "KEYS: Z-M CHORDS  Q-P SOLO".
    static juce::String computerKeysText(int split);

    // Framework hooks, public so the chord behaviour can be driven directly.
    void drawWhiteNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                       bool isDown, bool isOver, juce::Colour lineColour,
                       juce::Colour textColour) override;
    void drawBlackNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                       bool isDown, bool isOver, juce::Colour noteFillColour) override;
    bool mouseDownOnKey(int midiNoteNumber, const juce::MouseEvent& e) override;
    bool mouseDraggedToKey(int midiNoteNumber, const juce::MouseEvent& e) override;
    void mouseUpOnKey(int midiNoteNumber, const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;

private:
    void releaseChord();
};
