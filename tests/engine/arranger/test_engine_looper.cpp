#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace VXTest;

namespace
{
const VX::Chord kC { 0, 0, 0 };
const VX::Chord kF { 5, 0, 5 };
const VX::Chord kG7 { 7, 3, 7 };
const VX::Chord kAm { 9, 1, 9 };

// 120 BPM on the straight 16-step rhythm 0: one step is 6000 samples at 48 kHz.
VX::EngineSettings looperSettings(int bars, bool arrangement)
{
    VX::EngineSettings s = drySettings();
    s.rhythm = 0;
    s.tempo = 120.0;
    s.loopBars = bars;
    s.loopArr = arrangement;
    return s;
}

// Renders in small pieces until pred holds; fails the test when it never does.
bool renderUntil(VX::Engine& e, const std::function<bool()>& pred, long limit = 20000000)
{
    float l[16], r[16];
    for (long k = 0; k < limit; k += 16)
    {
        if (pred())
            return true;
        e.process(l, r, 16);
    }
    return pred();
}

// Renders until the next step to play is `step` of loop bar `loopBar`.
void toLoopPosition(VX::Engine& e, int loopBar, int step)
{
    ASSERT_TRUE(renderUntil(e, [&] { return e.loopBar == loopBar && e.step == step; }))
        << "loop bar " << loopBar << " step " << step;
}

// The chord change that recognition makes.
void changeChord(VX::Engine& e, VX::Chord c)
{
    e.chord = c;
    e.chordChanged();
}

// The chord in force while each step played, keyed by loop bar and step.
struct PlayedStep
{
    int loopBar, step;
    VX::Chord chord;
    int section, variation, pendingVariation;
};

std::vector<PlayedStep> playSteps(VX::Engine& e, int count)
{
    std::vector<PlayedStep> out;
    float l, r;
    int lastStep = e.step;
    int lastLoopBar = e.loopBar;
    for (long k = 0; k < 20000000 && int(out.size()) < count; ++k)
    {
        e.process(&l, &r, 1);
        if (e.step != lastStep)
            out.push_back({ lastLoopBar, lastStep, e.chord, e.section, e.variation, e.pendingVariation });
        lastStep = e.step;
        lastLoopBar = e.loopBar;
    }
    return out;
}

// Arms, starts without intro with C and records C at 0:0, F at 0:8 and G7 at 1:6 into a two-bar loop.
std::unique_ptr<VX::Engine> recordedTwoBarLoop()
{
    auto e = makeEngine(looperSettings(2, true));
    changeChord(*e, kC);
    e->action(VX::LooperRec, 0);
    e->action(VX::StartStop, 0);
    toLoopPosition(*e, 0, 8);
    changeChord(*e, kF);
    toLoopPosition(*e, 1, 6);
    changeChord(*e, kG7);
    return e;
}

std::unique_ptr<VX::Engine> finishedTwoBarLoop()
{
    auto e = recordedTwoBarLoop();
    toLoopPosition(*e, 0, 0);
    return e;
}

bool sameEvent(const VX::Engine::LoopEvent& a, const VX::Engine::LoopEvent& b)
{
    return a.bar == b.bar && a.step == b.step && a.kind == b.kind && a.arg == b.arg && a.chord == b.chord;
}
} // namespace

TEST(EngineLooper, RecordsChordChangesAndReplaysThemAtTheirBarAndStep)
{
    auto e = recordedTwoBarLoop();
    EXPECT_EQ(e->looperState, VX::Recording);
    const VX::Engine::LoopEvent expected[] = {
        { 0, 0, 0, 0, kC },
        { 0, 8, 0, 0, kF },
        { 1, 6, 0, 0, kG7 },
    };
    ASSERT_EQ(e->loopCount, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sameEvent(e->loopEvents[i], expected[i])) << "event " << i;

    // The second bar line ends the recording; the loop plays from bar 0 at once.
    toLoopPosition(*e, 0, 0);
    EXPECT_EQ(e->looperState, VX::Playing);
    EXPECT_EQ(e->loopBars, 2);
    // Something else is played over the loop: the loop's own chords win at their steps.
    changeChord(*e, kAm);

    const auto steps = playSteps(*e, 2 * 32);
    ASSERT_EQ(steps.size(), 64u);
    for (const auto& s : steps)
    {
        SCOPED_TRACE(testing::Message() << "loop bar " << s.loopBar << " step " << s.step);
        const VX::Chord want = s.loopBar == 0 ? (s.step < 8 ? kC : kF) : (s.step < 6 ? kF : kG7);
        EXPECT_TRUE(s.chord == want);
    }
    EXPECT_EQ(e->loopCount, 3) << "playback records nothing";

    // The accompaniment really plays the replayed chord: the chord voices sound its pitch classes.
    toLoopPosition(*e, 0, 13); // the chord line strikes at step 12
    const auto notes = soundingNotes(e->chordSynth);
    ASSERT_FALSE(notes.empty());
    for (int n : notes)
    {
        const int pc = n % 12;
        EXPECT_TRUE(pc == 5 || pc == 9 || pc == 0) << "note " << n << " is not in F";
    }
}

