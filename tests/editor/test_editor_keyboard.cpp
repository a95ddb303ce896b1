// The on-screen keyboard as the player uses it: mouse chords with each modifier combination, the
// chord and solo sides of the split, drags, and the computer keys, all observed as the note-on and
// note-off messages that reach the shared keyboard state.
#include "ControlTestSupport.h"
#include "EditorHarness.h"

#include "SplitKeyboard.h"

#include <vector>

using namespace VXControls;

namespace
{
struct NoteEvent
{
    bool on;
    int channel;
    int note;
    float velocity;
};

// Records every note message in the shared state, in order.
struct Recorder : juce::MidiKeyboardState::Listener
{
    std::vector<NoteEvent> events;
    void handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        events.push_back({ true, channel, note, velocity });
    }
    void handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        events.push_back({ false, channel, note, velocity });
    }

    std::vector<int> notes(bool on) const
    {
        std::vector<int> result;
        for (const auto& e : events)
            if (e.on == on)
                result.push_back(e.note);
        return result;
    }
};

const juce::ModifierKeys kNone;
const juce::ModifierKeys kShift(juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys kAlt(juce::ModifierKeys::altModifier);
const juce::ModifierKeys kShiftAlt(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier);
const juce::ModifierKeys kCmd(juce::ModifierKeys::commandModifier);
const juce::ModifierKeys kCmdShift(juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys kCmdAlt(juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier);

// The keyboard in its own window, set up as the front panel sets it up, played through the window's
// mouse events like a real mouse.
class KeyboardFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        keyboard = std::make_unique<SplitKeyboard>(state);
        keyboard->setAvailableRange(48, 96);
        keyboard->setOctaveForMiddleC(4);
        keyboard->setBounds(0, 0, 1052, 182);
        keyboard->setKeyWidth((float) keyboard->getWidth() / 29.0f);
        keyboard->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        keyboard->setTopLeftPosition(10, 10);
        keyboard->setVisible(true);
        pumpMessages(50);
        state.addListener(&recorder);
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        state.removeListener(&recorder);
        keyboard.reset();
    }

    // A point on the key that only that key covers: low on a white key, high on a black one.
    juce::Point<float> pointOn(int note) const
    {
        const auto r = keyboard->getRectangleForKey(note);
        const bool black = juce::MidiMessage::isMidiNoteBlack(note);
        return { r.getCentreX(), black ? r.getY() + 10.0f : r.getBottom() - 10.0f };
    }

    void send(juce::Point<float> p, juce::ModifierKeys mods)
    {
        time += 10;
        // The mouse source takes the keyboard modifiers from the global state, as the window system
        // keeps it, and only the buttons from the event.
        juce::ModifierKeys::currentModifiers = mods;
        keyboard->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                              mods.isAnyMouseButtonDown() ? 1.0f : 0.0f, 0.0f, time);
    }

    void press(int note, juce::ModifierKeys mods = {})
    {
        time += 1000; // never a double click
        send(pointOn(note), mods);
        send(pointOn(note), mods.withFlags(juce::ModifierKeys::leftButtonModifier));
    }
    void dragTo(int note, juce::ModifierKeys mods = {})
    {
        send(pointOn(note), mods.withFlags(juce::ModifierKeys::leftButtonModifier));
    }
    void dragTo(juce::Point<float> p) { send(p, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)); }
    void release(int note, juce::ModifierKeys mods = {}) { send(pointOn(note), mods.withoutMouseButtons()); }

    bool anyNoteOn() const
    {
        for (int n = 0; n < 128; ++n)
            if (state.isNoteOnForChannels(0xffff, n))
                return true;
        return false;
    }

    juce::MidiKeyboardState state;
    std::unique_ptr<SplitKeyboard> keyboard;
    Recorder recorder;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace

