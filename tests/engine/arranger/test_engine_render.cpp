#include "AudioMeasure.h"
#include "EngineHarness.h"
#include "FloatModes.h"
#include "RestCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

using namespace VXTest;

namespace
{
VX::EngineSettings at120(int rhythm = 0)
{
    VX::EngineSettings s = drySettings();
    s.rhythm = rhythm;
    s.tempo = 120.0;
    return s;
}

// Edits that give rhythm 0 (16 steps) its own bass and chord line for VAR 1 and silent drums.
VX::Overrides lines(const char* bass, const char* chords)
{
    VX::Overrides o;
    VX::RhythmEdit& drums = o.rhythms[0];
    drums.edited.fill(true);
    VX::PartEdit& b = o.bassLines[200];
    b.lines[0] = bass;
    b.edited[0] = true;
    VX::PartEdit& c = o.chordLines[200];
    c.lines[0] = chords;
    c.edited[0] = true;
    return o;
}

// Starts the engine on a held chord so that the first step plays at the next rendered sample.
void startOnChord(VX::Engine& e, std::initializer_list<int> keys)
{
    holdChord(e, keys);
    e.start();
}
} // namespace

TEST(EngineRender, NothingHappensForAnEmptyCall)
{
    auto e = makeEngine();
    std::vector<float> l(16, 7.0f), r(16, 7.0f);
    e->process(l.data(), r.data(), 0);
    e->process(l.data(), r.data(), -5);
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_EQ(l[std::size_t(k)], 7.0f);
        EXPECT_EQ(r[std::size_t(k)], 7.0f);
    }
}

TEST(EngineRender, WritesEverySampleWhileSilent)
{
    VX::EngineSettings s = at120();
    s.speaker = true;
    s.reverb = 0.5f;
    auto e = makeEngine(s, 48000.0, 64);
    std::vector<float> l(1000, 7.0f), r(1000, 7.0f);
    e->process(l.data(), r.data(), 1000);
    EXPECT_EQ(peak(l), 0.0f);
    EXPECT_EQ(peak(r), 0.0f);
}

namespace
{
// Every stage that keeps state between blocks is back where preparation left it, as far as silence goes.
bool atRest(const VX::Engine& e)
{
    bool rest = e.limiter.currentGain() == 1.0f && e.speaker.atRest() && e.reverb.atRest() && e.soloEcho.atRest();
    for (float y : e.drums.lowpassState)
        rest = rest && y == 0.0f;
    for (const auto& v : e.drums.voices)
        rest = rest && !v.active;
    for (const VX::ToneSynth* synth : { &e.bassSynth, &e.chordSynth, &e.soloSynth })
        for (const auto& v : synth->voices)
            rest = rest && !v.active;
    return rest;
}
} // namespace

