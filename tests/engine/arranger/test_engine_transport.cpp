/*
 * Checks the arranger engine's transport timing: step times under swing and tempo, where fills,
 * breaks and variations start relative to the bar line, rhythm switches, endings, intros, the
 * crash after a fill, sync start, tempo limits and the drum pad. Timing tests use at120 so that
 * each step is 6000 samples and a 16-step bar is 96000 samples. renderTo advances the engine one
 * sample at a time to a given position. silentRhythm builds edits in which only chosen drum
 * sections make sound. Audio tests locate the first hit with firstAbove and allow for the engine's
 * lookahead.
 */
#include "AudioMeasure.h"
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VXTest;

namespace
{
VX::EngineSettings at120(int rhythm = 0)
{
    VX::EngineSettings s = drySettings();
    s.rhythm = rhythm;
    // 120 BPM gives a beat of 0.5 s, which is 24000 samples, and a sixteenth is a quarter of that.
    s.tempo = 120.0; // one step of straight sixteenths = 6000 samples at 48 kHz
    return s;
}

// Renders sample by sample until the next step to play is `step` of bar `bar`.
void renderTo(VX::Engine& e, int bar, int step)
{
    float l, r;
    // The cap of five million samples ends the loop if the position is never reached, and the
    // assertion below then reports the failure.
    for (long k = 0; k < 5000000 && !(e.bar == bar && e.step == step); ++k)
        e.process(&l, &r, 1);
    ASSERT_TRUE(e.bar == bar && e.step == step);
}

// An edit of rhythm 0 in which every drum section is silent except the given ones.
VX::Overrides silentRhythm(std::initializer_list<std::pair<int, const char*>> sections)
{
    VX::Overrides o;
    VX::RhythmEdit& edit = o.rhythms[0];
    // All six edited flags are set, so every section is taken from the edit; sections not listed
    // keep their default-constructed contents.
    for (int i = 0; i < 6; ++i)
        edit.edited[std::size_t(i)] = true;
    for (const auto& s : sections)
        edit.sections[std::size_t(s.first)] = VX::parseDrums(s.second, 16);
    return o;
}
} // namespace

