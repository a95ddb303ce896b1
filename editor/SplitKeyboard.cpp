#include "SplitKeyboard.h"

#include "PanelStyle.h"

namespace
{
constexpr int kLowestMappedKey = 48;
constexpr int kHighestMappedKey = 76;
constexpr int kChannel = 1;
constexpr float kChordVelocity = 0.8f;
} // namespace

SplitKeyboard::SplitKeyboard(juce::MidiKeyboardState& state)
    : juce::MidiKeyboardComponent(state, juce::KeyboardComponentBase::horizontalKeyboard),
      keyboardState(state)
{
    clearKeyMappings();
    for (int key = kLowestMappedKey; key <= kHighestMappedKey; ++key)
        setKeyPressForNote(juce::KeyPress(juce::juce_wchar(juce::String(letterFor(key)).toLowerCase()[0])),
                           key - kLowestMappedKey);
    setKeyPressBaseOctave(kLowestMappedKey / 12);
}

SplitKeyboard::~SplitKeyboard()
{
    // Nothing may keep sounding once the panel is closed: the chord, a note held with the mouse and
    // computer keys held down. The framework lets go of its own keys only when the focus leaves.
    releaseChord();
    juce::MidiKeyboardComponent::focusLost(focusChangedDirectly);
}

const char* SplitKeyboard::letterFor(int key)
{
    // Piano layout on a computer keyboard: the lower letter row is the chord octave, the upper letter
    // row with the digits above it carries on from middle C.
    static const char* const chord[12] = { "Z", "S", "X", "D", "C", "V", "G", "B", "H", "N", "J", "M" };
    static const char* const solo[17] = { "Q", "2", "W", "3", "E", "R", "5", "T", "6",
                                          "Y", "7", "U", "I", "9", "O", "0", "P" };
    if (key >= 48 && key <= 59)
        return chord[key - 48];
    if (key >= 60 && key <= 76)
        return solo[key - 60];
    return nullptr;
}

juce::String SplitKeyboard::computerKeysText(int split)
{
    auto letters = [](int from, int to) {
        return from == to ? juce::String(letterFor(from)) : juce::String(letterFor(from)) + "-" + letterFor(to);
    };
    if (split <= kLowestMappedKey)
        return "KEYS: " + letters(kLowestMappedKey, kHighestMappedKey) + " SOLO";
    if (split > kHighestMappedKey)
        return "KEYS: " + letters(kLowestMappedKey, kHighestMappedKey) + " CHORDS";
    return "KEYS: " + letters(kLowestMappedKey, split - 1) + " CHORDS  " + letters(split, kHighestMappedKey) + " SOLO";
}

std::vector<int> SplitKeyboard::chordKeys(int root, Quality quality, int mode, int split)
{
    static const std::vector<int> shapes[5] = {
        { 0, 4, 7 },     // Major
        { 0, 3, 7 },     // Minor
        { 0, 4, 7, 10 }, // Seventh
        { 0, 3, 7, 10 }, // MinorSeventh
        { 0, 4, 7, 11 }, // MajorSeventh
    };

    const int q = juce::jlimit(0, 4, (int) quality);
    std::vector<int> notes;

    if (mode == 1)
    {
        // Easy chords: the keys just below the root name the quality, as the chord recognition reads them.
        static const int below[5] = { 0, 1, 2, 3, 0 };
        for (int k = 0; k <= below[q]; ++k)
            notes.push_back(root - k);
        return notes;
    }

    // Keep the whole chord on the chord side: if its top note would reach the split, drop an octave.
    const auto& shape = shapes[q];
    const int base = (root + shape.back() < split) ? root : root - 12;
    for (int interval : shape)
        notes.push_back(base + interval);
    return notes;
}

void SplitKeyboard::releaseChord()
{
    for (int note : heldNotes)
        if (note >= 0 && note <= 127)
            keyboardState.noteOff(kChannel, note, 0.0f);
    heldNotes.clear();
    heldRoot = -1;
}