TEST(EngineRender, ComesBackToItsSilentPathAfterPlaying)
{
    // Loud playing with every stage that rings on (echo, reverb, speaker, chorus or ensemble, the drum
    // low-pass) and the limiter working, then silence: every stage returns to exact rest and the output to
    // exact zeros, so each silent shortcut is taken again, whether or not denormals are flushed.
    struct Case
    {
        const char* name;
        int rhythm;   // 0: "Tin Box" kit with its low-pass, "Cheap Piano" chords; 1: "E.Piano" chords with chorus
        int soloTone; // 12 "String Machine" with ensemble, 4 "Brassy"
        bool drumPadsOnly;
    };
    const Case cases[] = {
        { "accompaniment and ensemble solo", 0, 12, false },
        { "accompaniment with chorus and solo", 1, 4, false },
        { "drum pads", 0, 4, true },
    };
    constexpr int kBlock = 512;
    constexpr int kSecond = 48000 / kBlock;
    for (const auto& mode : floatModes())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + mode.name);
            const ScopedFloatMode scopedMode(mode);
            VX::EngineSettings s;
            s.rhythm = c.rhythm;
            s.soloTone = c.soloTone;
            s.echo = true;
            s.reverb = 0.3f;
            s.speaker = true;
            s.volume = 1.0f;
            auto e = makeEngine(s, 48000.0, kBlock);
            std::vector<float> l(kBlock), r(kBlock);
            float lowestGain = 1.0f;
            auto play = [&](int blocks) {
                for (int b = 0; b < blocks; ++b)
                {
                    e->process(l.data(), r.data(), kBlock);
                    lowestGain = std::min(lowestGain, e->limiter.currentGain());
                }
            };
            if (c.drumPadsOnly)
                for (int hit = 0; hit < 32; ++hit)
                {
                    e->action(VX::DrumPad, hit % VX::kDrumCount);
                    play(kSecond / 8);
                }
            else
            {
                holdChord(*e, { 48, 52, 55 });
                e->action(VX::StartStop, 0);
                for (int note : { 67, 71, 74, 79 })
                    soloDown(*e, note, 1.0f);
                play(4 * kSecond);
                for (int note : { 67, 71, 74, 79 })
                    soloUp(*e, note);
                e->action(VX::StartStop, 0);
            }
            ASSERT_LT(lowestGain, 1.0f) << "the limiter never worked";

            auto silence = [&](float* left, float* right, int n) { e->process(left, right, n); };
            auto rests = [&] { return atRest(*e); };
            const auto outcome = VXTest::renderUntilAtRest(silence, rests, kBlock, 60 * kSecond);
            if (!outcome.rested)
            {
                ADD_FAILURE() << "not back at rest after a minute of silence";
                continue;
            }
            EXPECT_LT(outcome.lastSound, 1e-8f) << "a tail cut off above -160 dBFS";
            const int away = VXTest::firstBlockAwayFromRest(silence, rests, kBlock, kSecond);
            EXPECT_EQ(away, -1) << "left its rest " << away << " blocks later";
        }
}

namespace
{
// A solo key going down (or up) at a sample position; the host's blocks are always cut there.
struct KeyEvent
{
    long at;
    int note;
    bool down;
};

// Renders n samples in calls of the given sizes in turn, cut at every key event.
Stereo renderPlayed(VX::Engine& e, const std::vector<KeyEvent>& events, int n, const std::vector<int>& pieces)
{
    std::vector<Cue> cues;
    for (const KeyEvent& k : events)
        cues.push_back({ k.at, [k](VX::Engine& engine) {
                            k.down ? soloDown(engine, k.note) : soloUp(engine, k.note);
                        } });
    return renderCut(e, n, pieces, cues);
}
} // namespace

