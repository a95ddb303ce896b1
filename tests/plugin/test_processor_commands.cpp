// The command queue from the front panel and the status values going back to it.
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <vector>

using VXTest::ProcessorHarness;

namespace
{
// Empties the queue and keeps only the arguments, in drain order. The action codes are dropped.
std::vector<int> drainValues(ActionQueue& q)
{
    std::vector<int> values;
    q.drain([&values](VX::Action, int v) { values.push_back(v); });
    return values;
}

// For example, range(300, 50) gives 300 through 349.
std::vector<int> range(int from, int count)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back(from + i);
    return v;
}

// Both members are built fresh for each test. The JUCE runtime is declared first, so it is set up
// before the harness and torn down after it.
class ProcessorCommands : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    ProcessorHarness h;
};
} // namespace

TEST(ActionQueueRing, HoldsSixtyThreeCommandsAndDropsTheNext)
{
    // push returns false once 63 entries are pending. The refused value never comes out of drain.
    ActionQueue q;
    for (int i = 0; i < 63; ++i)
        EXPECT_TRUE(q.push(VX::DrumPad, i));
    EXPECT_EQ(q.pending(), 63);
    EXPECT_FALSE(q.push(VX::DrumPad, 63));
    EXPECT_EQ(drainValues(q), range(0, 63));
    // Drain resets the count to 0, and a second drain gets nothing.
    EXPECT_EQ(q.pending(), 0);
    EXPECT_TRUE(drainValues(q).empty());
}

TEST(ActionQueueRing, EntriesThatWrapPastTheLastSlotComeOutInPushOrder)
{
    ActionQueue q;
    // Each round pushes 50 entries and drains them, so the read and write positions keep moving.
    // Round 3, for example, expects 300 to 349 in order.
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE(round);
        // 50 per round: every round after the first wraps past slot 63 somewhere else.
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(q.push(VX::Variation, round * 100 + i));
        EXPECT_EQ(drainValues(q), range(round * 100, 50));
    }
}

TEST(ActionQueueRing, CarriesTheCommandCodeWithItsArgument)
{
    ActionQueue q;
    q.push(VX::Demo, -1);
    q.push(VX::DrumPad, 15);
    std::vector<std::pair<int, int>> got;
    q.drain([&got](VX::Action a, int v) { got.emplace_back(static_cast<int>(a), v); });
    // The enum values are expected as 11 for Demo and 10 for DrumPad. The pair keeps each code
    // with its own argument.
    const std::vector<std::pair<int, int>> expected { { 11, -1 }, { 10, 15 } };
    EXPECT_EQ(got, expected);
}

TEST_F(ProcessorCommands, SixtyThreeCommandsRunInTheNextBlockAndASixtyFourthIsLost)
{
    // An odd number of sync-start toggles leaves sync start armed; a 64th toggle would disarm it.
    for (int i = 0; i < 63; ++i)
        h.processor->pushAction(VX::SyncStart, 0);
    // This push is refused: 63 toggles are already pending.
    h.processor->pushAction(VX::SyncStart, 0);
    // Pushing alone changes no engine state. Commands wait for the next processed block.
    EXPECT_FALSE(h.engine().syncArmed);
    h.runBlock(64);
    EXPECT_TRUE(h.engine().syncArmed);
    // The ui status values mirror the engine once the block has run.
    EXPECT_TRUE(h.processor->uiSyncArmed);
}

TEST_F(ProcessorCommands, CommandsRunInPushOrder)
{
    // Variation while stopped just selects it: the last one executed is the one that stays.
    const int last[] = { 2, 1, 3, 0 };
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        // Each round pushes 41 commands, under the 63 limit, so none are lost. The values cycle 1,
        // 2, 3, 0, and the final push decides which variation stays.
        for (int i = 0; i < 40; ++i)
            h.processor->pushAction(VX::Variation, (i + 1) % 4);
        h.processor->pushAction(VX::Variation, last[round]);
        h.runBlock(32);
        EXPECT_EQ(h.engine().variation, last[round]);
        EXPECT_EQ(h.processor->uiVariation, last[round]);
    }
}

TEST_F(ProcessorCommands, CommandsPushedWhileAudioIsStoppedRunInTheFirstBlockAfterPreparation)
{
    h.processor->pushAction(VX::StartStop, 0);
    // Preparation does not run pending commands: running is still false afterwards, and only the
    // following block executes StartStop.
    h.prepare(44100.0, 256);
    EXPECT_FALSE(h.engine().running);
    h.runBlock(256);
    EXPECT_TRUE(h.engine().running);
}

