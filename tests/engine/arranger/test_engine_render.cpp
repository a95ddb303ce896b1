#include "AudioMeasure.h"
#include "EngineHarness.h"

#include <gtest/gtest.h>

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

TEST(EngineRender, SplitBlocksSoundLikeOneBlock)
{
    VX::EngineSettings s = at120(1);
    s.speaker = true;
    s.reverb = 0.4f;
    s.echo = true;
    s.harmony = 2;
    s.soloTone = 12; // ensemble on the solo bus
    s.chordPattern = 3; // strums
    auto whole = makeEngine(s, 48000.0, 512);
    auto split = makeEngine(s, 48000.0, 512);
    for (auto* e : { whole.get(), split.get() })
    {
        startOnChord(*e, { 48, 52, 55, 58 });
        soloDown(*e, 72);
        soloDown(*e, 76);
    }
    const int n = 48000 * 3;
    const Stereo a = render(*whole, n);
    Stereo b;
    b.left.resize(std::size_t(n));
    b.right.resize(std::size_t(n));
    const int pieces[] = { 1, 7, 100, 513, 2049, 33, 1024, 5, 777 };
    for (int done = 0, i = 0; done < n; ++i)
    {
        const int m = std::min(pieces[i % 9], n - done);
        split->process(b.left.data() + done, b.right.data() + done, m);
        done += m;
    }
    ASSERT_GT(peak(a.left), 0.05f);
    long firstDifference = -1;
    for (int k = 0; k < n && firstDifference < 0; ++k)
        if (a.left[std::size_t(k)] != b.left[std::size_t(k)] || a.right[std::size_t(k)] != b.right[std::size_t(k)])
            firstDifference = k;
    EXPECT_EQ(firstDifference, -1);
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
