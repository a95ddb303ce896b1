/*
 * Checks demo playback. The engine plays a list of compiled songs, saves the user's settings when
 * a demo starts and restores them when it ends, pauses between songs, and handles commands and
 * chord keys during a song. Tests drive it with action(VX::Demo, n) and then render in small
 * pieces, watching demoIndex, demoStep, demoNote and the solo synth's voices. The last tests check
 * that a song renders identically however the process calls are cut, that a melody note landing on
 * a key the player holds leaves nothing stuck, and that playing demos allocates no memory.
 */
#include "AllocationCounter.h"
#include "AudioMeasure.h"
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace VXTest;

namespace
{
// The user's own settings, different from every song's: they must come back after the demo.
VX::EngineSettings userSettings()
{
    VX::EngineSettings s = drySettings();
    s.rhythm = 9;
    s.tempo = 101.0;
    s.soloTone = 5;
    s.harmony = 1;
    s.bassPattern = 3;
    s.chordPattern = 2;
    s.autoFillBars = 4;
    return s;
}

// Only the solo part is heard, so the output's pitch is the melody's.
VX::EngineSettings soloOnly()
{
    VX::EngineSettings s = drySettings();
    // Muting drums, bass and chords leaves only the solo part, so pitch detection on the output
    // measures the melody.
    s.drums = s.bass = s.chords = 0.0f;
    return s;
}

// Polling granularity: state is checked between pieces of 32 samples, so timings are only known to
// within one piece.
constexpr int kPiece = 32;

// Renders in pieces of kPiece until pred holds, testing it before each piece, so it returns true
// at once without rendering if pred already holds. limit counts samples; the default of 30000000
// is 625 s at 48000 Hz. The final pred() result is returned once the limit is reached.
bool renderUntil(VX::Engine& e, const std::function<bool()>& pred, long limit = 30000000)
{
    float l[kPiece], r[kPiece];
    for (long k = 0; k < limit; k += kPiece)
    {
        if (pred())
            return true;
        e.process(l, r, kPiece);
    }
    return pred();
}

// True when no key has a note reference and no active solo voice is still held; voices already in
// release may still sound.
bool noSoloNoteHeld(const VX::Engine& e)
{
    for (int n = 0; n < 128; ++n)
        if (e.noteRefs[n] != 0)
            return false;
    for (const auto& v : e.soloSynth.voices)
        if (v.active && v.held)
            return false;
    return true;
}

// The pause between songs is 1.2 s of samples, 57600 at 48000 Hz.
int pauseSamples(const VX::Engine& e) { return int(e.sampleRate * 1.2); }
} // namespace