TEST_F(KeyboardFixture, MouseChordsByModifierAndMode)
{
    struct Case { const char* name; int mode; int split; int key; juce::ModifierKeys mods; std::vector<int> notes; };
    const Case cases[] = {
        { "fingered major, top reaches split",     2, 60, 59, kNone,     { 47, 51, 54 } },
        { "fingered minor seventh drops",          2, 60, 55, kShiftAlt, { 43, 46, 50, 53 } },
        { "fingered major fits below split",       2, 60, 52, kNone,     { 52, 56, 59 } },
        { "top note equal to split drops",         2, 60, 53, kNone,     { 41, 45, 48 } },
        { "minor",                                 2, 60, 50, kShift,    { 50, 53, 57 } },
        { "seventh",                               2, 60, 48, kAlt,      { 48, 52, 55, 58 } },
        { "major seventh",                         2, 60, 48, kCmd,      { 48, 52, 55, 59 } },
        { "command wins over shift",               2, 60, 48, kCmdShift, { 48, 52, 55, 59 } },
        { "command wins over alt",                 2, 60, 48, kCmdAlt,   { 48, 52, 55, 59 } },
        { "fingered on bass builds the same",      3, 60, 52, kShift,    { 52, 55, 59 } },
        { "higher split keeps the octave",         2, 72, 62, kNone,     { 62, 66, 69 } },
        { "easy major: the key alone",             1, 60, 55, kNone,     { 55 } },
        { "easy minor: one key below",             1, 60, 55, kShift,    { 55, 54 } },
        { "easy seventh: two below",               1, 60, 55, kAlt,      { 55, 54, 53 } },
        { "easy minor seventh: three below",       1, 60, 55, kShiftAlt, { 55, 54, 53, 52 } },
        { "easy major seventh sounds major",       1, 60, 55, kCmd,      { 55 } },
        { "easy command with shift",               1, 60, 55, kCmdShift, { 55 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        keyboard->chordMode = c.mode;
        keyboard->split = c.split;
        recorder.events.clear();

        press(c.key, c.mods);
        ASSERT_EQ(recorder.notes(true), c.notes);
        EXPECT_TRUE(recorder.notes(false).empty());
        for (const auto& e : recorder.events)
        {
            EXPECT_EQ(e.channel, 1);
            EXPECT_FLOAT_EQ(e.velocity, 0.8f);
        }
        EXPECT_EQ(keyboard->heldRoot, c.key);

        recorder.events.clear();
        release(c.key, c.mods);
        EXPECT_EQ(recorder.notes(false), c.notes);
        EXPECT_TRUE(recorder.notes(true).empty());
        EXPECT_FALSE(anyNoteOn());
        EXPECT_EQ(keyboard->heldRoot, -1);
        EXPECT_TRUE(keyboard->heldNotes.empty());
    }
}

TEST_F(KeyboardFixture, SingleNotesOnTheSoloSideOrWithChordsOff)
{
    struct Case { const char* name; int mode; int split; int key; };
    const Case cases[] = {
        { "solo side",                 2, 60, 64 },
        { "split key itself is solo",  2, 60, 60 },
        { "chord recognition off",     0, 60, 55 },
        { "lower split moves the key", 2, 50, 55 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        keyboard->chordMode = c.mode;
        keyboard->split = c.split;
        recorder.events.clear();

        press(c.key, kShift); // modifiers do not matter for single notes
        ASSERT_EQ(recorder.events.size(), 1u);
        EXPECT_TRUE(recorder.events[0].on);
        EXPECT_EQ(recorder.events[0].note, c.key);
        EXPECT_EQ(recorder.events[0].channel, 1);
        // The framework's own velocity, by default scaled by how far down the key the click lands.
        EXPECT_GT(recorder.events[0].velocity, 0.5f);
        EXPECT_LE(recorder.events[0].velocity, 1.0f);
        EXPECT_EQ(keyboard->heldRoot, -1);

        release(c.key);
        EXPECT_FALSE(anyNoteOn());
    }
}

TEST_F(KeyboardFixture, DraggingRebuildsTheChordOnlyOnTheChordSide)
{
    keyboard->chordMode = 2;
    keyboard->split = 60;

    press(55);
    EXPECT_EQ(recorder.notes(true), (std::vector<int> { 43, 47, 50 }));

    // Within the same key: nothing happens.
    recorder.events.clear();
    const auto r = keyboard->getRectangleForKey(55);
    dragTo({ r.getX() + 3.0f, r.getBottom() - 5.0f });
    EXPECT_TRUE(recorder.events.empty());

    // Onto another chord key: old chord off first, then the new one, with the modifiers held now.
    dragTo(57, kShift);
    const std::vector<int> offs { 43, 47, 50 };
    const std::vector<int> ons { 45, 48, 52 };
    ASSERT_EQ(recorder.events.size(), 6u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(recorder.events[i].on);
        EXPECT_EQ(recorder.events[i].note, offs[i]);
        EXPECT_TRUE(recorder.events[i + 3].on);
        EXPECT_EQ(recorder.events[i + 3].note, ons[i]);
    }

    // Into the solo side: the chord keeps sounding and no solo note starts.
    recorder.events.clear();
    dragTo(64);
    dragTo(67);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(state.isNoteOn(1, 45));

    // Letting go over a key ends the chord.
    release(67);
    EXPECT_EQ(recorder.notes(false), ons);
    EXPECT_TRUE(recorder.notes(true).empty());
    EXPECT_FALSE(anyNoteOn());
}

TEST_F(KeyboardFixture, SingleNoteDragFollowsTheMouseIntoTheChordSide)
{
    keyboard->chordMode = 2;
    keyboard->split = 60;
    press(62);
    dragTo(55);
    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_TRUE(recorder.events[0].on);
    EXPECT_EQ(recorder.events[0].note, 62);
    EXPECT_FALSE(recorder.events[1].on);
    EXPECT_EQ(recorder.events[1].note, 62);
    EXPECT_TRUE(recorder.events[2].on);
    EXPECT_EQ(recorder.events[2].note, 55);
    release(55);
    EXPECT_FALSE(anyNoteOn());
}

TEST_F(KeyboardFixture, NewChordReleasesTheOldOneFirst)
{
    keyboard->chordMode = 2;
    keyboard->split = 60;
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {}, kNone, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, keyboard.get(), keyboard.get(), juce::Time(), {}, juce::Time(), 1, false);
    // A chord left sounding (its button released away from the keys), then a new click.
    keyboard->startChord(52, e);
    recorder.events.clear();
    press(50);
    const std::vector<int> expectedOrder { 52, 56, 59, 50, 54, 57 };
    ASSERT_EQ(recorder.events.size(), expectedOrder.size());
    for (size_t i = 0; i < expectedOrder.size(); ++i)
    {
        EXPECT_EQ(recorder.events[i].on, i >= 3);
        EXPECT_EQ(recorder.events[i].note, expectedOrder[i]);
    }
    release(50);
    EXPECT_FALSE(anyNoteOn());
}

TEST_F(KeyboardFixture, ChordNotesOutsideMidiRangeAreSkipped)
{
    keyboard->chordMode = 1;
    keyboard->split = 60;
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {}, kShiftAlt, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, keyboard.get(), keyboard.get(), juce::Time(), {}, juce::Time(), 1, false);
    keyboard->startChord(1, e); // easy minor seventh on note 1: 1, 0, -1, -2
    EXPECT_EQ(recorder.notes(true), (std::vector<int> { 1, 0 }));
    keyboard->mouseUpOnKey(1, e);
    EXPECT_EQ(recorder.notes(false), (std::vector<int> { 1, 0 }));
}

TEST(SplitKeyboardTables, LettersOnTheMappedKeysOnly)
{
    const char* const expected = "ZSXDCVGBHNJMQ2W3ER5T6Y7UI9O0P";
    for (int note = 0; note < 128; ++note)
    {
        SCOPED_TRACE(note);
        const char* letter = SplitKeyboard::letterFor(note);
        if (note >= 48 && note <= 76)
        {
            ASSERT_NE(letter, nullptr);
            EXPECT_EQ(std::string(letter), std::string(1, expected[note - 48]));
        }
        else
        {
            EXPECT_EQ(letter, nullptr);
        }
    }
}

// The help over the keyboard says what the computer keys play for the split in force.
TEST(SplitKeyboardTables, ComputerKeysTextFollowsTheSplit)
{
    struct Case
    {
        int split;
        const char* text;
    };
    const Case cases[] = {
        { 36, "KEYS: Z-P SOLO" },
        { 48, "KEYS: Z-P SOLO" },
        { 49, "KEYS: Z CHORDS  S-P SOLO" },
        { 55, "KEYS: Z-G CHORDS  B-P SOLO" },
        { 60, "KEYS: Z-M CHORDS  Q-P SOLO" },
        { 72, "KEYS: Z-U CHORDS  I-P SOLO" },
        { 76, "KEYS: Z-0 CHORDS  P SOLO" },
        { 77, "KEYS: Z-P CHORDS" },
        { 84, "KEYS: Z-P CHORDS" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.split);
        EXPECT_EQ(SplitKeyboard::computerKeysText(c.split), juce::String(c.text));
    }
}

//==================================================================================================
// Computer keys, typed on the virtual display's keyboard through the X test extension.

namespace
{
struct XKeys
{
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL);
    using FakeKey = int (*)(void*, unsigned int, int, unsigned long);
    using KeysymToKeycode = unsigned char (*)(void*, unsigned long);
    using StringToKeysym = unsigned long (*)(const char*);
    using Flush = int (*)(void*);
    FakeKey fakeKey = xClient().symbol<FakeKey>(xtst, "XTestFakeKeyEvent");
    KeysymToKeycode toKeycode = xClient().symbol<KeysymToKeycode>(xClient().x11, "XKeysymToKeycode");
    StringToKeysym toKeysym = xClient().symbol<StringToKeysym>(xClient().x11, "XStringToKeysym");
    Flush flush = xClient().symbol<Flush>(xClient().x11, "XFlush");

    bool usable() const
    {
        return xClient().display != nullptr && fakeKey && toKeycode && toKeysym && flush;
    }

    void key(char c, bool down) const
    {
        const char name[2] = { c, 0 };
        const auto code = toKeycode(xClient().display, toKeysym(name));
        fakeKey(xClient().display, code, down ? 1 : 0, 0);
        flush(xClient().display);
    }
};
} // namespace

