/*
 * Tests that the editor's periodic tick mirrors processor state on its displays, lamps, tabs and
 * on-screen keyboard. Each fixture test changes parameters, the processor's ui* status fields or
 * its edits, then calls refresh() to run one tick before checking, because the editor picks up
 * changes only on a tick. Some tests drive real audio through the harness with click() and
 * block(); others write status fields directly to reach states quickly. The last test builds two
 * editors by hand and counts whole-editor repaint requests through a cached component image.
 */
#include "EditorHarness.h"

#include <content/Chords.h>
#include <content/Demos.h>
#include <content/Tones.h>

using VXTest::EditorFixture;
using VXTest::ProcessorHarness;

namespace
{
// Expected state of one panel button's three lamp flags, compared field by field in expectLamp.
struct Lamp
{
    bool lit, blink, latched;
};

// Compares all three flags, and SCOPED_TRACE adds the label to any failure so table-driven loops
// report which button broke.
void expectLamp(const PanelButton& b, Lamp lamp, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(b.lit, lamp.lit);
    EXPECT_EQ(b.blink, lamp.blink);
    EXPECT_EQ(b.latched, lamp.latched);
}
} // namespace

// One tick with nothing changed must show every default, including VAR 1 lit and latched while
// stopped.
TEST_F(EditorFixture, FirstTickShowsTheDefaults)
{
    refresh();
    EXPECT_EQ(editor->tempoLcd.line1, "112");
    EXPECT_EQ(editor->tempoLcd.line2, "");
    EXPECT_EQ(editor->chordLcd.line1, "---");
    EXPECT_EQ(editor->chordLcd.line2, "STOP");
    EXPECT_EQ(editor->looperLcd.line1, "EMPTY");
    EXPECT_EQ(editor->looperLcd.line2, "16 BARS");
    EXPECT_TRUE(editor->rhythmTabs[0]->getToggleState());
    EXPECT_FALSE(editor->rhythmTabs[1]->getToggleState());
    EXPECT_TRUE(editor->chordModeButtons[2]->lit);
    EXPECT_TRUE(editor->chordModeButtons[2]->latched);
    EXPECT_TRUE(editor->loopLengthButtons[1]->lit);
    EXPECT_TRUE(editor->harmonyButtons[0]->lit);
    EXPECT_FALSE(editor->harmonyButtons[1]->lit);
    EXPECT_EQ(editor->autoFillButton.subLabel, "OFF");
    EXPECT_EQ(editor->echoButton.subLabel, "OFF");
    EXPECT_EQ(editor->loopArrButton.subLabel, "ON");
    EXPECT_EQ(editor->demoButton.subLabel, "CAROLS");
    EXPECT_TRUE(editor->speakerButton.lit);
    EXPECT_EQ(editor->speakerButton.ledColour, juce::Colour(0xff62ff6e));
    expectLamp(*editor->variationButtons[0], { true, false, true }, "VAR 1 while stopped");
    expectLamp(editor->startButton, { false, false, false }, "START");
    EXPECT_EQ(editor->keyboard.split, 60);
    EXPECT_EQ(editor->keyboard.chordMode, 2);
    // No tone, part or drum edits exist yet, so every custom lamp stays dark.
    for (auto* b : editor->customButtons)
        EXPECT_FALSE(b->lit);
}

// The road of one event: E, G and B below the split while the accompaniment runs.
TEST_F(EditorFixture, RunningAccompanimentShowsChordAndSection)
{
    click(editor->startButton);
    // block() processes audio so the START click takes effect before the notes arrive.
    block();
    // All three note-ons sit at sample offset 0 of one block, so they arrive as one chord.
    harness->runBlock(harness->block, { { 0, ProcessorHarness::on(52) }, { 0, ProcessorHarness::on(55) },
                                        { 0, ProcessorHarness::on(59) } });
    // About 100 ms more audio runs before the tick reads the recognised chord and section.
    harness->run(harness->ms(100));
    refresh();
    EXPECT_EQ(editor->chordLcd.line1, "Em");
    // Only the prefix is fixed because the text after it changes as the beat moves; the streamed
    // value shows the actual text on failure.
    EXPECT_TRUE(editor->chordLcd.line2.startsWith("VAR 1 ")) << editor->chordLcd.line2;
    expectLamp(editor->startButton, { true, false, true }, "START while running");
    EXPECT_EQ(editor->startButton.ledColour, juce::Colour(0xff62ff6e));
    expectLamp(*editor->variationButtons[0], { true, false, true }, "VAR 1 while running");

    click(*editor->variationButtons[2]); // leads into VAR 3 through a fill
    block();
    refresh();
    // The target variation blinks but is not latched while the fill leads into it.
    expectLamp(*editor->variationButtons[2], { true, true, false }, "VAR 3 pending");
    // VAR 1 goes dark yet stays latched until the change completes.
    expectLamp(*editor->variationButtons[0], { false, false, true }, "VAR 1 left");
}

