/*
 * Checks chord recognition from held chord keys, voicing construction, and the choice of a bass
 * note for a pattern symbol, all on one engine shared by the whole suite. recognise() drives
 * detection the way key presses would: it clears the keys and the chord, marks keys down, then
 * renders past the detection countdown and reads the chord. The other tests set chord (and
 * voicingCentre or lastBassNote) directly and read the result of buildVoicing or bassNoteFor.
 * Because the engine is shared, any field a test does not set carries over from earlier tests.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VXTest;

namespace
{
class EngineChords : public ::testing::Test
{
protected:
    // The engine is built once for all tests; release() hands ownership to the raw static pointer,
    // which TearDownTestSuite deletes.
    static void SetUpTestSuite() { engine = makeEngine().release(); }
    static void TearDownTestSuite() { delete engine; }

    // Sets the chord mode, recognises the given keys from a clean state and returns the chord the
    // engine settles on. Keys are MIDI note numbers and index chordKeys directly.
    VX::Chord recognise(int mode, const std::vector<int>& keys)
    {
        VX::EngineSettings s = drySettings();
        s.chordMode = mode;
        engine->setSettings(s);
        // Clearing the keys and the chord stops a previous case's keys or result from leaking into
        // this one, so the returned chord can only come from this detection.
        std::fill(std::begin(engine->chordKeys), std::end(engine->chordKeys), false);
        engine->chord = VX::Chord {};
        for (int k : keys)
        {
            engine->chordKeys[k] = true;
            // Each key down restarts the countdown at 30 ms of samples, at least 1. For example,
            // at 48000 Hz this gives int(1440.0) = 1440 samples.
            engine->detectCountdown = std::max(1, int(engine->sampleRate * 0.03));
        }
        // One sample more than the countdown makes it run out inside this render, which is when
        // the chord is read.
        render(*engine, engine->detectCountdown + 1);
        return engine->chord;
    }

    static VX::Engine* engine;
};
VX::Engine* EngineChords::engine = nullptr;

// One row of the recognition table; expected's root, type and bass are compared against the
// recognised chord.
struct RecognitionCase
{
    const char* name;
    int mode;
    std::vector<int> keys;
    VX::Chord expected;
};
} // namespace

// Roots and basses are pitch classes of the keys. For example, "A C E minor" has lowest key 45,
// and 45 % 12 = 9. Mode 3 reports the lowest key as the bass, so E G C gives bass 52 % 12 = 4,
// while mode 2 gives bass 0 for the same keys. In easy mode, "easy three keys" takes its root from
// the highest key: 55 % 12 = 7.
TEST_F(EngineChords, RecognitionTable)
{
    const RecognitionCase cases[] = {
        // Fingered: the fifth is optional (costs 60), the lowest key earns 50, lower types win ties.
        { "C E G",                2, { 60, 64, 67 },      { 0, 0, 0 } },
        { "E G C inversion",      2, { 52, 55, 60 },      { 0, 0, 0 } },
        { "E G C on bass",        3, { 52, 55, 60 },      { 0, 0, 4 } },
        { "C E without fifth",    2, { 48, 52 },          { 0, 0, 0 } },
        { "C G power",            2, { 48, 55 },          { 0, 18, 0 } },
        { "C D E add9",           2, { 48, 50, 52 },      { 0, 14, 0 } },
        { "C E G Bb seventh",     2, { 48, 52, 55, 58 },  { 0, 2, 0 } },
        { "A C E minor",          2, { 45, 48, 52 },      { 9, 1, 9 } },
        { "octaves are one key",  2, { 38, 50 },          { 2, 0, 2 } },
        { "single key",           3, { 43 },              { 7, 0, 7 } },
        { "B D F dim",            2, { 47, 50, 53 },      { 11, 6, 11 } },
        // Easy: the number of keys picks the quality, the highest key the root.
        { "easy one key",         1, { 50 },              { 2, 0, 2 } },
        { "easy two keys",        1, { 48, 57 },          { 9, 1, 9 } },
        { "easy three keys",      1, { 40, 45, 55 },      { 7, 2, 7 } },
        { "easy four keys",       1, { 40, 45, 50, 55 },  { 7, 4, 7 } },
    };
    for (const auto& c : cases)
    {
        // Labels any failure in this iteration with the case name.
        SCOPED_TRACE(c.name);
        const VX::Chord got = recognise(c.mode, c.keys);
        EXPECT_EQ(got.root, c.expected.root);
        EXPECT_EQ(got.type, c.expected.type);
        EXPECT_EQ(got.bass, c.expected.bass);
    }
}

// Only checks that a chord was found at all; which chord wins the cost comparison is not pinned
// down.
TEST_F(EngineChords, FourNotesWithAForeignOneStillGiveAChord)
{
    // C E G + F#: no chord holds all four; the second pass allows one extra note at a cost.
    const VX::Chord got = recognise(2, { 48, 52, 54, 55 });
    EXPECT_GE(got.root, 0);
}

// Replaces C major with A minor and checks that the chord changes only once the countdown
// restarted by the new key downs has expired.
TEST_F(EngineChords, ChordIsReadOnlyWhenTheCountdownRunsOut)
{
    recognise(2, { 48, 52, 55 });
    chordKeysUp(*engine, { 48, 52, 55 });
    chordKeysDown(*engine, { 45, 48, 52 });
    // detectCountdown is read after the key downs restarted it, so this leaves exactly one sample
    // before it expires.
    render(*engine, engine->detectCountdown - 1);
    EXPECT_EQ(engine->chord.root, 0) << "still C one sample before the countdown ends";
    render(*engine, 2);
    EXPECT_EQ(engine->chord.root, 9);
    EXPECT_EQ(engine->chord.type, 1);
    // Releasing keys never triggers recognition.
    chordKeysUp(*engine, { 45 });
    render(*engine, 4000);
    EXPECT_EQ(engine->chord.root, 9);
}

// With the centre at 62, C major sits at 60 64 67. The following F major keeps the shared C at 60
// and fills in 65 and 69 above it.
TEST_F(EngineChords, VoicingsFollowTheVoiceLeading)
{
    engine->voicingCentre = 62.0f;
    engine->chord = { 0, 0, 0 };
    engine->buildVoicing(VX::Full);
    ASSERT_EQ(engine->voicingCount, 3);
    EXPECT_EQ(std::vector<int>(engine->voicingNotes, engine->voicingNotes + 3), (std::vector<int> { 60, 64, 67 }));
    engine->chord = { 5, 0, 5 };
    engine->buildVoicing(VX::Full);
    EXPECT_EQ(std::vector<int>(engine->voicingNotes, engine->voicingNotes + 3), (std::vector<int> { 60, 65, 69 }));
}

// Each case checks which chord tones a voicing keeps. Every note must be at most 82 and strictly
// above the one before.
TEST_F(EngineChords, VoicingShapesPerType)
{
    struct Case
    {
        const char* name;
        VX::Chord chord;
        VX::Voicing voicing;
        std::vector<int> pitchClasses; // relative to the root, sorted
    };
    const Case cases[] = {
        { "full 9th drops the fifth", { 0, 16, 0 }, VX::Full,  { 0, 2, 4, 10 } },
        { "full 7th keeps four",      { 0, 2, 0 },  VX::Full,  { 0, 4, 7, 10 } },
        { "top3 7th drops the root",  { 0, 2, 0 },  VX::Top3,  { 4, 7, 10 } },
        { "top3 9th drops root, 5th", { 0, 16, 0 }, VX::Top3,  { 2, 4, 10 } },
        { "top3 triad keeps three",   { 0, 0, 0 },  VX::Top3,  { 0, 4, 7 } },
        { "shell maj7",               { 0, 3, 0 },  VX::Shell, { 0, 4, 11 } },
        { "shell triad uses fifth",   { 0, 1, 0 },  VX::Shell, { 0, 3, 7 } },
        { "shell power chord",        { 0, 18, 0 }, VX::Shell, { 0, 7 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine->voicingCentre = 62.0f;
        engine->chord = c.chord;
        engine->buildVoicing(c.voicing);
        std::vector<int> pcs;
        for (int i = 0; i < engine->voicingCount; ++i)
        {
            // Every case uses root 0, so a note mod 12 is its interval above the root.
            pcs.push_back(engine->voicingNotes[i] % 12);
            EXPECT_LE(engine->voicingNotes[i], 82);
            if (i > 0)
            {
                EXPECT_GT(engine->voicingNotes[i], engine->voicingNotes[i - 1]);
            }
        }
        std::sort(pcs.begin(), pcs.end());
        EXPECT_EQ(pcs, c.pitchClasses);
    }
}

// Power voicing gives root, fifth and octave: B gives 59 66 71 and C# gives 61 68 73. The centre
// is whatever earlier tests left; the test only requires that it does not change.
TEST_F(EngineChords, PowerVoicing)
{
    const float centre = engine->voicingCentre;
    engine->chord = { 11, 0, 11 };
    engine->buildVoicing(VX::Power);
    EXPECT_EQ(std::vector<int>(engine->voicingNotes, engine->voicingNotes + 3), (std::vector<int> { 59, 66, 71 }));
    engine->chord = { 1, 0, 1 };
    engine->buildVoicing(VX::Power);
    EXPECT_EQ(std::vector<int>(engine->voicingNotes, engine->voicingNotes + 3), (std::vector<int> { 61, 68, 73 }));
    EXPECT_EQ(engine->voicingCentre, centre);
}

// bassNoteFor turns a pattern symbol into a MIDI note from the current chord and the last bass
// note. For example, 'R' on G gives 31 rather than 43. The step symbols move within the chord's
// scale: from E2 (40) up gives 41, and in A minor from 45 down gives 43. With no last note (-1),
// or for an unknown symbol, the result is the root.
TEST_F(EngineChords, BassSymbols)
{
    struct Case
    {
        const char* name;
        VX::Chord chord;
        char symbol;
        int lastBass;
        int expected;
    };
    const Case cases[] = {
        { "root C",               { 0, 0, 0 },   'R', -1, 36 },
        { "root G sits low",      { 7, 0, 7 },   'R', -1, 31 },
        { "slash bass E",         { 0, 0, 4 },   'B', -1, 40 },
        { "third of minor",       { 9, 1, 9 },   '3', -1, 36 },
        { "fifth of dim",         { 0, 6, 0 },   '5', -1, 42 },
        { "sixth",                { 0, 0, 0 },   '6', -1, 45 },
        { "seventh of a triad",   { 0, 0, 0 },   '7', -1, 48 },
        { "seventh of 7",         { 0, 2, 0 },   '7', -1, 46 },
        { "ninth on F# folds",    { 6, 0, 6 },   '9', -1, 44 },
        { "ninth of dim",         { 0, 6, 0 },   '9', -1, 48 },
        { "octave",               { 2, 0, 2 },   'o', -1, 50 },
        { "low fifth on G folds", { 7, 0, 7 },   'l', -1, 38 },
        { "approach",             { 0, 0, 0 },   'a', -1, 35 },
        { "step up from C2",      { 0, 0, 0 },   'u', 36, 38 },
        { "step up from D2",      { 0, 0, 0 },   'u', 38, 40 },
        { "step up from E2",      { 0, 0, 0 },   'u', 40, 41 },
        { "step down from C2",    { 0, 0, 0 },   'd', 36, 35 },
        { "step down in A minor", { 9, 1, 9 },   'd', 45, 43 },
        { "step without a note",  { 0, 0, 0 },   'u', -1, 36 },
        { "unknown symbol",       { 4, 0, 4 },   'q', -1, 40 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine->chord = c.chord;
        // The step symbols 'u' and 'd' read lastBassNote, so each case sets it; -1 means no
        // previous bass note.
        engine->lastBassNote = c.lastBass;
        EXPECT_EQ(engine->bassNoteFor(c.symbol), c.expected);
    }
}