TEST(EngineLooper, ArmedWithIntroRecordsFromTheFirstMainBar)
{
    auto e = makeEngine(looperSettings(2, true));
    changeChord(*e, kC);
    e->action(VX::LooperRec, 0);
    EXPECT_EQ(e->looperState, VX::Armed);
    e->action(VX::IntroEnding, 0); // arm the intro
    e->action(VX::StartStop, 0);
    EXPECT_EQ(e->looperState, VX::Armed) << "no recording during the intro";
    ASSERT_TRUE(renderUntil(*e, [&] { return e->section == VX::Intro && e->bar == 1 && e->step == 4; }));
    changeChord(*e, kF); // during the intro: not recorded
    ASSERT_TRUE(renderUntil(*e, [&] { return e->section == VX::Main; }));
    EXPECT_EQ(e->looperState, VX::Recording);
    ASSERT_EQ(e->loopCount, 1);
    EXPECT_TRUE(sameEvent(e->loopEvents[0], { 0, 0, 0, 0, kF }));
}

TEST(EngineLooper, ArrangementEventsAreRecordedOnlyWithTheSwitch)
{
    for (bool arrangement : { true, false })
    {
        SCOPED_TRACE(arrangement ? "arrangement on" : "arrangement off");
        auto e = makeEngine(looperSettings(2, arrangement));
        changeChord(*e, kC);
        e->variation = 1;
        e->action(VX::LooperRec, 0);
        e->action(VX::StartStop, 0);
        toLoopPosition(*e, 0, 4);
        e->action(VX::Variation, 2); // a fill into VAR 3, played live either way
        EXPECT_EQ(e->section, VX::FillIn);
        toLoopPosition(*e, 1, 4);
        e->action(VX::Break, 0);
        EXPECT_EQ(e->section, VX::BreakBar);
        toLoopPosition(*e, 0, 0);
        ASSERT_EQ(e->looperState, VX::Playing);

        if (arrangement)
        {
            ASSERT_EQ(e->loopCount, 3);
            EXPECT_TRUE(sameEvent(e->loopEvents[1], { 0, 4, 1, 2, kC }));
            EXPECT_TRUE(sameEvent(e->loopEvents[2], { 1, 4, 3, 0, kC }));
            EXPECT_EQ(e->loopStartVariation, 1);
            EXPECT_EQ(e->variation, 1) << "the loop replays from its opening variation";
            // Replayed: the variation change as a fill into VAR 3, the break at its step.
            toLoopPosition(*e, 0, 5);
            EXPECT_EQ(e->section, VX::FillIn);
            EXPECT_EQ(e->pendingVariation, 2);
            toLoopPosition(*e, 1, 5);
            EXPECT_EQ(e->variation, 2);
            EXPECT_EQ(e->section, VX::BreakBar);
        }
        else
        {
            ASSERT_EQ(e->loopCount, 1);
            EXPECT_EQ(e->variation, 2) << "a loop without arrangement leaves the variation alone";
            toLoopPosition(*e, 1, 5);
            EXPECT_EQ(e->section, VX::Main);
        }
    }
}

