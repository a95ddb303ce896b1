/*
 * Drives the editor through its buttons and checks where each click lands. Engine commands go
 * through a queue, so those tests click, confirm the engine is unchanged, then call block() and
 * check again. Parameter buttons are read back with value() straight after the click, with no
 * block in between. The tap test pins the editor's clock and tap history so intervals are exact,
 * and the gesture test attaches a listener to the processor to count begin/end pairs.
 */
#include "EditorHarness.h"

#include <content/Rhythms.h>

#include <functional>

using VXTest::EditorFixture;

namespace
{
// Counts the host gestures around parameter changes, as a host would see them.
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ends; }
    // Totals over every parameter index; a button that edits one parameter should add exactly one
    // begin and one end.
    int changes = 0, begins = 0, ends = 0;
};
} // namespace

// Each command travels through the queue and the next block hands it to the engine: the engine's
// state afterwards tells which command code (and argument) arrived.
TEST_F(EditorFixture, ArrangementAndLooperButtonsSendTheirCommands)
{
    // setup may be null; button picks the component to click on a given editor; arrived tells from
    // engine state alone whether the command came through.
    struct Case
    {
        const char* name;
        std::function<void(VX::Engine&)> setup;
        std::function<juce::Component&(VexolinEditor&)> button;
        std::function<bool(const VX::Engine&)> arrived;
    };
    // A stopped looper holding one recorded loop, so REC, PLAY and CLEAR each have something to
    // act on and move to a distinct state.
    const auto stoppedLoop = [](VX::Engine& e) {
        e.looperState = VX::Stopped;
        e.loopCount = 1;
    };
    const Case cases[] = {
        { "START", nullptr, [](VexolinEditor& ed) -> juce::Component& { return ed.startButton; },
          [](const VX::Engine& e) { return e.running; } },
        { "SYNC", nullptr, [](VexolinEditor& ed) -> juce::Component& { return ed.syncButton; },
          [](const VX::Engine& e) { return e.syncArmed && !e.running; } },
        { "INTRO", nullptr, [](VexolinEditor& ed) -> juce::Component& { return ed.introButton; },
          [](const VX::Engine& e) { return e.introArmed && !e.running; } },
        { "VAR 3", nullptr, [](VexolinEditor& ed) -> juce::Component& { return *ed.variationButtons[2]; },
          [](const VX::Engine& e) { return e.variation == 2; } },
        { "VAR 4", nullptr, [](VexolinEditor& ed) -> juce::Component& { return *ed.variationButtons[3]; },
          [](const VX::Engine& e) { return e.variation == 3; } },
        { "FILL", [](VX::Engine& e) { e.action(VX::StartStop, 0); },
          [](VexolinEditor& ed) -> juce::Component& { return ed.fillButton; },
          [](const VX::Engine& e) { return e.section == VX::FillIn || e.fillPending; } },
        { "BREAK", [](VX::Engine& e) { e.action(VX::StartStop, 0); },
          [](VexolinEditor& ed) -> juce::Component& { return ed.breakButton; },
          [](const VX::Engine& e) { return e.section == VX::BreakBar || e.breakPending; } },
        { "REC", stoppedLoop, [](VexolinEditor& ed) -> juce::Component& { return ed.recButton; },
          [](const VX::Engine& e) { return e.looperState == VX::Armed; } },
        { "PLAY", stoppedLoop, [](VexolinEditor& ed) -> juce::Component& { return ed.playButton; },
          [](const VX::Engine& e) { return e.looperState == VX::Playing; } },
        { "CLEAR", stoppedLoop, [](VexolinEditor& ed) -> juce::Component& { return ed.clearButton; },
          [](const VX::Engine& e) { return e.looperState == VX::Idle && e.loopCount == 0; } },
        { "DEMO", nullptr, [](VexolinEditor& ed) -> juce::Component& { return ed.demoButton; },
          [](const VX::Engine& e) { return e.demoIndex == 0; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Rebuilding the fixture per case gives a fresh editor and engine, so a command from an
        // earlier case cannot satisfy a later check.
        TearDown();
        SetUp();
        if (c.setup)
            c.setup(engine());
        click(c.button(*editor));
        // The same predicate must be false before the block, so a case only passes if the queued
        // command itself changed the engine.
        EXPECT_FALSE(c.arrived(engine())) << "nothing reaches the engine before the next block";
        block();
        EXPECT_TRUE(c.arrived(engine()));
    }
}

TEST_F(EditorFixture, DemoStepsThroughTheSongs)
{
    // The first click selects song 0, as the DEMO case shows, and the second moves on to 1; a
    // block after each hands the commands over one at a time.
    click(editor->demoButton);
    block();
    click(editor->demoButton);
    block();
    EXPECT_EQ(engine().demoIndex, 1);
}

TEST_F(EditorFixture, ChoiceButtonsSetTheirParameters)
{
    // Counting down means each click after the first moves the parameter off the value the
    // previous click left, so a dead button cannot pass by luck.
    for (int i = 3; i >= 0; --i)
    {
        click(*editor->chordModeButtons[i]);
        EXPECT_EQ(value("chordMode"), static_cast<float>(i)) << "chord mode " << i;
        click(*editor->loopLengthButtons[i]);
        EXPECT_EQ(value("loopLength"), static_cast<float>(i)) << "loop length " << i;
    }
    for (int i = 2; i >= 0; --i)
    {
        click(*editor->harmonyButtons[i]);
        EXPECT_EQ(value("harmony"), static_cast<float>(i)) << "harmony " << i;
    }
}

TEST_F(EditorFixture, SwitchesToggle)
{
    struct Case
    {
        const char* id;
        PanelButton VexolinEditor::*button;
        float initial;
    };
    // initial is the switch's starting value; two clicks must flip it to 1 minus initial and back
    // again.
    const Case cases[] = {
        { "speaker", &VexolinEditor::speakerButton, 1.0f }, { "memory", &VexolinEditor::memoryButton, 1.0f },
        { "loopArr", &VexolinEditor::loopArrButton, 1.0f }, { "echo", &VexolinEditor::echoButton, 0.0f },
        { "echoSync", &VexolinEditor::echoSyncButton, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(value(c.id), c.initial);
        click((*editor).*c.button);
        EXPECT_EQ(value(c.id), 1.0f - c.initial);
        click((*editor).*c.button);
        EXPECT_EQ(value(c.id), c.initial);
    }
}

TEST_F(EditorFixture, AutoFillCyclesThroughItsChoices)
{
    // Four choices, 0 to 3: starting from 0 the first click gives 1, the fourth wraps to 0 and the
    // fifth gives 1 again.
    const float expected[] = { 1.0f, 2.0f, 3.0f, 0.0f, 1.0f };
    for (float v : expected)
    {
        click(editor->autoFillButton);
        EXPECT_EQ(value("autoFill"), v);
    }
}

TEST_F(EditorFixture, TempoButtonsStepAndStopAtTheEnds)
{
    // Each press steps by 1 from the starting 112: up gives 113, then two downs give 111.
    click(editor->tempoUpButton);
    EXPECT_EQ(value("tempo"), 113.0f);
    click(editor->tempoDownButton);
    click(editor->tempoDownButton);
    EXPECT_EQ(value("tempo"), 111.0f);
    // At the 240 ceiling and the 40 floor a further press leaves the value where it is.
    harness->set("tempo", 240.0f);
    click(editor->tempoUpButton);
    EXPECT_EQ(value("tempo"), 240.0f);
    harness->set("tempo", 40.0f);
    click(editor->tempoDownButton);
    EXPECT_EQ(value("tempo"), 40.0f);
}

TEST_F(EditorFixture, TapTempoAveragesTheLastFiveTaps)
{
    struct Case
    {
        const char* name;
        std::vector<double> earlier; // ms before the click
        float tempo;
    };
    // Tempo is 60000 divided by the tap interval in ms: 500 gives 120 and 400 gives 150, while
    // 1900 gives about 31.6 and 200 gives 300, which clamp to 40 and 240.
    const Case cases[] = {
        { "a single tap changes nothing", {}, 112.0f },
        { "a tap after a long pause starts over", { 2100.0 }, 112.0f },
        { "two taps 500 ms apart", { 500.0 }, 120.0f },
        { "six taps 400 ms apart: the last five count", { 2000.0, 1600.0, 1200.0, 800.0, 400.0 }, 150.0f },
        { "too slow is clamped", { 1900.0 }, 40.0f },
        { "too fast is clamped", { 200.0 }, 240.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The click comes at a fixed moment of the editor's clock, however late the machine runs it.
        const double now = 100000.0;
        // Replacing the clock makes the click land exactly at now, so the intervals to the seeded
        // taps are the listed values.
        editor->tapClockMs = [now] { return now; };
        harness->set("tempo", 112.0f);
        // The history is cleared and refilled per case, since taps from the previous case would
        // otherwise join the average.
        editor->tapTimes.clear();
        for (double ago : c.earlier)
            editor->tapTimes.add(now - ago);
        click(editor->tapButton);
        EXPECT_EQ(value("tempo"), c.tempo);
        // The tap history is trimmed as it grows, so at most five times remain even after six
        // taps.
        EXPECT_LE(editor->tapTimes.size(), 5);
    }
}

TEST_F(EditorFixture, TabsSelectAndRhythmsSuggestTheirTempo)
{
    const auto& rhythms = VX::factoryRhythms();
    // Choosing a rhythm while the accompaniment is stopped also sets the tempo to that rhythm's
    // own tempo from the factory list.
    click(*editor->rhythmTabs[5]);
    EXPECT_EQ(value("rhythm"), 5.0f);
    EXPECT_EQ(value("tempo"), static_cast<float>(rhythms[5].tempo));
    // The click writes the parameter but leaves the tab's toggle state alone.
    EXPECT_FALSE(editor->rhythmTabs[5]->getToggleState()) << "only the refresh lights a tab";

    harness->set("tempo", 100.0f);
    // With uiRunning set, selecting a rhythm must leave the tempo at 100.
    processor().uiRunning = true; // the accompaniment runs: the tempo stays
    click(*editor->rhythmTabs[9]);
    EXPECT_EQ(value("rhythm"), 9.0f);
    EXPECT_EQ(value("tempo"), 100.0f);
    processor().uiRunning = false;

    // Bass, chord and tone tabs set only their own parameter; the tempo stays at 100.
    click(*editor->bassTabs[3]);
    click(*editor->chordTabs[6]);
    click(*editor->toneTabs[11]);
    EXPECT_EQ(value("bassPattern"), 3.0f);
    EXPECT_EQ(value("chordPattern"), 6.0f);
    EXPECT_EQ(value("soloTone"), 11.0f);
    EXPECT_EQ(value("tempo"), 100.0f);
}

TEST_F(EditorFixture, EveryParameterChangeIsOneGesture)
{
    GestureCounter counter;
    processor().addListener(&counter);
    click(*editor->rhythmTabs[2]); // rhythm and tempo: two gestures
    click(editor->echoButton);
    click(*editor->harmonyButtons[1]);
    processor().removeListener(&counter);
    // Two gestures from the rhythm tab plus one each from the echo switch and the harmony button
    // make 4.
    EXPECT_EQ(counter.begins, 4);
    EXPECT_EQ(counter.ends, 4);
    // At least one value change per gesture; more are allowed.
    EXPECT_GE(counter.changes, 4);
}

TEST_F(EditorFixture, SplitButtonRequestsAndWithdraws)
{
    // Each click flips the processor's atomic splitLearn flag, so a second click withdraws the
    // request.
    click(editor->splitButton);
    EXPECT_TRUE(processor().splitLearn.load());
    click(editor->splitButton);
    EXPECT_FALSE(processor().splitLearn.load());
}