TEST_F(KeyboardFixture, ComputerKeysPlayNotes48To76)
{
    const XKeys x;
    if (!x.usable())
        GTEST_SKIP() << "no X test extension";

    keyboard->grabKeyboardFocus();
    pumpUntil([&] { return keyboard->hasKeyboardFocus(true); });
    ASSERT_TRUE(keyboard->hasKeyboardFocus(true));

    // The key events come through the window system: each check waits for the event it needs.
    const char* const keys = "zsxdcvgbhnjmq2w3er5t6y7ui9o0p";
    for (int i = 0; i < 29; ++i)
    {
        const int note = 48 + i;
        SCOPED_TRACE(juce::String::charToString((juce::juce_wchar) keys[i]) + " -> " + juce::String(note));
        recorder.events.clear();
        x.key(keys[i], true);
        pumpUntil([&] { return !recorder.events.empty(); });
        ASSERT_EQ(recorder.events.size(), 1u);
        EXPECT_TRUE(recorder.events[0].on);
        EXPECT_EQ(recorder.events[0].note, note);
        EXPECT_EQ(recorder.events[0].channel, 1);
        x.key(keys[i], false);
        pumpUntil([&] { return !anyNoteOn(); });
        EXPECT_FALSE(anyNoteOn());
    }

    // The framework's old layout no longer plays. A silent A gives nothing to wait for, so a Z is typed
    // after it: keys arrive in order, so once Z sounds, A has been handled.
    recorder.events.clear();
    x.key('a', true);
    x.key('a', false);
    x.key('z', true);
    pumpUntil([&] { return state.isNoteOn(1, 48); });
    ASSERT_TRUE(state.isNoteOn(1, 48));
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.back().note, 48);
    recorder.events.pop_back(); // Z's own note
    EXPECT_TRUE(recorder.events.empty());
    x.key('z', false);
    pumpUntil([&] { return !anyNoteOn(); });
    EXPECT_FALSE(anyNoteOn());
}

