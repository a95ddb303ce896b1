/*
 * Checks the chord tables and music types in content/Chords.h against tables written out here. It
 * covers name suffixes, interval lists, the third, fifth, seventh and ninth offsets, each type's
 * walking scale, the seven-step scales, the twelve note names, clamping of out-of-range types, the
 * default Chord and its equality, and the sizes and codes of the music enumerations. Each test
 * loops over case rows under SCOPED_TRACE, so a failure names the row that broke.
 */
#include "content/Chords.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace
{
// Copies the first seven ints the pointer addresses into a vector so a whole scale compares in one
// EXPECT_EQ; the pointer must address at least seven ints.
std::vector<int> steps(const int* scale) { return std::vector<int>(scale, scale + 7); }

// The chord-type table as the instrument defines it: suffix, intervals, the fixed chord tones and the
// scale the bass walks on.
struct TypeRow
{
    int type;
    const char* suffix;
    std::vector<int> intervals;
    // Semitone offsets above the root, one per tone accessor. A tone the chord lacks still gets a
    // number: a plain triad's seventh is 12, the ninth of m7b5, dim and dim7 is 12, and the third
    // of "5" is 7.
    int third, fifth, seventh, ninth;
    // Compared by address with chordScale's result, so the test checks that the shared scale array
    // is returned, not just equal contents.
    const int* scale;
};

// Row i describes chord type i, and there are 19 rows. add9 lists 14 among its intervals but keeps
// 12 as its seventh.
const TypeRow kTypeTable[] = {
    {  0, "",        { 0, 4, 7 },         4, 7, 12, 14, VX::kMajor     },
    {  1, "m",       { 0, 3, 7 },         3, 7, 12, 14, VX::kAeolian   },
    {  2, "7",       { 0, 4, 7, 10 },     4, 7, 10, 14, VX::kMixo      },
    {  3, "maj7",    { 0, 4, 7, 11 },     4, 7, 11, 14, VX::kMajor     },
    {  4, "m7",      { 0, 3, 7, 10 },     3, 7, 10, 14, VX::kDorian    },
    {  5, "m7b5",    { 0, 3, 6, 10 },     3, 6, 10, 12, VX::kLocrian   },
    {  6, "dim",     { 0, 3, 6 },         3, 6, 12, 12, VX::kDimScale  },
    {  7, "dim7",    { 0, 3, 6, 9 },      3, 6,  9, 12, VX::kDimScale  },
    {  8, "aug",     { 0, 4, 8 },         4, 8, 12, 14, VX::kAugScale  },
    {  9, "sus2",    { 0, 2, 7 },         2, 7, 12, 14, VX::kMajor     },
    { 10, "sus4",    { 0, 5, 7 },         5, 7, 12, 14, VX::kMajor     },
    { 11, "7sus4",   { 0, 5, 7, 10 },     5, 7, 10, 14, VX::kMixo      },
    { 12, "6",       { 0, 4, 7, 9 },      4, 7,  9, 14, VX::kMajor     },
    { 13, "m6",      { 0, 3, 7, 9 },      3, 7,  9, 14, VX::kDorian    },
    { 14, "add9",    { 0, 4, 7, 14 },     4, 7, 12, 14, VX::kMajor     },
    { 15, "m(maj7)", { 0, 3, 7, 11 },     3, 7, 11, 14, VX::kMelMinor  },
    { 16, "9",       { 0, 4, 7, 10, 14 }, 4, 7, 10, 14, VX::kMixo      },
    { 17, "m9",      { 0, 3, 7, 10, 14 }, 3, 7, 10, 14, VX::kDorian    },
    { 18, "5",       { 0, 7 },            7, 7, 12, 14, VX::kMajor     },
};
} // namespace