// Sets the status fields directly, without audio, to reach each transport state in a single tick.
// The numbers in line2 are one above the zero-based fields: in "fill into VAR 3 pending",
// variation 0 and beat 1 give "VAR 1 2"; in "in the fill", section 2 and pending 2 give "FILL 3
// 2".
TEST_F(EditorFixture, LampsFollowTheStatusValues)
{
    struct Case
    {
        const char* name;
        bool running, syncArmed, introArmed, fillPending, endingRequested;
        int section, variation, pending, beat;
        const char* line2;
        Lamp var[4];
        Lamp fill, intro, sync;
    };
    const Case cases[] = {
        { "stopped on VAR 2", false, false, false, false, false, 1, 1, -1, 0, "STOP",
          { { false, false, false }, { true, false, true }, { false, false, false }, { false, false, false } },
          { false, false, false }, { false, false, false }, { false, true, false } },
        { "fill into VAR 3 pending", true, false, false, true, false, 1, 0, 2, 1, "VAR 1 2",
          { { false, false, true }, { false, false, false }, { true, true, false }, { false, false, false } },
          { true, true, false }, { false, false, false }, { false, true, false } },
        { "in the fill", true, false, false, false, false, 2, 0, 2, 1, "FILL 3 2",
          { { false, false, true }, { false, false, false }, { true, true, false }, { false, false, false } },
          { true, false, false }, { false, false, false }, { false, true, false } },
        { "sync and intro armed", false, true, true, false, false, 1, 0, -1, 0, "SYNC",
          { { true, false, true }, { false, false, false }, { false, false, false }, { false, false, false } },
          { false, false, false }, { true, false, true }, { true, true, true } },
        { "intro armed", false, false, true, false, false, 1, 0, -1, 0, "INTRO",
          { { true, false, true }, { false, false, false }, { false, false, false }, { false, false, false } },
          { false, false, false }, { true, false, true }, { false, true, false } },
        { "ending requested", true, false, false, false, true, 1, 3, -1, 3, "VAR 4 4",
          { { false, false, false }, { false, false, false }, { false, false, false }, { true, false, true } },
          { false, false, false }, { true, true, false }, { false, true, false } },
        { "ending", true, false, false, false, false, 4, 0, -1, 0, "ENDING 1",
          { { true, false, true }, { false, false, false }, { false, false, false }, { false, false, false } },
          { false, false, false }, { true, false, true }, { false, true, false } },
    };
    // Every case writes all nine status fields, so a case never inherits values from the one
    // before it.
    auto& p = processor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        p.uiRunning = c.running;
        p.uiSyncArmed = c.syncArmed;
        p.uiIntroArmed = c.introArmed;
        p.uiFillPending = c.fillPending;
        p.uiEndingRequested = c.endingRequested;
        p.uiSection = c.section;
        p.uiVariation = c.variation;
        p.uiPendingVariation = c.pending;
        p.uiBeat = c.beat;
        refresh();
        EXPECT_EQ(editor->chordLcd.line2, c.line2);
        for (int i = 0; i < 4; ++i)
            expectLamp(*editor->variationButtons[i], c.var[i], editor->variationButtons[i]->subLabel.toRawUTF8());
        expectLamp(editor->fillButton, c.fill, "FILL");
        expectLamp(editor->introButton, c.intro, "INTRO");
        expectLamp(editor->syncButton, c.sync, "SYNC");
        // The SYNC LED keeps one colour in every state; only the lit and blink flags change.
        EXPECT_EQ(editor->syncButton.ledColour, juce::Colour(0xffffb73b));
    }
}