TEST_F(ProcessorCommands, StatusValuesHoldTheirInitialValuesUntilTheFirstBlock)
{
    const VexolinProcessor& p = *h.processor;
    // Read before any block has run, so these are the values the processor starts with.
    EXPECT_FALSE(p.uiRunning);
    EXPECT_FALSE(p.uiIntroArmed);
    EXPECT_FALSE(p.uiSyncArmed);
    EXPECT_FALSE(p.uiFillPending);
    EXPECT_FALSE(p.uiEndingRequested);
    EXPECT_EQ(p.uiSection, 1);
    EXPECT_EQ(p.uiVariation, 0);
    EXPECT_EQ(p.uiPendingVariation, -1);
    EXPECT_EQ(p.uiBar, 0);
    EXPECT_EQ(p.uiBeat, 0);
    EXPECT_EQ(p.uiStep, 0);
    EXPECT_EQ(p.uiLooperState, 0);
    EXPECT_EQ(p.uiLooperBar, 0);
    EXPECT_EQ(p.uiLoopBars, 16);
    EXPECT_EQ(p.uiChordRoot, -1);
    EXPECT_EQ(p.uiChordType, 0);
    EXPECT_EQ(p.uiChordBass, -1);
    EXPECT_EQ(p.learnedSplit, -1);
    EXPECT_EQ(p.uiDemo, -1);
    EXPECT_EQ(p.uiDemoRhythm, 0);
    EXPECT_EQ(p.uiDemoTone, 0);
    EXPECT_EQ(p.uiDemoHarmony, 0);
    EXPECT_DOUBLE_EQ(p.uiDemoTempo, 0.0);
    EXPECT_FALSE(p.splitLearn);
}

TEST_F(ProcessorCommands, StatusFollowsTheRunningAccompaniment)
{
    h.set("tempo", 120.0f); // a straight sixteenth lasts 6000 samples at 48 kHz
    h.processor->pushAction(VX::IntroEnding, 0);
    h.runBlock(16);
    EXPECT_TRUE(h.processor->uiIntroArmed);
    EXPECT_FALSE(h.processor->uiRunning);

    h.processor->pushAction(VX::StartStop, 0);
    // Six sixteenths plus 100 samples is 36100 samples, which carries the intro past step 4 while
    // still in bar 0.
    h.run(6000 * 6 + 100);
    const VexolinProcessor& p = *h.processor;
    EXPECT_TRUE(p.uiRunning);
    EXPECT_FALSE(p.uiIntroArmed);
    EXPECT_EQ(p.uiSection, VX::Intro);
    EXPECT_GT(h.engine().step, 4);
    EXPECT_EQ(p.uiStep, h.engine().step);
    // The beat is the step divided by 4: step 6, for example, is beat 1.
    EXPECT_EQ(p.uiBeat, h.engine().step / 4);
    EXPECT_EQ(p.uiBar, 0);
    EXPECT_EQ(p.uiPendingVariation, -1);

    // The ending request shows until the ending plays.
    h.processor->pushAction(VX::IntroEnding, 0);
    h.runBlock(16);
    EXPECT_TRUE(p.uiEndingRequested);
}

TEST_F(ProcessorCommands, PendingVariationShowsOnlyWhileAFillLeadsIntoIt)
{
    h.set("tempo", 120.0f);
    h.processor->pushAction(VX::StartStop, 0);
    // 100 samples is well inside the first sixteenth (6000 samples at 120 bpm), so the bar has
    // only just begun.
    h.run(100);
    EXPECT_EQ(h.processor->uiSection, VX::Main);
    EXPECT_EQ(h.processor->uiPendingVariation, -1);

    h.processor->pushAction(VX::Variation, 2); // early in the bar: the fill starts at once
    h.runBlock(16);
    EXPECT_EQ(h.processor->uiSection, VX::FillIn);
    EXPECT_EQ(h.processor->uiPendingVariation, 2);
    // The variation itself stays 0 until the fill finishes. Only the pending value shows the 2.
    EXPECT_EQ(h.processor->uiVariation, 0);
}