TEST(ChordTables, EveryTypeMatchesTheChordTypeTable)
{
    // This is an ASSERT rather than an EXPECT, so a size mismatch stops the test before the loop
    // indexes the library tables by row.type.
    ASSERT_EQ(std::size(kTypeTable), static_cast<size_t>(VX::kChordTypes));
    for (const TypeRow& row : kTypeTable)
    {
        SCOPED_TRACE("type " + std::to_string(row.type));
        EXPECT_STREQ(VX::kNames[row.type], row.suffix);
        // The interval lists compare as whole vectors, so order and length both have to match.
        EXPECT_EQ(VX::kIntervals[row.type], row.intervals);
        EXPECT_EQ(VX::chordThird(row.type), row.third);
        EXPECT_EQ(VX::chordFifth(row.type), row.fifth);
        EXPECT_EQ(VX::chordSeventh(row.type), row.seventh);
        EXPECT_EQ(VX::chordNinth(row.type), row.ninth);
        EXPECT_EQ(VX::chordScale(row.type), row.scale);
    }
}

TEST(ChordTables, ScalesHoldTheirSevenSteps)
{
    struct Case { const char* name; const int* scale; std::vector<int> steps; };
    const Case cases[] = {
        { "major",         VX::kMajor,     { 0, 2, 4, 5, 7, 9, 11 } },
        { "mixolydian",    VX::kMixo,      { 0, 2, 4, 5, 7, 9, 10 } },
        { "dorian",        VX::kDorian,    { 0, 2, 3, 5, 7, 9, 10 } },
        { "aeolian",       VX::kAeolian,   { 0, 2, 3, 5, 7, 8, 10 } },
        { "melodic minor", VX::kMelMinor,  { 0, 2, 3, 5, 7, 9, 11 } },
        { "locrian",       VX::kLocrian,   { 0, 1, 3, 5, 6, 8, 10 } },
        { "diminished",    VX::kDimScale,  { 0, 2, 3, 5, 6, 8, 9 } },
        { "augmented",     VX::kAugScale,  { 0, 2, 4, 6, 8, 9, 11 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each scale starts on 0 and rises within one octave, e.g. Locrian's second step is 1.
        EXPECT_EQ(steps(c.scale), c.steps);
    }
}

TEST(ChordTables, NoteNamesUseTheDisplaySpelling)
{
    // The spelling mixes accidentals: C# and F# are sharps, while Eb, Ab and Bb are flats.
    const char* expected[12] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
    for (int pc = 0; pc < 12; ++pc)
    {
        SCOPED_TRACE("pitch class " + std::to_string(pc));
        EXPECT_STREQ(VX::kNotes[pc], expected[pc]);
    }
}

TEST(ChordTables, ChordNamesAreNoteNamePlusSuffix)
{
    struct Case { int root, type; const char* name; };
    const Case cases[] = {
        { 0, 0, "C" }, { 0, 18, "C5" }, { 9, 1, "Am" }, { 10, 15, "Bbm(maj7)" }, { 6, 5, "F#m7b5" }, { 3, 14, "Ebadd9" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The display name is built here by plain concatenation, e.g. root 10 and type 15 give
        // "Bb" + "m(maj7)".
        EXPECT_EQ(std::string(VX::kNotes[c.root]) + VX::kNames[c.type], c.name);
    }
}

TEST(ChordTables, TypesOutsideTheTableAreClamped)
{
    struct Case { int type, clampedTo; };
    // Types below 0 clamp to 0 and types above 18 clamp to 18, however far out they lie.
    const Case cases[] = { { -1, 0 }, { -1000, 0 }, { 19, 18 }, { 1000, 18 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("type " + std::to_string(c.type));
        EXPECT_EQ(VX::clampChordType(c.type), c.clampedTo);
        EXPECT_EQ(VX::chordThird(c.type), VX::chordThird(c.clampedTo));
        EXPECT_EQ(VX::chordFifth(c.type), VX::chordFifth(c.clampedTo));
        EXPECT_EQ(VX::chordSeventh(c.type), VX::chordSeventh(c.clampedTo));
        EXPECT_EQ(VX::chordNinth(c.type), VX::chordNinth(c.clampedTo));
        // Address equality shows that chordIntervals returns a reference into kIntervals, not a
        // copy.
        EXPECT_EQ(&VX::chordIntervals(c.type), &VX::kIntervals[c.clampedTo]);
        // Only types 1..17 have a scale of their own.
        EXPECT_EQ(VX::chordScale(c.type), VX::kMajor);
    }
}

TEST(ChordTables, NinthChordsListFourteenNotTwo)
{
    // Types 14, 16 and 17 (add9, 9 and m9) must end on 14, the ninth an octave up, and never hold
    // 2, the sus2 interval.
    for (int type : { 14, 16, 17 })
    {
        SCOPED_TRACE("type " + std::to_string(type));
        const std::vector<int>& iv = VX::kIntervals[type];
        EXPECT_EQ(iv.back(), 14);
        for (int i : iv)
            EXPECT_NE(i, 2);
    }
}

TEST(Chord, DefaultIsNoChord)
{
    const VX::Chord none;
    EXPECT_EQ(none.root, -1);
    EXPECT_EQ(none.type, 0);
    EXPECT_EQ(none.bass, -1);
    // Root -1 with bass -1 is the "no chord" value; its type is still 0.
    EXPECT_EQ(none, (VX::Chord{ -1, 0, -1 }));
}

TEST(Chord, EqualOnlyWhenAllThreeFieldsAre)
{
    // A C7 with its bass on the root; each case below changes one field, and bass -1 counts as
    // different from bass 0.
    const VX::Chord c7{ 0, 2, 0 };
    struct Case { const char* what; VX::Chord other; bool equal; };
    const Case cases[] = {
        { "same",            { 0, 2, 0 },  true },
        { "other root",      { 1, 2, 0 },  false },
        { "other type",      { 0, 3, 0 },  false },
        { "slash bass",      { 0, 2, 4 },  false },
        { "bass -1 vs root", { 0, 2, -1 }, false },
        { "no chord",        { -1, 0, -1 }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c7 == c.other, c.equal);
        // This also checks that != is the exact negation of ==.
        EXPECT_EQ(c7 != c.other, !c.equal);
    }
}

TEST(MusicTypes, EnumerationsAre32BitWithTheirCodes)
{
    // Chord is three 32-bit fields, so root, type and bass fit in 12 bytes.
    static_assert(sizeof(VX::Chord) == 12, "three 32-bit fields");
    static_assert(sizeof(VX::Part) == 4 && sizeof(VX::Voicing) == 4, "32-bit");
    static_assert(sizeof(VX::ChordMode) == 4 && sizeof(VX::Action) == 4, "32-bit");

    struct Case { const char* name; int value, code; };
    // Brace-initialising the int value from VX::Part::Bass and the others needs an implicit
    // conversion, which only unscoped enumerations allow.
    const Case cases[] = {
        { "Bass", VX::Part::Bass, 0 },           { "Chords", VX::Part::Chords, 1 },
        { "Solo", VX::Part::Solo, 2 },
        { "Full", VX::Voicing::Full, 0 },        { "Top3", VX::Voicing::Top3, 1 },
        { "Shell", VX::Voicing::Shell, 2 },      { "Power", VX::Voicing::Power, 3 },
        { "Off", VX::ChordMode::Off, 0 },        { "Easy", VX::ChordMode::Easy, 1 },
        { "Fingered", VX::ChordMode::Fingered, 2 }, { "FingeredOnBass", VX::ChordMode::FingeredOnBass, 3 },
        { "StartStop", VX::Action::StartStop, 0 },   { "SyncStart", VX::Action::SyncStart, 1 },
        { "IntroEnding", VX::Action::IntroEnding, 2 }, { "Variation", VX::Action::Variation, 3 },
        { "Fill", VX::Action::Fill, 4 },             { "Break", VX::Action::Break, 5 },
        { "Reset", VX::Action::Reset, 6 },           { "LooperRec", VX::Action::LooperRec, 7 },
        { "LooperPlay", VX::Action::LooperPlay, 8 }, { "LooperClear", VX::Action::LooperClear, 9 },
        { "DrumPad", VX::Action::DrumPad, 10 },      { "Demo", VX::Action::Demo, 11 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, c.code);
    }
}
