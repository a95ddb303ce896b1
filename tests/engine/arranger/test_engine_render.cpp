#include "AudioMeasure.h"
#include "EngineHarness.h"
#include "FloatModes.h"
#include "RestCheck.h"

#include <gtest/gtest.h>

#include <cmath>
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

// Renders n samples in calls of at most `piece` samples (or the given sizes in turn), cut at every event.
Stereo renderPlayed(VX::Engine& e, const std::vector<KeyEvent>& events, int n, const std::vector<int>& pieces)
{
    Stereo out;
    out.left.assign(std::size_t(n), 0.0f);
    out.right.assign(std::size_t(n), 0.0f);
    std::size_t next = 0;
    for (int done = 0, i = 0; done < n; ++i)
    {
        for (; next < events.size() && events[next].at == done; ++next)
        {
            if (events[next].down)
                soloDown(e, events[next].note);
            else
                soloUp(e, events[next].note);
        }
        int m = std::min(pieces[std::size_t(i) % pieces.size()], n - done);
        if (next < events.size())
            m = std::min(m, int(events[next].at) - done);
        e.process(out.left.data() + done, out.right.data() + done, m);
        done += m;
    }
    return out;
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
            long firstDifference = -1;
            for (int k = 0; k < n && firstDifference < 0; ++k)
                if (a.left[std::size_t(k)] != b.left[std::size_t(k)] || a.right[std::size_t(k)] != b.right[std::size_t(k)])
                    firstDifference = k;
            EXPECT_EQ(firstDifference, -1);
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