//==================================================================================================
// The key bed: chord side tinted while chord recognition is on, pressed keys coloured by their side.

TEST_F(KeyboardFixture, KeyColoursShowTheSides)
{
    keyboard->split = 60;
    send(pointOn(93), kNone);  // the mouse rests on a key this test does not look at
    state.noteOn(1, 52, 0.8f); // white, chord side
    state.noteOn(1, 54, 0.8f); // black, chord side
    state.noteOn(1, 64, 1.0f); // white, solo side
    state.noteOn(1, 66, 1.0f); // black, solo side
    // No wait for the keyboard's timer: that only schedules repaints, and the pictures below are
    // painted from the shared state itself.

    auto whiteAt = [&](const juce::Image& image, int note, juce::Colour body) {
        const auto r = keyboard->getRectangleForKey(note);
        const int row = 120;
        const float t = ((float) row + 0.5f - r.getY()) / r.getHeight();
        return pixelIs(image, (int) r.getCentreX(), row, body.interpolatedWith(body.darker(0.12f), t));
    };
    auto blackAt = [&](const juce::Image& image, int note, juce::Colour body) {
        const auto r = keyboard->getRectangleForKey(note);
        const int row = 40;
        const float t = ((float) row + 0.5f - r.getY()) / r.getHeight();
        return pixelIs(image, (int) r.getCentreX(), row, body.brighter(0.25f).interpolatedWith(body, t));
    };

    struct Case { const char* name; int mode; juce::Colour chordUp, chordDownWhite, chordDownBlack; };
    const Case cases[] = {
        { "chords on",  2, juce::Colour(0xfff6ead0), juce::Colour(0xfff2c36b), juce::Colour(0xffb48a3a) },
        { "chords off", 0, juce::Colours::white,     juce::Colour(0xffa9c1f5), juce::Colour(0xff4a63b0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        keyboard->chordMode = c.mode;
        const auto image = render(*keyboard);
        EXPECT_TRUE(whiteAt(image, 50, c.chordUp));
        EXPECT_TRUE(whiteAt(image, 52, c.chordDownWhite));
        EXPECT_TRUE(blackAt(image, 54, c.chordDownBlack));
        EXPECT_TRUE(whiteAt(image, 62, juce::Colours::white));
        EXPECT_TRUE(whiteAt(image, 64, juce::Colour(0xffa9c1f5)));
        EXPECT_TRUE(blackAt(image, 66, juce::Colour(0xff4a63b0)));
        EXPECT_TRUE(blackAt(image, 70, juce::Colour(0xff161616)));
    }

    // The key under the mouse is shaded a little darker, the black one lighter.
    keyboard->chordMode = 2;
    // The window's mouse events are handled as they are sent: nothing to wait for.
    send(pointOn(50), kNone);
    EXPECT_TRUE(whiteAt(render(*keyboard), 50, juce::Colour(0xfff6ead0).darker(0.05f)));
    send(pointOn(70), kNone);
    EXPECT_TRUE(blackAt(render(*keyboard), 70, juce::Colour(0xff2b2b2b)));
    savePicture(render(*keyboard), "vexolin_keyboard.png");
}

TEST_F(KeyboardFixture, LettersAndNoteNamesAreDrawnOnTheirKeys)
{
    keyboard->chordMode = 0;
    const auto image = render(*keyboard);
    auto inkOn = [&](int note, juce::Rectangle<float> part) {
        // Dark marks on a white key, or light ones on a black key, inside `part` of the key.
        const bool black = juce::MidiMessage::isMidiNoteBlack(note);
        int count = 0;
        const auto area = part.getIntersection(keyboard->getRectangleForKey(note).reduced(2.0f, 0.0f)).toNearestInt();
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt(x, y);
                if (black ? p.getBrightness() > 0.45f : p.getBrightness() < 0.6f)
                    ++count;
            }
        return count;
    };
    const juce::Rectangle<float> letterBand(0.0f, 182.0f - 24.0f - 14.0f, 1052.0f, 14.0f);
    const juce::Rectangle<float> nameBand(0.0f, 182.0f - 6.0f - 12.0f, 1052.0f, 12.0f);
    const juce::Rectangle<float> blackLetterBand(0.0f, 127.0f - 6.0f - 12.0f, 1052.0f, 12.0f);
    for (int note = 48; note <= 96; ++note)
    {
        SCOPED_TRACE(note);
        const bool black = juce::MidiMessage::isMidiNoteBlack(note);
        const bool hasLetter = note <= 76;
        EXPECT_EQ(inkOn(note, black ? blackLetterBand : letterBand) > 0, hasLetter);
        if (!black)
        {
            EXPECT_EQ(inkOn(note, nameBand) > 0, note % 12 == 0);
        }
    }
}

//==================================================================================================
// Held notes end with the mouse button or the panel, wherever the mouse is: observed as the notes the
// processor's keyboard state reports on.

namespace
{
class HeldNotesTest : public VXTest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        harness->set("chordMode", 2.0f); // fingered
        harness->set("split", 60.0f);
        refresh();
    }

    // A point in the editor on the part of the key that only that key covers.
    juce::Point<float> onKey(int note) const
    {
        const auto& k = editor->keyboard;
        const auto r = k.getRectangleForKey(note) + k.getPosition().toFloat();
        return { r.getCentreX(), juce::MidiMessage::isMidiNoteBlack(note) ? r.getY() + 10.0f : r.getBottom() - 10.0f };
    }

    void mouse(juce::Point<float> p, bool buttonDown)
    {
        time += 10;
        const juce::ModifierKeys mods(buttonDown ? juce::ModifierKeys::leftButtonModifier : 0);
        editor->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                            buttonDown ? 1.0f : 0.0f, 0.0f, time);
    }

    void press(int note)
    {
        time += 1000; // never a double click
        mouse(onKey(note), false);
        mouse(onKey(note), true);
    }

    std::vector<int> notesOn() const
    {
        std::vector<int> notes;
        for (int n = 0; n < 128; ++n)
            if (harness->processor->keyboardState.isNoteOnForChannels(0xffff, n))
                notes.push_back(n);
        return notes;
    }

    // Above the keyboard, over the looper's display.
    const juce::Point<float> offTheKeys { 540.0f, 440.0f };
};
} // namespace