TEST(EngineRender, SplitBlocksSoundLikeOneBlock)
{
    struct Case
    {
        const char* what;
        int soloTone;
        std::vector<KeyEvent> keys;
    };
    const Case cases[] = {
        { "ensemble on the solo bus, held keys", 12, { { 0, 72, true }, { 0, 76, true } } },
        // Reed Organ is held at its ROM rate; its short release lets the solo synth fall silent between notes,
        // and the next note must find the same hold timing however the blocks were cut.
        { "solo synth silent between held notes",
          2,
          { { 0, 72, true },
            { 9000, 72, false },
            { 31111, 76, true },
            { 40000, 76, false },
            { 59999, 79, true },
            { 70001, 79, false },
            { 93457, 74, true },
            { 101000, 74, false } } },
    };
    const int n = 120000;
    const std::vector<std::vector<int>> splits = { { 1 }, { 7 }, { 64 }, { 512 }, { 4096 },
                                                   { 1, 7, 100, 513, 2049, 33, 1024, 5, 777 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        VX::EngineSettings s = at120(1);
        s.speaker = true;
        s.reverb = 0.4f;
        s.echo = true;
        s.harmony = 2;
        s.soloTone = c.soloTone;
        s.chordPattern = 3; // strums
        auto whole = makeEngine(s, 48000.0, 512);
        startOnChord(*whole, { 48, 52, 55, 58 });
        const Stereo a = renderPlayed(*whole, c.keys, n, { n });
        ASSERT_GT(peak(a.left), 0.05f);
        for (const auto& pieces : splits)
        {
            SCOPED_TRACE(pieces.size() == 1 ? pieces[0] : -1);
            auto split = makeEngine(s, 48000.0, 512);
            startOnChord(*split, { 48, 52, 55, 58 });
            const Stereo b = renderPlayed(*split, c.keys, n, pieces);
            EXPECT_EQ(firstDifference(a, b), -1);
        }
    }
}

TEST(EngineRender, LookaheadPerRateAndSilentStart)
{
    struct Case
    {
        double rate;
        int lookahead;
    };
    const Case cases[] = { { 44100.0, 66 }, { 48000.0, 72 }, { 96000.0, 144 }, { 4000.0, 8 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        auto e = makeEngine(at120(), c.rate, 256);
        EXPECT_EQ(e->lookahead, c.lookahead);
        e->action(VX::DrumPad, 0);
        const Stereo out = render(*e, 2000);
        EXPECT_EQ(peak(out.left.data(), std::size_t(c.lookahead)), 0.0f);
        EXPECT_GT(peak(out.left), 0.0f);
    }
}

TEST(EngineRender, BlockSizeBelowTwoIsOne)
{
    auto e = makeEngine(at120(), 48000.0, 0);
    EXPECT_EQ(e->blockSize, 1);
    e->action(VX::DrumPad, 1);
    EXPECT_GT(peak(render(*e, 3000).left), 0.0f);
}

TEST(EngineRender, PreparingTwiceGivesIdenticalKits)
{
    auto e = makeEngine();
    const std::vector<VX::KitRom> first = e->kitRoms;
    e->prepare(48000.0, 512);
    ASSERT_EQ(first.size(), e->kitRoms.size());
    for (std::size_t k = 0; k < first.size(); ++k)
        for (std::size_t i = 0; i < first[k].samples.size(); ++i)
            EXPECT_EQ(first[k].samples[i], e->kitRoms[k].samples[i]) << "kit " << k << " drum " << i;
}

TEST(EngineRender, BassNoteLengths)
{
    struct Case
    {
        const char* name;
        const char* line;
        double steps;
        float gate;
    };
    const Case cases[] = {
        { "tie then rest",        "R-..............", 2, 0.98f },
        { "two rests then note",  "R..3............", 3, 0.85f },
        { "note right after",     "R3..............", 1, 0.85f },
        { "only rests follow",    "R...............", 3, 0.85f },
        { "long rest capped",     "R......3........", 3, 0.85f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const VX::Overrides o = lines(c.line, "");
        auto e = makeEngine(at120(), 48000.0, 512, &o);
        startOnChord(*e, { 48, 52, 55 });
        render(*e, 1);
        const int expected = int(48000.0 * 60.0 / 120.0 * 0.25 * c.steps * double(c.gate));
        EXPECT_EQ(e->bassSynth.voices[0].holdSamples + 1, expected);
        EXPECT_EQ(e->bassHold > 0, c.gate > 0.9f);
    }
}

TEST(EngineRender, NoteLengthsUseFloatGates)
{
    // 34 BPM at 44.1 kHz: a two-step note is exactly 33075 samples in real numbers; the float gate
    // keeps it there (a double gate would give 33074).
    VX::EngineSettings s = at120();
    s.tempo = 34.0;
    const VX::Overrides o = lines("R.R.............", "");
    auto e = makeEngine(s, 44100.0, 512, &o);
    startOnChord(*e, { 48, 52, 55 });
    render(*e, 1);
    EXPECT_EQ(e->bassSynth.voices[0].holdSamples + 1, 33075);
}

TEST(EngineRender, StrumStartsNotesTwelveMillisecondsApart)
{
    const VX::Overrides o = lines("", "s...............");
    auto e = makeEngine(at120(), 48000.0, 512, &o);
    startOnChord(*e, { 48, 52, 55, 58 }); // C7: four voicing notes
    std::vector<long> starts;
    int active = 0;
    float l, r;
    for (long k = 0; k < 3000; ++k)
    {
        e->process(&l, &r, 1);
        int now = 0;
        for (const auto& v : e->chordSynth.voices)
            now += v.active ? 1 : 0;
        if (now > active)
            starts.push_back(k);
        active = now;
    }
    EXPECT_EQ(starts, (std::vector<long> { 0, 576, 1152, 1728 }));
    const int len = int(48000.0 * 60.0 / 120.0 * 0.25 * 2 * double(0.85f));
    for (const auto& v : e->chordSynth.voices)
        if (v.active && v.note != e->voicingNotes[0])
        {
            EXPECT_FLOAT_EQ(v.velocity, 0.82f * 0.95f);
            EXPECT_LT(v.holdSamples, len - 576);
        }
}

TEST(EngineRender, ChordDigitsPickVoicingNotes)
{
    struct Case
    {
        const char* line;
        int index; // into the 3-note voicing
    };
    const Case cases[] = { { "3...............", 2 }, { "4...............", 0 }, { "1...............", 0 },
                           { "2...............", 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        const VX::Overrides o = lines("", c.line);
        auto e = makeEngine(at120(), 48000.0, 512, &o);
        startOnChord(*e, { 48, 52, 55 });
        render(*e, 1);
        EXPECT_EQ(soundingNotes(e->chordSynth), (std::vector<int> { e->voicingNotes[c.index] }));
    }
}

TEST(EngineRender, NoAccompanimentNotesWithoutAChord)
{
    auto e = makeEngine(at120());
    e->start();
    const Stereo out = render(*e, 48000);
    EXPECT_GT(peak(out.left), 0.01f) << "the drums play";
    for (const auto& v : e->bassSynth.voices)
        EXPECT_FALSE(v.active);
    for (const auto& v : e->chordSynth.voices)
        EXPECT_FALSE(v.active);
}

TEST(EngineRender, TwoBarLineAlternatesItsHalves)
{
    const VX::Overrides o = lines("R...............o...............", "");
    auto e = makeEngine(at120(), 48000.0, 512, &o);
    startOnChord(*e, { 48, 52, 55 });
    for (int b = 0; b < 4; ++b)
    {
        render(*e, 1);
        EXPECT_EQ(e->lastBassNote, b % 2 == 0 ? 36 : 48) << "bar " << b;
        render(*e, 96000 - 1);
    }
}

TEST(EngineRender, TiedNoteFollowsAChordChange)
{
    const VX::Overrides o = lines("R---------------", "x---------------");
    auto e = makeEngine(at120(), 48000.0, 512, &o);
    startOnChord(*e, { 48, 52, 55 });
    render(*e, 12000);
    EXPECT_EQ(soundingNotes(e->bassSynth), (std::vector<int> { 36 }));
    chordKeysUp(*e, { 48, 52, 55 });
    holdChord(*e, { 50, 53, 57 }); // D minor
    EXPECT_EQ(soundingNotes(e->bassSynth), (std::vector<int> { 38 }));
    const std::vector<int> chordNotes = soundingNotes(e->chordSynth);
    ASSERT_EQ(chordNotes.size(), 3u);
    for (int n : chordNotes)
        EXPECT_TRUE(n % 12 == 2 || n % 12 == 5 || n % 12 == 9) << n;
}

namespace
{
// What a player does in a quarter of a minute: intro, chords, solo keys with harmony and the pedal,
// a variation, a slower tempo, a break, a fill, a drum pad, the ending, and then the tails ring out.
std::vector<Cue> aPerformance(const VX::EngineSettings& s, double rate)
{
    auto tempo = [s](double bpm) {
        return [s, bpm](VX::Engine& e) {
            VX::EngineSettings t = s;
            t.tempo = bpm;
            e.setSettings(t);
        };
    };
    // The keys are copied: an initializer list does not outlive the expression that made it.
    auto chord = [](std::vector<int> up, std::vector<int> down) {
        return [up, down](VX::Engine& e) {
            for (int note : up)
                e.chordKeys[note] = false;
            for (int note : down)
                chordKeysDown(e, { note });
        };
    };
    auto act = [](VX::Action a, int x = 0) { return [a, x](VX::Engine& e) { e.action(a, x); }; };
    auto key = [](int note, bool down) {
        return [note, down](VX::Engine& e) { down ? soloDown(e, note) : soloUp(e, note); };
    };
    auto pedal = [](bool down) { return [down](VX::Engine& e) { sustainPedal(e, down); }; };
    auto at = [rate](double seconds) { return long(std::lround(seconds * rate)); };
    return {
        { at(0.0), tempo(132.0) },
        { at(0.0), act(VX::IntroEnding) },
        { at(0.0), act(VX::SyncStart) },
        { at(0.0), chord({}, { 48, 52, 55 }) },
        { at(1.1), key(72, true) },
        { at(1.4), key(76, true) },
        { at(1.6), pedal(true) },
        { at(1.7), key(72, false) },
        { at(1.9), key(76, false) },
        { at(2.3), pedal(false) },
        { at(2.4), chord({ 48, 52, 55 }, { 41, 45, 48 }) },
        { at(2.9), act(VX::Variation, 2) },
        { at(3.3), key(79, true) },
        { at(3.8), tempo(97.0) },
        { at(4.1), key(79, false) },
        { at(4.4), chord({ 41, 45, 48 }, { 43, 47, 50, 53 }) },
        { at(5.2), act(VX::Break) },
        { at(6.5), act(VX::Fill) },
        { at(7.0), act(VX::DrumPad, 10) },
        { at(7.3), key(84, true) },
        { at(7.9), chord({ 43, 47, 50, 53 }, { 45, 48, 52 }) },
        { at(8.2), key(84, false) },
        { at(8.6), act(VX::IntroEnding) },
    };
}
} // namespace

TEST(EngineRender, APerformanceAndItsTailsSoundTheSameHoweverTheCallsAreCut)
{
    // Everything that rings on after the notes (echo, reverb, chorus or ensemble, the speaker) carries
    // sound and then dies away while the calls are cut anywhere: at single samples, at seven, or at
    // whole blocks of the engine's own size, which may be smaller or larger than the calls.
    struct Case
    {
        const char* name;
        double rate;
        int rhythm;
        int chordPattern;
        int soloTone;
    };
    const Case cases[] = {
        { "Waltz, chord bank pattern 5, 96 kHz",   96000.0, 14, 5, 4 },
        { "8 Beat, ensemble solo, 96 kHz",         96000.0, 0,  0, 12 },
        { "Waltz, chord bank pattern 5, 44.1 kHz", 44100.0, 14, 5, 12 },
        { "16 Beat, chorus chords, 48 kHz",        48000.0, 1,  0, 4 },
    };
    struct Cutting
    {
        int engineBlock;
        int call;
    };
    const Cutting cuttings[] = { { 512, 1 }, { 512, 7 }, { 64, 4096 }, { 4096, 4096 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VX::EngineSettings s;
        s.rhythm = c.rhythm;
        s.chordPattern = c.chordPattern;
        s.soloTone = c.soloTone;
        s.harmony = 2;
        s.echo = true;
        const std::vector<Cue> cues = aPerformance(s, c.rate);
        const long n = long(16.0 * c.rate);

        auto whole = makeEngine(s, c.rate, 512);
        const Stereo a = renderCut(*whole, n, { 512 }, cues);
        const long tail = long(10.0 * c.rate);
        ASSERT_GT(peak(a.left.data() + tail, std::size_t(n - tail)), 0.0f) << "the tail still sounds after 10 s";
        for (const auto& cut : cuttings)
        {
            SCOPED_TRACE("engine block " + std::to_string(cut.engineBlock) + ", calls of " + std::to_string(cut.call));
            auto split = makeEngine(s, c.rate, cut.engineBlock);
            const long first = firstDifference(a, renderCut(*split, n, { cut.call }, cues));
            EXPECT_EQ(first, -1) << "differs from " << double(first) / c.rate << " s on";
        }
    }
}