// phases[i] is sampled after tick i+1, so index 7 is tick 8, the first dark tick, and index 15 is
// tick 16, where the lamp lights again.
TEST_F(EditorFixture, BlinkingLampsAlternateEveryEightTicks)
{
    // Arming sync makes the SYNC lamp blink, which the phase checks below depend on.
    processor().uiSyncArmed = true;
    juce::Array<bool> phases;
    for (int i = 0; i < 32; ++i)
    {
        refresh();
        phases.add(editor->syncButton.blinkPhase);
    }
    // tick 1..7 lit, 8..15 dark, 16..23 lit, 24..31 dark, 32 lit
    EXPECT_TRUE(phases[0]);
    EXPECT_TRUE(phases[6]);
    EXPECT_FALSE(phases[7]);
    EXPECT_FALSE(phases[14]);
    EXPECT_TRUE(phases[15]);
    EXPECT_TRUE(phases[31]);
}

TEST_F(EditorFixture, ChordTextsAndLooperDisplay)
{
    auto& p = processor();
    struct Case
    {
        int root, type, bass;
        juce::String text;
    };
    // Root -1 means no chord and shows "---". A bass of -1, or one equal to the root, adds no
    // slash part, while bass 7 adds "/" and note 7. Type 40 is past the name table and is shown
    // with name 18.
    const Case chords[] = {
        { -1, 0, -1, "---" },
        { 0, 0, 7, juce::String(VX::kNotes[0]) + VX::kNames[0] + "/" + VX::kNotes[7] },
        { 0, 0, 0, VX::kNotes[0] },
        { 9, 4, -1, juce::String(VX::kNotes[9]) + VX::kNames[4] },
        { 2, 40, -1, juce::String(VX::kNotes[2]) + VX::kNames[18] },
    };
    for (const auto& c : chords)
    {
        p.uiChordRoot = c.root;
        p.uiChordType = c.type;
        p.uiChordBass = c.bass;
        refresh();
        EXPECT_EQ(editor->chordLcd.line1, c.text);
    }

    struct Looper
    {
        int state, bar, bars;
        const char* line1;
        const char* line2;
        Lamp rec;
        bool play;
    };
    // REC shows the bar as a one-based, two-digit count over the loop length: bar 0 of 16 gives
    // "01/16" and bar 11 of 8 gives "12/8". State 9 is not a known state and displays like state
    // 4.
    const Looper loops[] = {
        { 0, 0, 32, "EMPTY", "32 BARS", { false, false, false }, false },
        { 1, 0, 16, "ARMED", "16 BARS", { true, true, false }, false },
        { 2, 0, 16, "REC", "01/16", { true, false, true }, false },
        { 3, 11, 8, "LOOP", "12/8", { false, false, false }, true },
        { 4, 0, 8, "READY", "8 BARS", { false, false, false }, false },
        { 9, 0, 8, "READY", "8 BARS", { false, false, false }, false },
    };
    for (const auto& l : loops)
    {
        SCOPED_TRACE(l.line1);
        p.uiLooperState = l.state;
        p.uiLooperBar = l.bar;
        p.uiLoopBars = l.bars;
        refresh();
        EXPECT_EQ(editor->looperLcd.line1, l.line1);
        EXPECT_EQ(editor->looperLcd.line2, l.line2);
        expectLamp(editor->recButton, l.rec, "REC");
        EXPECT_EQ(editor->playButton.lit, l.play);
        // While the loop plays back, mouse clicks on the chord side play single notes.
        EXPECT_EQ(editor->keyboard.chordMode, l.state == 3 ? 0 : 2);
    }
}

// 119.5 must show "120" and 119.49 must show "119", so the display rounds half up rather than
// truncating.
TEST_F(EditorFixture, TempoDisplayRoundsHalvesUp)
{
    harness->set("tempo", 131.0f);
    refresh();
    EXPECT_EQ(editor->tempoLcd.line1, "131");
    // store() writes the raw parameter value directly, and the next refresh reads it.
    processor().parameters.getRawParameterValue("tempo")->store(119.5f);
    refresh();
    EXPECT_EQ(editor->tempoLcd.line1, "120");
    processor().parameters.getRawParameterValue("tempo")->store(119.49f);
    refresh();
    EXPECT_EQ(editor->tempoLcd.line1, "119");
}