TEST(EngineLooper, Buttons)
{
    struct Case
    {
        const char* name;
        int state, count, button;
        int wantState, wantCount;
    };
    const Case cases[] = {
        { "rec idle arms",             VX::Idle,      0, VX::LooperRec,   VX::Armed,   0 },
        { "rec armed with loop",       VX::Armed,     3, VX::LooperRec,   VX::Stopped, 3 },
        { "rec armed without loop",    VX::Armed,     0, VX::LooperRec,   VX::Idle,    0 },
        { "rec recording discards",    VX::Recording, 3, VX::LooperRec,   VX::Idle,    0 },
        { "rec playing arms",          VX::Playing,   3, VX::LooperRec,   VX::Armed,   3 },
        { "rec stopped arms",          VX::Stopped,   3, VX::LooperRec,   VX::Armed,   3 },
        { "play idle",                 VX::Idle,      0, VX::LooperPlay,  VX::Idle,    0 },
        { "play armed",                VX::Armed,     3, VX::LooperPlay,  VX::Armed,   3 },
        { "play recording",            VX::Recording, 3, VX::LooperPlay,  VX::Recording, 3 },
        { "play playing stops",        VX::Playing,   3, VX::LooperPlay,  VX::Stopped, 3 },
        { "play stopped plays",        VX::Stopped,   3, VX::LooperPlay,  VX::Playing, 3 },
        { "clear playing",             VX::Playing,   3, VX::LooperClear, VX::Idle,    0 },
        { "clear stopped",             VX::Stopped,   3, VX::LooperClear, VX::Idle,    0 },
        { "clear recording",           VX::Recording, 3, VX::LooperClear, VX::Idle,    0 },
        { "clear armed",               VX::Armed,     3, VX::LooperClear, VX::Idle,    0 },
    };
    auto e = makeEngine(looperSettings(4, true));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        e->looperState = c.state;
        e->loopCount = c.count;
        e->loopBar = 2;
        e->action(c.button, 0);
        EXPECT_EQ(e->looperState, c.wantState);
        EXPECT_EQ(e->loopCount, c.wantCount);
        if (c.wantState == VX::Playing)
        {
            EXPECT_EQ(e->loopBar, -1) << "waits for the next main bar";
            EXPECT_EQ(e->loopPlayIndex, 0);
        }
        EXPECT_FALSE(e->loopLock.load());
    }
}

TEST(EngineLooper, StoppingDiscardsARecordingButKeepsALoop)
{
    struct Case
    {
        const char* name;
        std::function<void(VX::Engine&)> stop;
    };
    const Case cases[] = {
        { "stop",               [](VX::Engine& e) { e.action(VX::StartStop, 0); } },
        { "reset",              [](VX::Engine& e) { e.action(VX::Reset, 0); } },
        // What the processor's all-notes-off calls once the key state is cleared.
        { "all notes off",      [](VX::Engine& e) { e.demoEnd(); e.stopNow(); } },
        { "rec again",          [](VX::Engine& e) { e.action(VX::LooperRec, 0); } },
        { "demo",               [](VX::Engine& e) { e.action(VX::Demo, 0); } },
        { "prepare",            [](VX::Engine& e) { e.prepare(44100.0, 256); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto e = recordedTwoBarLoop();
        ASSERT_EQ(e->looperState, VX::Recording);
        c.stop(*e);
        EXPECT_EQ(e->looperState, VX::Idle);
        EXPECT_EQ(e->loopCount, 0);
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " with a finished loop");
        if (std::string(c.name) == "rec again")
            continue; // arms a new recording; tested with the buttons
        auto e = finishedTwoBarLoop();
        toLoopPosition(*e, 0, 2);
        ASSERT_EQ(e->looperState, VX::Playing);
        c.stop(*e);
        EXPECT_EQ(e->looperState, VX::Playing);
        ASSERT_EQ(e->loopCount, 3);
        EXPECT_TRUE(sameEvent(e->loopEvents[2], { 1, 6, 0, 0, kG7 }));
        EXPECT_EQ(e->loopBars, 2);
    }
}

TEST(EngineLooper, LoopKeptAcrossPrepareReplaysFromTheStart)
{
    auto e = finishedTwoBarLoop();
    toLoopPosition(*e, 1, 10);
    e->prepare(44100.0, 300);
    EXPECT_EQ(e->chord.root, -1) << "prepare clears the chord";
    e->action(VX::StartStop, 0);
    EXPECT_TRUE(e->chord == kC) << "the loop's first chord is in place for the first bar";
    EXPECT_EQ(e->loopBar, 0);
    EXPECT_EQ(e->loopPlayIndex, 0);
    const auto steps = playSteps(*e, 32);
    for (const auto& s : steps)
    {
        SCOPED_TRACE(testing::Message() << "loop bar " << s.loopBar << " step " << s.step);
        const VX::Chord want = s.loopBar == 0 ? (s.step < 8 ? kC : kF) : (s.step < 6 ? kF : kG7);
        EXPECT_TRUE(s.chord == want);
    }
}

TEST(EngineLooper, PlayingLoopWaitsForTheIntroAndForAMainBarAfterPlay)
{
    auto e = finishedTwoBarLoop();
    e->action(VX::StartStop, 0);
    e->action(VX::LooperPlay, 0);
    EXPECT_EQ(e->looperState, VX::Stopped);
    e->action(VX::LooperPlay, 0);
    EXPECT_EQ(e->looperState, VX::Playing);
    e->action(VX::IntroEnding, 0);
    e->action(VX::StartStop, 0);
    EXPECT_EQ(e->loopBar, -1) << "the loop begins after the intro";
    ASSERT_TRUE(renderUntil(*e, [&] { return e->section == VX::Main; }));
    EXPECT_EQ(e->loopBar, 0);
    changeChord(*e, kAm);
    const auto steps = playSteps(*e, 1);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_TRUE(steps[0].chord == kC);
}

TEST(EngineLooper, PlaybackSkipsAStepWhileTheLockIsHeld)
{
    auto e = finishedTwoBarLoop();
    toLoopPosition(*e, 0, 6);
    ASSERT_EQ(e->looperState, VX::Playing);
    ASSERT_TRUE(e->chord == kC);
    // The message thread copying the loop holds the lock: playback must neither wait nor apply.
    e->lockLoop();
    const auto held = playSteps(*e, 4); // steps 6..9 of bar 0; F is due at step 8
    for (const auto& s : held)
        EXPECT_TRUE(s.chord == kC) << "step " << s.step;
    EXPECT_EQ(e->loopPlayIndex, 1);
    e->unlockLoop();
    const auto after = playSteps(*e, 1);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].step, 10);
    EXPECT_TRUE(after[0].chord == kF) << "the due event plays at the next step";
    EXPECT_EQ(e->loopPlayIndex, 2);
}