TEST(EngineDemo, MelodySoundsAtTheSongsNoteOnSteps)
{
    auto e = makeEngine(soloOnly());
    ASSERT_EQ(e->demos.size(), 10u);
    e->action(VX::Demo, 0);
    ASSERT_EQ(e->demoIndex, 0);
    const VX::DemoTimeline& song = e->demos[0];

    // Render the whole song in small pieces, noting where each step starts and what the solo synth
    // plays right after it.
    std::vector<float> out;
    std::vector<long> stepStart;      // sample index of each demo step
    std::vector<int> demoNoteAfter;   // demoNote after the step played
    std::vector<bool> melodySounding; // a solo voice plays demoNote, not in release
    float l[kPiece], r[kPiece];
    int lastStep = e->demoStep;
    long stoppedAt = -1, nextSongAt = -1;
    // Stops once song 1 has begun, or after 200 s at 48000 Hz as a bound.
    for (long k = 0; k < 200L * 48000 && nextSongAt < 0; k += kPiece)
    {
        e->process(l, r, kPiece);
        out.insert(out.end(), l, l + kPiece);
        // Steps are only logged for song 0. Each step must advance by exactly one per piece, which
        // needs every step to be longer than 32 samples.
        if (e->demoIndex == 0 && e->demoStep != lastStep)
        {
            ASSERT_EQ(e->demoStep, lastStep + 1);
            // k is the first sample of the piece in which the step changed, so each entry is early
            // by up to one piece.
            stepStart.push_back(k);
            demoNoteAfter.push_back(e->demoNote);
            melodySounding.push_back(e->demoNote >= 0 && voicesOn(e->soloSynth, e->demoNote) >= 1);
            lastStep = e->demoStep;
        }
        if (stoppedAt < 0 && !e->running)
            stoppedAt = k;
        if (e->demoIndex == 1)
            nextSongAt = k;
    }
    ASSERT_GE(stoppedAt, 0) << "the song ends";
    ASSERT_GE(nextSongAt, 0) << "the next song follows";
    // The next song starts one pause after playback stops, within two pieces of error.
    EXPECT_NEAR(double(nextSongAt - stoppedAt), double(pauseSamples(*e)), 2.0 * kPiece);

    // Expected pitches are computed at the octave of the song's first solo tone.
    const int octave = VX::factoryTones()[std::size_t(song.tones[0])].octave;
    int checkedVoices = 0, checkedPitches = 0;
    std::vector<int> firstHeard;
    for (std::size_t i = 0; i < song.events.size(); ++i)
    {
        const VX::DemoEvent& ev = song.events[i];
        if (ev.kind != VX::DemoEvent::kNoteOn)
            continue;
        SCOPED_TRACE(testing::Message() << "note " << ev.arg << " at step " << ev.time);
        ASSERT_LT(std::size_t(ev.time), stepStart.size());
        // An event's time is a step index, which is used to look up the logged step.
        EXPECT_EQ(demoNoteAfter[std::size_t(ev.time)], ev.arg);
        EXPECT_TRUE(melodySounding[std::size_t(ev.time)]);
        ++checkedVoices;

        // Pitch from the output during the first pass (no harmony), for notes of two steps or more.
        int offAt = -1;
        // Finds the matching note off to learn how many steps the note lasts.
        for (std::size_t j = i + 1; j < song.events.size(); ++j)
            if (song.events[j].kind == VX::DemoEvent::kNoteOff && song.events[j].arg == ev.arg)
            {
                offAt = song.events[j].time;
                break;
            }
        bool firstPass = true;
        // A kPass event with a positive argument before this note marks a later pass, where
        // harmony can sound, so the note is left out of the pitch check.
        for (std::size_t j = 0; j < i; ++j)
            if (song.events[j].kind == VX::DemoEvent::kPass && song.events[j].arg > 0)
                firstPass = false;
        if (!firstPass || offAt < ev.time + 2)
            continue;
        // The window starts 1500 samples after the step (about 31 ms at 48000 Hz) to pass the
        // attack, and ends one piece before step + 2, so it stays inside a note lasting at least
        // two steps.
        const long from = stepStart[std::size_t(ev.time)] + 1500;
        const long to = stepStart[std::size_t(ev.time + 2)] - kPiece;
        const double hz = pitchHz(out.data() + from, std::size_t(to - from), 48000.0, 80.0, 2000.0);
        const double want = VX::ToneSynth::notePitch(ev.arg, octave);
        EXPECT_NEAR(semitones(hz, want), 0.0, 0.3) << hz << " Hz";
        if (firstHeard.size() < 4)
            firstHeard.push_back(ev.arg);
        ++checkedPitches;
    }
    EXPECT_GT(checkedVoices, 100);
    EXPECT_GT(checkedPitches, 20);
    // "D4:4 B4:4 A4:4 G4:4" opens JINGLE BELLS.
    EXPECT_EQ(firstHeard, (std::vector<int> { 62, 71, 69, 67 }));
}