TEST_F(HeldNotesTest, MouseChordEndsWhereverTheButtonIsReleased)
{
    struct Case
    {
        const char* name;
        std::vector<juce::Point<float>> path; // dragged along with the button down, released at the end
    };
    const Case cases[] = {
        { "released above the keyboard", { { 540.0f, 440.0f } } },
        { "released in the well left of the keys", { { 21.0f, 600.0f } } },
        { "dragged over the solo side, then off the keys", { onKey(72), { 540.0f, 440.0f } } },
        { "released over the key it was pressed on", { onKey(55) } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        press(55); // 55 + 7 reaches the split: the chord sounds an octave lower
        EXPECT_EQ(notesOn(), (std::vector<int> { 43, 47, 50 }));
        for (const auto& p : c.path)
            mouse(p, true);
        EXPECT_EQ(notesOn(), (std::vector<int> { 43, 47, 50 }));
        mouse(c.path.back(), false);
        EXPECT_TRUE(notesOn().empty());
    }
}

TEST_F(HeldNotesTest, ChordSoundingWithTheButtonUpEndsWhenTheMouseLeaves)
{
    // A chord still sounding with the button up (its release never reached the keyboard) ends as the
    // mouse moves off the keys.
    mouse(onKey(55), false);
    auto& keyboard = editor->keyboard;
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), onKey(55) - keyboard.getPosition().toFloat(),
                             {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &keyboard, &keyboard, juce::Time(), {}, juce::Time(), 1, false);
    keyboard.startChord(55, e);
    ASSERT_EQ(notesOn(), (std::vector<int> { 43, 47, 50 }));
    mouse(onKey(52), false);
    EXPECT_EQ(notesOn(), (std::vector<int> { 43, 47, 50 })) << "still on the keys";
    mouse(offTheKeys, false);
    EXPECT_TRUE(notesOn().empty());
}

TEST_F(HeldNotesTest, ClosingThePanelReleasesWhatTheMouseHolds)
{
    struct Case
    {
        const char* name;
        int key;
        std::vector<int> sounding;
    };
    const Case cases[] = {
        { "mouse chord on the chord side", 55, { 43, 47, 50 } },
        { "single note on the solo side", 72, { 72 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        openEditor();
        refresh();
        press(c.key);
        EXPECT_EQ(notesOn(), c.sounding);
        editor.reset(); // closed with the button still down
        EXPECT_TRUE(notesOn().empty());
    }
}