// autoFill choices 0 to 3 map to the four labels, and the lamp lights for any choice other than 0.
TEST_F(EditorFixture, OptionLampsAndLabels)
{
    const char* autoLabels[] = { "OFF", "4 BARS", "8 BARS", "16 BARS" };
    for (int i = 0; i < 4; ++i)
    {
        harness->set("autoFill", static_cast<float>(i));
        refresh();
        EXPECT_EQ(editor->autoFillButton.subLabel, autoLabels[i]);
        EXPECT_EQ(editor->autoFillButton.lit, i > 0);
    }
    harness->set("echo", 1.0f);
    harness->set("loopArr", 0.0f);
    harness->set("harmony", 2.0f);
    // Chord mode 0 must reach both the mode lamps and the keyboard component in the same tick.
    harness->set("chordMode", 0.0f);
    refresh();
    EXPECT_EQ(editor->echoButton.subLabel, "ON");
    EXPECT_TRUE(editor->echoButton.lit);
    EXPECT_EQ(editor->loopArrButton.subLabel, "OFF");
    EXPECT_TRUE(editor->harmonyButtons[2]->lit);
    EXPECT_FALSE(editor->harmonyButtons[0]->lit);
    EXPECT_TRUE(editor->chordModeButtons[0]->lit);
    EXPECT_FALSE(editor->chordModeButtons[2]->lit);
    EXPECT_EQ(editor->keyboard.chordMode, 0);
}

TEST_F(EditorFixture, SplitLearningTakesTheNextKey)
{
    // Clicking SPLIT arms learning: its lamp blinks in a different LED colour until a key is
    // taken.
    click(editor->splitButton);
    refresh();
    EXPECT_TRUE(editor->splitButton.lit);
    EXPECT_TRUE(editor->splitButton.blink);
    EXPECT_EQ(editor->splitButton.ledColour, juce::Colour(0xffffb73b));

    // The first note-on after arming, key 55, becomes the split point.
    harness->runBlock(harness->block, { { 0, ProcessorHarness::on(55) } });
    refresh();
    EXPECT_EQ(value("split"), 55.0f);
    EXPECT_EQ(editor->keyboard.split, 55);
    EXPECT_FALSE(editor->splitButton.lit);
    EXPECT_EQ(editor->splitButton.ledColour, juce::Colour(0xffff4d3b));
    // After the tick has applied the learned key, the processor's learnedSplit reads -1 again.
    EXPECT_EQ(processor().learnedSplit.load(), -1);
}

TEST_F(EditorFixture, DemoTakesOverTheDisplay)
{
    // block() lets the processor start the demo, and the ASSERT stops the test if demo 0 is not
    // running.
    click(editor->demoButton);
    block();
    refresh();
    const auto& songs = VX::demoSongs();
    auto& p = processor();
    ASSERT_EQ(p.uiDemo.load(), 0);
    EXPECT_TRUE(editor->demoButton.lit);
    EXPECT_TRUE(editor->demoButton.latched);
    EXPECT_EQ(editor->demoButton.ledColour, juce::Colour(0xff62ff6e));
    EXPECT_EQ(editor->demoButton.subLabel, "1 OF " + juce::String(static_cast<int>(songs.size())));
    EXPECT_EQ(editor->chordLcd.line2, juce::String(songs[0].title));
    // While a demo plays, the rhythm and tone tabs follow the demo's choices, not the panel's own
    // selection.
    EXPECT_TRUE(editor->rhythmTabs[p.uiDemoRhythm.load()]->getToggleState());
    EXPECT_TRUE(editor->toneTabs[p.uiDemoTone.load()]->getToggleState());
    EXPECT_TRUE(editor->bassTabs[0]->getToggleState());
    // The tempo display shows the demo tempo, rounded, in place of the tempo parameter.
    EXPECT_EQ(editor->tempoLcd.line1, juce::String(juce::roundToInt(p.uiDemoTempo.load())));
    EXPECT_TRUE(editor->tinsel.isVisible());
    const int frame = editor->tinsel.frame;
    refresh();
    refresh();
    // Two more ticks advance the tinsel animation by one frame.
    EXPECT_EQ(editor->tinsel.frame, frame + 1);

    // An index outside the song table counts as no demo.
    p.uiDemo = 99;
    refresh();
    EXPECT_FALSE(editor->demoButton.lit);
    EXPECT_EQ(editor->demoButton.subLabel, "CAROLS");
}

// With echoSync at its default 1, the time knob is bound to the division choice, with range 0 to 6
// and value 3. Setting echoSync to 0 makes the next tick rebind it to echoTime, with range 0 to
// 1000 and value 375. lastEchoSync records the mode the editor saw on its last tick.
TEST_F(EditorFixture, EchoSyncRebindsTheTimeKnob)
{
    refresh();
    ASSERT_NE(editor->echoTimeAttachment, nullptr);
    EXPECT_EQ(editor->lastEchoSync, 1);
    EXPECT_DOUBLE_EQ(editor->echoTimeKnob.getMaximum(), 6.0); // the division choices
    EXPECT_DOUBLE_EQ(editor->echoTimeKnob.getValue(), 3.0);

    harness->set("echoSync", 0.0f);
    refresh();
    EXPECT_EQ(editor->lastEchoSync, 0);
    EXPECT_DOUBLE_EQ(editor->echoTimeKnob.getMaximum(), 1000.0);
    EXPECT_NEAR(editor->echoTimeKnob.getValue(), 375.0, 1e-3);
    editor->echoTimeKnob.setValue(500.0, juce::sendNotificationSync);
    EXPECT_EQ(value("echoTime"), 500.0f);
    // Moving the knob after the rebind writes only echoTime and leaves echoDiv at 3.
    EXPECT_EQ(value("echoDiv"), 3.0f);
}