TEST(EngineTransport, StepTimesWithSwing)
{
    struct Case
    {
        const char* name;
        int rhythm;
        float swing; // -1 = the rhythm's own
        std::vector<long> times;
    };
    // Worked numbers: eighth swing 0.6 stretches the first eighth to 0.6 * 24000 = 14400 samples,
    // with 7200 as the sixteenth halfway through it. The rest of the pair, 24000 - 14400 = 9600,
    // is split so that step 3 falls at 19200. Sixteenth swing 0.7 puts step 1 at 0.7 * 12000 =
    // 8400. Swing 0.8 is expected to play as 0.75, giving 18000. A swing below 0.5 is expected to
    // play straight.
    const Case cases[] = {
        { "straight eighths",     0, -1.0f, { 0, 6000, 12000, 18000, 24000, 30000 } },
        { "eighth swing 0.6",     0, 0.6f,  { 0, 7200, 14400, 19200, 24000, 31200 } },
        { "sixteenth swing 0.7",  1, 0.7f,  { 0, 8400, 12000, 20400, 24000, 32400 } },
        { "swing 0.8 plays 0.75", 0, 0.8f,  { 0, 9000, 18000, 21000, 24000, 33000 } },
        { "swing 0.3 is straight", 0, 0.3f, { 0, 6000, 12000, 18000, 24000, 30000 } },
        { "non-finite swing is the rhythm's own", 0, std::nanf(""), { 0, 6000, 12000, 18000, 24000, 30000 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VX::Overrides o;
        o.rhythms[c.rhythm].swing = c.swing;
        auto e = makeEngine(at120(c.rhythm), 48000.0, 512, &o);
        e->start();
        const auto times = stepTimes(*e, int(c.times.size()));
        EXPECT_EQ(times, c.times);
    }
}

TEST(EngineTransport, StepClockDoesNotDrift)
{
    // 97 BPM at 44.1 kHz: a step is 6819.07... samples; each lands on the nearest sample.
    VX::EngineSettings s = at120();
    s.tempo = 97.0;
    auto e = makeEngine(s, 44100.0, 256);
    e->start();
    const auto times = stepTimes(*e, 64);
    // Each expected time is computed from k * step, rounding half down, so rounding errors cannot
    // add up. For k = 1, 6819.07 - 0.5 rounds up to 6819.
    const double step = 0.25 * 44100.0 * 60.0 / 97.0;
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(times[std::size_t(k)], long(std::ceil(k * step - 0.5))) << "step " << k;
}

TEST(EngineTransport, FillAndBreakBoundaryInTheBar)
{
    struct Case
    {
        const char* name;
        int code;
        int step;
        bool immediate;
        int sectionAfter;
    };
    // The cases put the limit between steps 13 and 14 of the bar. A request by step 13 is expected
    // to enter its section at once, and a later one at the next bar line.
    const Case cases[] = {
        { "fill on step 13",       VX::Fill,      13, true,  VX::FillIn },
        { "fill on step 14",       VX::Fill,      14, false, VX::FillIn },
        { "break on step 13",      VX::Break,     13, true,  VX::BreakBar },
        { "break on step 14",      VX::Break,     14, false, VX::BreakBar },
        { "variation on step 13",  VX::Variation, 13, true,  VX::FillIn },
        { "variation on step 14",  VX::Variation, 14, false, VX::FillIn },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto e = makeEngine(at120());
        e->start();
        renderTo(*e, 1, c.step);
        // The second argument is the variation. Only the Variation action is expected to adopt it,
        // as the check on e->variation below shows.
        e->action(c.code, 2);
        EXPECT_EQ(e->section, c.immediate ? c.sectionAfter : int(VX::Main));
        if (c.immediate)
        {
            // The section ends at this bar line; leaving it restarts the bar count.
            renderTo(*e, 0, 0);
            EXPECT_EQ(e->section, int(VX::Main));
        }
        else
        {
            // Entering at the bar line keeps counting bars; leaving at the next restarts the count.
            renderTo(*e, 2, 0);
            EXPECT_EQ(e->section, c.sectionAfter);
            renderTo(*e, 0, 0);
            EXPECT_EQ(e->section, int(VX::Main));
        }
        EXPECT_EQ(e->variation, c.code == VX::Variation ? 2 : 0);
        // A crash is expected to be pending after a fill or a variation, but not after a break.
        EXPECT_EQ(e->crashPending, c.code != VX::Break);
    }
}

TEST(EngineTransport, VariationDuringFillChangesOnlyTheTarget)
{
    auto e = makeEngine(at120());
    e->start();
    renderTo(*e, 0, 4);
    e->action(VX::Variation, 1);
    ASSERT_EQ(e->section, int(VX::FillIn));
    // A second variation during the fill is expected to replace only the target, so the old value
    // 0 stays until the fill ends.
    e->action(VX::Variation, 3);
    EXPECT_EQ(e->variation, 0);
    renderTo(*e, 0, 1);
    EXPECT_EQ(e->section, int(VX::Main));
    EXPECT_EQ(e->variation, 3);
}

TEST(EngineTransport, AutomaticFillEveryFourthBar)
{
    VX::EngineSettings s = at120();
    s.autoFillBars = 4;
    auto e = makeEngine(s);
    e->start();
    // Bars 0 to 2 stay in Main and bar 3 fills, after which the bar count restarts at 0.
    for (int b = 0; b < 3; ++b)
    {
        renderTo(*e, b, 8);
        EXPECT_EQ(e->section, int(VX::Main)) << "bar " << b;
    }
    renderTo(*e, 3, 8);
    EXPECT_EQ(e->section, int(VX::FillIn));
    renderTo(*e, 0, 8);
    EXPECT_EQ(e->section, int(VX::Main));
}

TEST(EngineTransport, OutOfRangeRhythmStillGetsAutomaticFills)
{
    VX::EngineSettings s = at120(15);
    s.autoFillBars = 4;
    auto e = makeEngine(s);
    e->start();
    s.rhythm = 99; // clamps to the last rhythm, which already plays
    for (int b = 0; b < 3; ++b)
    {
        // setSettings is called once per bar with the out-of-range rhythm. The expectations
        // require that this queues no switch and still lets the automatic fill arrive in bar 3.
        e->setSettings(s);
        renderTo(*e, b + 1, 0);
    }
    e->setSettings(s);
    renderTo(*e, 3, 4);
    EXPECT_EQ(e->currentRhythm, 15);
    EXPECT_EQ(e->pendingRhythm, -1);
    EXPECT_EQ(e->section, int(VX::FillIn));
}

TEST(EngineTransport, RhythmSwitchWaitsForTheBarLine)
{
    auto e = makeEngine(at120(0));
    e->start();
    renderTo(*e, 1, 3);
    VX::EngineSettings s = at120(5);
    e->setSettings(s);
    EXPECT_EQ(e->currentRhythm, 0);
    // The switch is expected at the bar line, and the bar count then restarts, which is why bar 0
    // is the target here.
    renderTo(*e, 0, 1);
    EXPECT_EQ(e->currentRhythm, 5);

    // Selecting another rhythm and then the current one again before the bar line: no switch.
    e->setSettings(at120(7));
    e->setSettings(at120(5));
    renderTo(*e, 1, 1);
    EXPECT_EQ(e->currentRhythm, 5);
}

TEST(EngineTransport, EndingStopsAtTheLineAfterItsSecondBar)
{
    auto e = makeEngine(at120());
    e->start();
    e->action(VX::IntroEnding, 0);
    long stoppedAt = -1;
    float l, r;
    for (long k = 0; k < 400000 && stoppedAt < 0; ++k)
    {
        e->process(&l, &r, 1);
        // Records the first sample at which the engine has stopped.
        if (!e->running)
            stoppedAt = k;
    }
    // Bar 0 of the main section, then two ending bars; it stops when the last step has played.
    EXPECT_EQ(stoppedAt, 3 * 96000 - 6000);
    EXPECT_EQ(e->section, int(VX::Main));
}

TEST(EngineTransport, IntroEndingDuringTheIntroPlaysOneMainBar)
{
    auto e = makeEngine(at120());
    e->action(VX::IntroEnding, 0);
    e->start();
    EXPECT_EQ(e->section, int(VX::Intro));
    e->action(VX::IntroEnding, 0);
    EXPECT_TRUE(e->endingRequested);
    long k = 0;
    float l, r;
    for (; e->section == VX::Intro; ++k)
        e->process(&l, &r, 1);
    EXPECT_EQ(e->section, int(VX::Main));
    for (; e->section == VX::Main; ++k)
        e->process(&l, &r, 1);
    EXPECT_EQ(e->section, int(VX::Ending));
    EXPECT_EQ(e->bar, 0);
    // k - 1 is the index of the sample on which the section left Main.
    EXPECT_EQ(k - 1, 3 * 96000 - 6000) << "two intro bars and one main bar";
}

TEST(EngineTransport, IntroPlaysFillBForVariationsThreeAndFour)
{
    // Only FILL B makes a sound, so a hit in the intro's second bar shows which fill it chose.
    const VX::Overrides o = silentRhythm({ { 5, "V:x... .... .... ...." } });
    for (int v : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE(v);
        auto e = makeEngine(at120(), 48000.0, 512, &o);
        e->action(VX::Variation, v);
        e->action(VX::IntroEnding, 0);
        e->action(VX::StartStop, 0);
        const Stereo out = render(*e, 2 * 96000 + 1000);
        const long onset = firstAbove(out.left, 1e-3f);
        if (v >= 2)
        {
            // That hit is expected on the first step of the second intro bar, delayed by the
            // lookahead, with a 60-sample tolerance.
            EXPECT_GE(onset, 96000 + e->lookahead);
            EXPECT_LT(onset, 96000 + e->lookahead + 60);
        }
        else
            EXPECT_EQ(onset, -1);
    }
}

TEST(EngineTransport, CrashAfterFillOnTheNextBarsFirstStep)
{
    // Every section is silent, so the only sound is the crash that is expected after the fill.
    const VX::Overrides o = silentRhythm({});
    auto e = makeEngine(at120(), 48000.0, 512, &o);
    e->start();
    renderTo(*e, 0, 5); // step 4 has just played at sample 24000
    e->action(VX::Fill, 0);
    const long from = 4 * 6000 + 1;
    const Stereo out = render(*e, 2 * 96000);
    const long onset = firstAbove(out.left, 1e-3f);
    // The onset is measured from the start of this render, which begins 24001 samples into bar 0.
    // The crash on bar 1's first step is therefore expected at 96000 - 24001 samples plus the
    // lookahead.
    EXPECT_GE(onset, 96000 - from + e->lookahead);
    EXPECT_LT(onset, 96000 - from + e->lookahead + 60);
}

TEST(EngineTransport, SyncStartBeginsWithTheFirstRecognisedChord)
{
    auto e = makeEngine(at120());
    e->action(VX::SyncStart, 0);
    EXPECT_TRUE(e->syncArmed);
    chordKeysDown(*e, { 48, 52, 55 });
    EXPECT_TRUE(e->startPending);
    // The chord is expected to start the rhythm only after detectCountdown samples, one sample
    // later than this render ends.
    render(*e, e->detectCountdown);
    EXPECT_FALSE(e->running);
    render(*e, 1);
    EXPECT_TRUE(e->running);
    EXPECT_FALSE(e->startPending);

    // SyncStart while running does nothing; twice while stopped disarms.
    e->action(VX::SyncStart, 0);
    EXPECT_FALSE(e->syncArmed);
    e->action(VX::StartStop, 0);
    e->action(VX::SyncStart, 0);
    e->action(VX::SyncStart, 0);
    EXPECT_FALSE(e->syncArmed);
}

TEST(EngineTransport, TempoIsClampedForTheUser)
{
    struct Case
    {
        double in, out;
    };
    // The expected limits are 30 to 300 BPM, and NaN is expected to become 30.
    const Case cases[] = { { 20.0, 30.0 }, { 400.0, 300.0 }, { 112.0, 112.0 }, { std::nan(""), 30.0 } };
    auto e = makeEngine(at120());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        VX::EngineSettings s = at120();
        s.tempo = c.in;
        e->setSettings(s);
        EXPECT_EQ(e->settings.tempo, c.out);
        EXPECT_EQ(e->userSettings.tempo, c.out);
    }
}

TEST(EngineTransport, DrumPadSoundsWhileStopped)
{
    auto e = makeEngine(at120());
    e->action(VX::DrumPad, 0);
    const Stereo out = render(*e, 4000);
    EXPECT_GT(peak(out.left), 0.01f);
    auto quiet = makeEngine(at120());
    // The expectations show pad 0 making a sound and pad 16 making none.
    quiet->action(VX::DrumPad, 16);
    EXPECT_EQ(peak(render(*quiet, 4000).left), 0.0f);
}