TEST(EngineLooper, ARestoreWhileRecordingIsNotOverwrittenAtTheBarLine)
{
    // The message thread restores a stopped one-event loop mid-recording (under the lock). The audio
    // thread's bar line re-reads the state under the lock and must not turn it into a playing loop.
    auto e = recordedTwoBarLoop();
    e->lockLoop();
    e->loopCount = 1;
    e->loopEvents[0] = { 0, 0, 0, 0, kAm };
    e->loopBars = 4;
    e->looperState = VX::Stopped;
    e->loopBar = -1;
    e->loopPlayIndex = 0;
    e->unlockLoop();
    const int bar = e->bar;
    ASSERT_TRUE(renderUntil(*e, [&] { return e->bar == bar + 1 && e->step == 1; }));
    EXPECT_EQ(e->looperState, VX::Stopped);
    EXPECT_EQ(e->loopCount, 1);
    EXPECT_EQ(e->loopBar, -1);
}

TEST(EngineLooper, FullTableDropsFurtherEvents)
{
    auto e = recordedTwoBarLoop();
    for (int i = 0; i < VX::Engine::kMaxLoopEvents + 10; ++i)
        changeChord(*e, i % 2 ? kC : kF);
    EXPECT_EQ(e->loopCount, VX::Engine::kMaxLoopEvents);
}

TEST(EngineLooper, SongStateCopiesOnAnotherThreadNeitherBlockNorCorruptPlayback)
{
    // The message thread saves and restores the loop under the lock while the audio thread plays it.
    auto e = finishedTwoBarLoop();
    std::atomic<bool> done { false };
    std::atomic<int> copies { 0 };
    std::thread songState([&] {
        VX::Engine::LoopEvent copy[8];
        while (!done.load())
        {
            e->lockLoop();
            const int state = e->looperState;
            const int count = e->loopCount;
            for (int i = 0; i < count && i < 8; ++i)
                copy[i] = e->loopEvents[i];
            // Restore the same loop back.
            for (int i = 0; i < count && i < 8; ++i)
                e->loopEvents[i] = copy[i];
            e->loopCount = count;
            e->looperState = state;
            e->loopBar = -1;
            e->loopPlayIndex = 0;
            e->unlockLoop();
            ++copies;
            std::this_thread::yield();
        }
    });
    // Four seconds of playback, and more until the other thread has had its turn at least once (a busy
    // machine may not schedule it at all during the first four).
    render(*e, 48000 * 4, 64);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (copies.load() == 0 && std::chrono::steady_clock::now() < deadline)
        render(*e, 4800, 64);
    done = true;
    songState.join();
    EXPECT_GT(copies.load(), 0);
    EXPECT_EQ(e->looperState, VX::Playing);
    EXPECT_EQ(e->loopCount, 3);
    EXPECT_TRUE(sameEvent(e->loopEvents[1], { 0, 8, 0, 0, kF }));
    EXPECT_FALSE(e->loopLock.load());
    EXPECT_LE(e->loopPlayIndex, 3);
}