TEST_F(EditorFixture, CustomLampsShowEdits)
{
    auto& p = processor();
    refresh();
    EXPECT_FALSE(editor->customButtons[3]->lit);
    // The custom lamp follows the solo tone slot chosen by the soloTone parameter, so selecting
    // slot 1, which has no edit, turns it off again.
    p.edits.soloTones[0] = VX::factoryTones()[0];
    refresh();
    EXPECT_TRUE(editor->customButtons[3]->lit);
    harness->set("soloTone", 1.0f);
    refresh();
    EXPECT_FALSE(editor->customButtons[3]->lit);

    // A bass tone, a chord part line and a drum section written back through setDrumSection
    // together must light custom lamps 0 to 2.
    p.edits.bassTones[p.selection(VX::Bass)] = VX::factoryTones()[16];
    p.setPartLine(VX::Chords, 2, "x...");
    VX::DrumSection section = p.drumSection(0);
    p.setDrumSection(0, section);
    refresh();
    EXPECT_TRUE(editor->customButtons[0]->lit);
    EXPECT_TRUE(editor->customButtons[1]->lit);
    EXPECT_TRUE(editor->customButtons[2]->lit);
}

namespace
{
// Counts the requests to repaint the whole editor; what it would draw does not matter here.
struct WholeRepaints : juce::CachedComponentImage
{
    int count = 0;
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return false;
    }
    // Partial invalidations are not counted, so only whole-editor repaint requests raise the
    // count.
    bool invalidate(const juce::Rectangle<int>&) override { return false; }
    void releaseResources() override {}
};
} // namespace

// Two instances open in one host: each editor repaints for its own split marker only, and only when
// its own split or chord mode moves.
TEST(TwoEditors, EachRepaintsOnlyForItsOwnSplitMarker)
{
    // Each editor gets its own processor with its own split, 60 and 72, so a change in one can be
    // checked against the other.
    ProcessorHarness first, second;
    first.set("split", 60.0f);
    second.set("split", 72.0f);
    VexolinEditor a(*first.processor), b(*second.processor);
    WholeRepaints* repaints[2] = { new WholeRepaints, new WholeRepaints };
    VexolinEditor* editors[2] = { &a, &b };
    for (int i = 0; i < 2; ++i)
    {
        // With the timer stopped, only the explicit timerCallback calls drive ticks, and the
        // editors are made visible so their repaint requests are not dropped.
        editors[i]->stopTimer();
        editors[i]->setVisible(true);
        editors[i]->setCachedComponentImage(repaints[i]); // the editor owns it
        // The first tick takes in the initial state, so later counts measure only changes.
        editors[i]->timerCallback();
    }

    auto ticks = [&](int rounds) {
        // Both counts are reset, then each round ticks both editors in turn.
        repaints[0]->count = repaints[1]->count = 0;
        for (int r = 0; r < rounds; ++r)
            for (auto* e : editors)
                e->timerCallback();
    };

    ticks(3);
    EXPECT_EQ(repaints[0]->count, 0) << "nothing changed for the first editor";
    EXPECT_EQ(repaints[1]->count, 0) << "nothing changed for the second editor";

    // Automation moves both splits to the same key: both markers move.
    first.set("split", 64.0f);
    second.set("split", 64.0f);
    // Both splits moved from different keys to 64, so each editor requests exactly one whole
    // repaint in a single round.
    ticks(1);
    EXPECT_EQ(repaints[0]->count, 1);
    EXPECT_EQ(repaints[1]->count, 1);

    // Chord recognition switched off in one instance hides only its marker.
    second.set("chordMode", 0.0f);
    // Only the second instance changed its chord mode, so only its count rises.
    ticks(1);
    EXPECT_EQ(repaints[0]->count, 0);
    EXPECT_EQ(repaints[1]->count, 1);
}