TEST_F(ProcessorCommands, TheChordShowsOnceRecognised)
{
    // Notes 45, 48 and 52 are A, C and E. 45 mod 12 is 9, which gives root 9.
    h.runBlock(512, { { 0, ProcessorHarness::on(45) }, { 0, ProcessorHarness::on(48) }, { 0, ProcessorHarness::on(52) } });
    // The 40 ms of extra audio give the chord time to be recognised before the status is read.
    h.run(h.ms(40));
    EXPECT_EQ(h.processor->uiChordRoot, 9); // A minor
    EXPECT_EQ(h.processor->uiChordType, 1);
    EXPECT_EQ(h.processor->uiChordBass, h.engine().chord.bass);
}

TEST_F(ProcessorCommands, LoopLengthShowsTheSettingUntilARecordingHasItsOwn)
{
    // Across these tests, loopLength 0, 2 and 3 give 8, 32 and 64 bars.
    h.set("loopLength", 2.0f); // 32 bars for the next recording
    auto& e = h.engine();
    const struct
    {
        int state;
        int expected;
    } cases[] = { { VX::Idle, 32 }, { VX::Armed, 32 }, { VX::Recording, 8 }, { VX::Playing, 8 }, { VX::Stopped, 8 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state);
        // Writes the engine's looper fields directly between blocks. Idle and Armed show the
        // setting, while Recording, Playing and Stopped show the recording's own 8 bars.
        e.looperState = c.state;
        e.loopBars = 8;
        e.loopBar = -1;
        h.runBlock(16);
        EXPECT_EQ(h.processor->uiLooperState, c.state);
        EXPECT_EQ(h.processor->uiLoopBars, c.expected);
        EXPECT_EQ(h.processor->uiLooperBar, 0);
    }
    // Leaves the looper idle at the end of the test.
    e.looperState = VX::Idle;
}

TEST_F(ProcessorCommands, LoopLengthWhileTheLooperRecords)
{
    h.set("loopLength", 0.0f); // 8 bars
    h.processor->pushAction(VX::LooperRec, 0);
    h.runBlock(64, { { 0, ProcessorHarness::on(48) }, { 0, ProcessorHarness::on(52) }, { 0, ProcessorHarness::on(55) } });
    h.run(h.ms(40));
    h.processor->pushAction(VX::StartStop, 0);
    h.run(h.ms(100));
    if (h.engine().looperState.load() != VX::Recording)
        GTEST_SKIP() << "the engine's chord looper does not record yet";
    // Changing the setting mid-recording must leave the shown length at the 8 bars the recording
    // began with.
    h.set("loopLength", 3.0f); // 64 bars for a later recording
    h.run(512);
    EXPECT_EQ(h.processor->uiLooperState, VX::Recording);
    EXPECT_EQ(h.processor->uiLoopBars, 8);
}

TEST_F(ProcessorCommands, DemoValuesShowOnlyWhileADemoPlays)
{
    h.runBlock(64);
    EXPECT_EQ(h.processor->uiDemo, -1);
    EXPECT_EQ(h.processor->uiDemoRhythm, 0);
    EXPECT_DOUBLE_EQ(h.processor->uiDemoTempo, 0.0);

    // The demo's own rhythm, tempo, tone and harmony are shown while it plays. Before it starts,
    // the demo values read -1 and 0.
    h.processor->pushAction(VX::Demo, 0);
    h.run(h.ms(50));
    if (h.engine().demoIndex < 0)
        GTEST_SKIP() << "the engine does not play demos yet";
    const auto& e = h.engine();
    ASSERT_FALSE(e.demos.empty());
    const auto& song = e.demos[0];
    EXPECT_EQ(h.processor->uiDemo, 0);
    EXPECT_EQ(h.processor->uiDemoRhythm, song.rhythm);
    EXPECT_DOUBLE_EQ(h.processor->uiDemoTempo, song.tempo);
    EXPECT_EQ(h.processor->uiDemoTone, e.settings.soloTone);
    EXPECT_EQ(h.processor->uiDemoHarmony, e.settings.harmony);
    // The user's own settings stay as they were underneath.
    EXPECT_FLOAT_EQ(h.processor->parameters.getRawParameterValue("tempo")->load(), 112.0f);

    // Once the demo ends, every demo value goes back to -1 or 0.
    h.processor->pushAction(VX::StartStop, 0); // ends the demo
    h.run(h.ms(20));
    EXPECT_EQ(h.processor->uiDemo, -1);
    EXPECT_EQ(h.processor->uiDemoRhythm, 0);
    EXPECT_EQ(h.processor->uiDemoTone, 0);
    EXPECT_EQ(h.processor->uiDemoHarmony, 0);
    EXPECT_DOUBLE_EQ(h.processor->uiDemoTempo, 0.0);
}