TEST(EngineDemo, SavesTheUsersSettingsAndGivesThemBack)
{
    // An empty Overrides object whose address the engine must hand back as appliedOverrides once
    // the demo ends.
    const VX::Overrides edits;
    auto e = makeEngine(userSettings(), 48000.0, 512, &edits);
    e->chord = { 2, 1, 2 };
    e->variation = 3;
    render(*e, 1000);

    // With no demo running, -1 starts the first song.
    e->action(VX::Demo, -1);
    ASSERT_EQ(e->demoIndex, 0);
    const VX::DemoTimeline& first = e->demos[0];
    EXPECT_TRUE(e->running);
    EXPECT_EQ(e->section, VX::Intro);
    EXPECT_EQ(e->appliedOverrides, nullptr) << "demos play factory content";
    EXPECT_EQ(e->currentRhythm, first.rhythm);
    EXPECT_EQ(e->settings.tempo, first.tempo);
    EXPECT_EQ(e->settings.soloTone, first.tones[0]);
    EXPECT_EQ(e->settings.harmony, first.plan[0].harmony);
    EXPECT_EQ(e->settings.bassPattern, 0);
    EXPECT_EQ(e->settings.chordPattern, 0);
    EXPECT_EQ(e->settings.autoFillBars, 0);
    EXPECT_EQ(e->variation, first.plan[0].variation);
    EXPECT_TRUE(e->chord == first.firstChord);

    // The processor keeps handing over the user's settings; the demo's stay in force.
    VX::EngineSettings changed = userSettings();
    changed.tempo = 150.0;
    e->setSettings(changed);
    render(*e, 48000);
    EXPECT_EQ(e->settings.tempo, first.tempo);
    EXPECT_DOUBLE_EQ(e->tempoNow(), first.tempo);

    // DEMO steps through the songs; the saved values are the user's, not a song's.
    for (int i = 1; i < int(e->demos.size()); ++i)
    {
        e->action(VX::Demo, -1);
        ASSERT_EQ(e->demoIndex, i);
        EXPECT_EQ(e->currentRhythm, e->demos[std::size_t(i)].rhythm);
        EXPECT_EQ(e->demoStep, 0);
        render(*e, 20000);
    }
    e->action(VX::Demo, -1);
    EXPECT_EQ(e->demoIndex, -1);
    EXPECT_FALSE(e->running);
    EXPECT_TRUE(e->chord == (VX::Chord { 2, 1, 2 }));
    EXPECT_EQ(e->variation, 3);
    // The restored tempo is 150, from the setSettings call during the demo, not the 101 held when
    // the demo started.
    EXPECT_EQ(e->settings.tempo, 150.0) << "the tempo changed during the demo applies now";
    EXPECT_EQ(e->settings.soloTone, 5);
    EXPECT_EQ(e->settings.harmony, 1);
    EXPECT_EQ(e->settings.bassPattern, 3);
    EXPECT_EQ(e->settings.autoFillBars, 4);
    EXPECT_EQ(e->currentRhythm, 9);
    EXPECT_EQ(e->appliedOverrides, &edits);
    EXPECT_TRUE(noSoloNoteHeld(*e));
}

TEST(EngineDemo, DemoIndexChoosesASongAndStopsAtTheLast)
{
    auto e = makeEngine();
    // A song index past the end is clamped to the last song, 9 of the 10.
    e->action(VX::Demo, 99);
    EXPECT_EQ(e->demoIndex, 9);
    e->action(VX::Demo, 4);
    EXPECT_EQ(e->demoIndex, 4);
    EXPECT_EQ(e->section, VX::Intro);

    // An unprepared engine has no compiled songs, so neither a stepping press nor a chosen index
    // starts anything.
    VX::Engine empty; // not prepared: no compiled songs
    empty.action(VX::Demo, -1);
    empty.action(VX::Demo, 2);
    EXPECT_EQ(empty.demoIndex, -1);
    EXPECT_FALSE(empty.running);
}