void SplitKeyboard::startChord(int rootKey, const juce::MouseEvent& e)
{
    releaseChord();
    heldRoot = rootKey;

    const auto& mods = e.mods;
    Quality quality = Major;
    if (mods.isCommandDown())
        quality = MajorSeventh;
    else if (mods.isShiftDown() && mods.isAltDown())
        quality = MinorSeventh;
    else if (mods.isAltDown())
        quality = Seventh;
    else if (mods.isShiftDown())
        quality = Minor;

    heldNotes = chordKeys(rootKey, quality, chordMode, split);
    for (int note : heldNotes)
        if (note >= 0 && note <= 127)
            keyboardState.noteOn(kChannel, note, kChordVelocity);
}

bool SplitKeyboard::mouseDownOnKey(int midiNoteNumber, const juce::MouseEvent& e)
{
    if (chordMode == 0 || midiNoteNumber >= split)
        return true;
    startChord(midiNoteNumber, e);
    return false;
}

bool SplitKeyboard::mouseDraggedToKey(int midiNoteNumber, const juce::MouseEvent& e)
{
    if (heldRoot >= 0 && midiNoteNumber != heldRoot && midiNoteNumber < split)
        startChord(midiNoteNumber, e);
    return heldRoot < 0;
}

void SplitKeyboard::mouseUpOnKey(int, const juce::MouseEvent&)
{
    releaseChord();
}

// The framework reports a release only over a key; a chord let go of anywhere else must end too.
void SplitKeyboard::mouseUp(const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseUp(e);
    releaseChord();
}

void SplitKeyboard::mouseExit(const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseExit(e);
    if (!e.mods.isAnyMouseButtonDown())
        releaseChord();
}

void SplitKeyboard::drawWhiteNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                  bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    const bool chordSide = chordMode > 0 && midiNoteNumber < split;
    juce::Colour body;
    if (chordSide)
        body = isDown ? juce::Colour(0xfff2c36b) : juce::Colour(0xfff6ead0);
    else
        body = isDown ? juce::Colour(0xffa9c1f5) : juce::Colours::white;
    if (! isDown && isOver)
        body = body.darker(0.05f);

    g.setGradientFill(juce::ColourGradient(body, 0.0f, area.getY(), body.darker(0.12f), 0.0f, area.getBottom(),
                                           false));
    g.fillRect(area);

    g.setColour(lineColour);
    g.fillRect(area.withWidth(1.0f));

    if (midiNoteNumber % 12 == 0)
    {
        g.setColour(textColour);
        g.setFont(font(10.0f, false));
        g.drawText(getWhiteNoteText(midiNoteNumber), area.withTrimmedLeft(4.0f).withTrimmedBottom(6.0f),
                   juce::Justification::bottomLeft, true);
    }

    if (const char* letter = letterFor(midiNoteNumber))
    {
        g.setColour(juce::Colour(0xff6a655e));
        g.setFont(font(10.0f, true));
        g.drawText(letter, area.withTrimmedBottom(24.0f), juce::Justification::centredBottom, true);
    }
}

void SplitKeyboard::drawBlackNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                  bool isDown, bool isOver, juce::Colour)
{
    juce::Colour body;
    if (isDown)
        body = (chordMode > 0 && midiNoteNumber < split) ? juce::Colour(0xffb48a3a) : juce::Colour(0xff4a63b0);
    else
        body = isOver ? juce::Colour(0xff2b2b2b) : juce::Colour(0xff161616);

    // Rounded only at the bottom: the top corners are pushed above the key bed.
    g.setGradientFill(juce::ColourGradient(body.brighter(0.25f), 0.0f, area.getY(), body, 0.0f, area.getBottom(),
                                           false));
    g.fillRoundedRectangle(area.withTop(area.getY() - 3.0f), 3.0f);

    if (const char* letter = letterFor(midiNoteNumber))
    {
        g.setColour(juce::Colour(0xffb0aaa2));
        g.setFont(font(9.5f, true));
        g.drawText(letter, area.withTrimmedBottom(6.0f), juce::Justification::centredBottom, true);
    }
}