TEST(EngineDemo, CommandsDuringADemo)
{
    struct Case
    {
        const char* name;
        int code;
        bool ends;
        std::function<bool(const VX::Engine&)> then;
    };
    // Each case gives a command, whether it ends the demo, and a check of the engine state
    // afterwards.
    const Case cases[] = {
        { "start/stop only ends", VX::StartStop,   true,  [](const VX::Engine& e) { return !e.running; } },
        { "reset only ends",      VX::Reset,       true,  [](const VX::Engine& e) { return !e.running; } },
        { "sync start ends, arms",VX::SyncStart,   true,  [](const VX::Engine& e) { return e.syncArmed; } },
        { "looper rec ends, arms",VX::LooperRec,   true,  [](const VX::Engine& e) { return e.looperState == VX::Armed; } },
        { "looper play ends",     VX::LooperPlay,  true,  [](const VX::Engine& e) { return !e.running; } },
        { "looper clear ends",    VX::LooperClear, true,  [](const VX::Engine& e) { return !e.running; } },
        { "fill plays on",        VX::Fill,        false, [](const VX::Engine& e) { return e.running; } },
        { "break plays on",       VX::Break,       false, [](const VX::Engine& e) { return e.section == VX::BreakBar; } },
        { "variation plays on",   VX::Variation,   false, [](const VX::Engine& e) { return e.section == VX::FillIn; } },
        { "ending plays on",      VX::IntroEnding, false, [](const VX::Engine& e) { return e.endingRequested; } },
        { "drum pad plays on",    VX::DrumPad,     false, [](const VX::Engine& e) { return e.running; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto e = makeEngine(userSettings());
        e->action(VX::Demo, 1);
        // Waits until the main section is at step 2 with a melody note sounding, so an ending
        // command has a held note to release.
        ASSERT_TRUE(renderUntil(*e, [&] { return e->section == VX::Main && e->step == 2 && e->demoNote >= 0; }));
        e->action(c.code, 1);
        EXPECT_EQ(e->demoIndex, c.ends ? -1 : 1);
        EXPECT_TRUE(c.then(*e));
        if (c.ends)
        {
            // 101 is the tempo from userSettings(), so this shows the user's settings were
            // restored.
            EXPECT_EQ(e->settings.tempo, 101.0);
            EXPECT_EQ(e->demoNote, -1);
            EXPECT_TRUE(noSoloNoteHeld(*e)) << "the melody note is released with its harmony";
        }
    }
}

TEST(EngineDemo, ChordKeyEndsTheDemoAndTheUsersChordComesBack)
{
    // What the processor does for a chord key during a demo: demoEnd, then the key is recognised.
    auto e = makeEngine(userSettings());
    e->chord = { 4, 1, 4 };
    e->action(VX::Demo, 0);
    render(*e, 48000 * 3);
    // Called directly, as the processor does before passing on a chord key.
    e->demoEnd();
    EXPECT_FALSE(e->running);
    EXPECT_TRUE(e->chord == (VX::Chord { 4, 1, 4 }));
    // F A C is recognised as F major, {5, 0, 5}, on top of the restored user chord.
    holdChord(*e, { 41, 45, 48 });
    EXPECT_TRUE(e->chord == (VX::Chord { 5, 0, 5 }));
}

TEST(EngineDemo, SongsFollowEachOtherAfterAPauseAndTheLastEndsPlayback)
{
    struct Case
    {
        const char* name;
        int song;
        bool pressEnding; // intro/ending pressed while the song's ending plays: it stops mid-bar
    };
    const Case cases[] = {
        { "own ending, next song",       3, false },
        { "own ending, last song",       9, false },
        { "ending cut short, next song", 3, true },
        { "ending cut short, last song", 9, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto e = makeEngine(userSettings());
        e->action(VX::Demo, c.song);
        // Waits for the ending; cases that cut it short also wait for step 5, so they stop
        // mid-bar.
        ASSERT_TRUE(renderUntil(*e, [&] { return e->section == VX::Ending && (!c.pressEnding || e->step == 5); }));
        if (c.pressEnding)
        {
            // If no melody note happens to sound at step 5, one is forced on key 72 so that
            // cutting the ending has a note to release.
            if (e->demoNote < 0)
            {
                // Make sure a melody note sounds when the ending is cut.
                e->soloKeys[72] = true;
                e->soloKeyOn(72, 0.82f);
                e->demoNote = 72;
            }
            e->action(VX::IntroEnding, 0);
        }
        else
            ASSERT_TRUE(renderUntil(*e, [&] { return !e->running; }));
        ASSERT_FALSE(e->running);
        EXPECT_EQ(e->demoIndex, c.song) << "the pause belongs to the song";
        EXPECT_EQ(e->demoNote, -1);
        EXPECT_TRUE(noSoloNoteHeld(*e));
        // The pause began within the last rendered piece, so between pauseSamples - kPiece and
        // pauseSamples samples remain.
        const int left = e->demoNextCountdown;
        EXPECT_LE(left, pauseSamples(*e));
        EXPECT_GT(left, pauseSamples(*e) - kPiece);

        // One sample before the countdown ends, playback is still stopped. Two more samples cross
        // the end, which starts the next song or, after the last one, ends the demo.
        render(*e, left - 1);
        EXPECT_FALSE(e->running);
        render(*e, 2);
        if (c.song + 1 < 10)
        {
            EXPECT_EQ(e->demoIndex, c.song + 1);
            EXPECT_TRUE(e->running);
            EXPECT_EQ(e->section, VX::Intro);
        }
        else
        {
            EXPECT_EQ(e->demoIndex, -1);
            EXPECT_FALSE(e->running);
            EXPECT_EQ(e->settings.tempo, 101.0);
            EXPECT_EQ(e->currentRhythm, 9);
        }
    }
}

TEST(EngineDemo, SongsSoundTheSameHoweverTheCallsAreCut)
{
    // A song changes its solo tone, tempo and bus effects at a pass or at the next song, and the user's
    // come back after the last: each change takes effect at its own sample, not at the end of whatever
    // call it falls in.
    struct Case
    {
        const char* name;
        int song;
        double seconds;
    };
    const Case cases[] = {
        { "a pass brings the chorus, the next song another tempo and chorused chords", 5, 42.0 },
        { "the last song ends and the user's ensemble tone comes back",                9, 40.0 },
    };
    // Ways to cut the same length into process calls: all 1-sample calls, all 7-sample calls, or a
    // mix of uneven sizes.
    const std::vector<int> cuttings[] = { { 1 }, { 7 }, { 1, 7, 100, 513, 33, 64, 5, 2048 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Echo is on and solo tone 12 is set, so the bus effects and the solo tone a song changes,
        // and the user's ones that come back, are all heard.
        VX::EngineSettings s;
        s.echo = true;
        s.soloTone = 12;
        const long n = long(c.seconds * 48000.0);
        auto whole = makeEngine(s);
        whole->action(VX::Demo, c.song);
        // The reference rendering in 512-sample calls must run past the song's end, so every
        // change the case names is covered.
        const Stereo a = renderCut(*whole, n, { 512 });
        ASSERT_NE(whole->demoIndex, c.song) << "the song is over";
        for (const auto& pieces : cuttings)
        {
            SCOPED_TRACE(pieces.size() == 1 ? pieces[0] : -1);
            auto cut = makeEngine(s);
            cut->action(VX::Demo, c.song);
            // firstDifference gives -1 when the two renderings match sample for sample; otherwise
            // the index is reported in seconds.
            const long first = firstDifference(a, renderCut(*cut, n, pieces));
            EXPECT_EQ(first, -1) << "differs from " << double(first) / 48000.0 << " s on";
        }
    }
}

TEST(EngineDemo, MelodyOnAKeyThePlayerHoldsLeavesNothingStuck)
{
    // SILENT NIGHT plays its first pass with one harmony note.
    struct Case
    {
        const char* name;
        bool playerLetsGoFirst;
        bool pedal;
    };
    const Case cases[] = {
        { "demo lets go first",            false, false },
        { "player lets go first",          true,  false },
        { "player lets go first, pedal",   true,  true },
        { "demo lets go first, pedal",     false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto e = makeEngine();
        e->action(VX::Demo, 2);
        const VX::DemoTimeline& song = e->demos[2];
        ASSERT_EQ(song.plan[0].harmony, 1);
        // The second melody note, its step and the step at which it ends.
        int seen = 0, pitch = -1, onAt = -1, offAt = -1;
        for (const auto& ev : song.events)
        {
            if (ev.kind == VX::DemoEvent::kNoteOn && ++seen == 2)
            {
                pitch = ev.arg;
                onAt = ev.time;
            }
            else if (pitch >= 0 && ev.kind == VX::DemoEvent::kNoteOff && ev.arg == pitch)
            {
                offAt = ev.time;
                break;
            }
        }
        // The note must last at least two steps, so there is a step in between at which to check
        // it.
        ASSERT_GE(offAt, onAt + 2);

        // The player presses the key one step before the melody reaches it.
        ASSERT_TRUE(renderUntil(*e, [&] { return e->demoStep == onAt - 1; }));
        e->pedal = c.pedal;
        soloDown(*e, pitch, 0.7f); // the player holds the key the melody is about to play
        ASSERT_EQ(e->noteRefs[pitch], 1);
        const int playerHarmony = e->harmonyNotes[pitch][0];
        ASSERT_GE(playerHarmony, 0);

        ASSERT_TRUE(renderUntil(*e, [&] { return e->demoStep == onAt + 1; }));
        EXPECT_EQ(e->demoNote, pitch);
        // The reference count stays at 1: the melody takes over the player's key rather than
        // adding a second reference, and only one voice plays it.
        EXPECT_EQ(e->noteRefs[pitch], 1) << "the melody takes the key over";
        EXPECT_EQ(voicesOn(e->soloSynth, pitch), 1);
        EXPECT_EQ(soundingNotes(e->soloSynth), (std::vector<int> { e->harmonyNotes[pitch][0], pitch }));

        // Releases the player's key. With the pedal down, it also lifts the pedal and releases
        // every sustained key, as a pedal-up would.
        const auto playerLetsGo = [&] {
            soloUp(*e, pitch);
            if (c.pedal)
            {
                e->pedal = false;
                for (int n = 0; n < 128; ++n)
                    if (e->sustainedKeys[n])
                    {
                        e->sustainedKeys[n] = false;
                        e->releaseSoloKey(n);
                    }
            }
        };
        if (c.playerLetsGoFirst)
            playerLetsGo();
        ASSERT_TRUE(renderUntil(*e, [&] { return e->demoStep == offAt + 1; }));
        if (!c.playerLetsGoFirst)
            playerLetsGo();
        // A new melody note may begin at the same step the tested one ends; it is released so that
        // the check covers a demo with nothing left playing.
        if (e->demoNote >= 0)
            e->demoReleaseNote(); // the next melody note, if one began at the same step
        EXPECT_TRUE(noSoloNoteHeld(*e));
        EXPECT_EQ(voicesOn(e->soloSynth, pitch), 0);
    }
}

TEST(EngineDemo, PlayingDemosAllocatesNothing)
{
    auto e = makeEngine(userSettings());
    render(*e, 4096);
    std::vector<float> l(512), r(512);
    AllocationCounter counter;
    // Song 8 is followed by song 9, the last, so both play before the demo ends. The loop bound of
    // 18750 blocks is 200 s at 48000 Hz in blocks of 512.
    e->action(VX::Demo, 8);
    for (int i = 0; i < 48000 * 200 / 512 && e->demoIndex >= 0; ++i)
        e->process(l.data(), r.data(), 512);
    EXPECT_EQ(e->demoIndex, -1) << "both songs played to the end";
    EXPECT_EQ(counter.count(), 0u);
}
