/*
 * Checks the fixed bass and chord pattern banks and the bass and chord lines that factory rhythms
 * carry. Each VX::NotePattern holds a name, a tone name, a voicing and four variation lines per
 * metre: lines16 for 16-step bars and lines12 for 12-step bars. Entry 0 of each bank is an empty
 * "Auto" placeholder, so the seven named patterns sit at indices 1 to 7. The last tests cover
 * rhythmPattern, which builds a pattern for one metre from spaced text, and fixedLine, which
 * returns one-bar break and closing lines.
 */
#include "content/Patterns.h"
#include "content/Rhythms.h"
#include "content/Tones.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace
{
// Every symbol the bass and chord notations give a meaning, plus "." for an empty cell.
constexpr const char* kBassSymbols = "RB35679olaud-.";
constexpr const char* kChordSymbols = "xXsh12345-.";

// An empty line passes because find_first_not_of finds nothing in it, so callers that need content
// or a length check those separately.
bool onlyOf(const std::string& line, const char* symbols)
{
    return line.find_first_not_of(symbols) == std::string::npos;
}
} // namespace

TEST(PatternBanks, EntryZeroIsAutoAndEmpty)
{
    // Pointers let one initializer list visit both banks, which are taken by address and not
    // copied.
    for (const auto* bank : { &VX::bassBank(), &VX::chordBank() })
    {
        // Eight entries are the Auto placeholder plus the seven named patterns checked below, and
        // the ASSERT stops the test before front() could read a short bank.
        ASSERT_EQ(bank->size(), 8u);
        const VX::NotePattern& autoEntry = bank->front();
        EXPECT_EQ(autoEntry.name, "Auto");
        // Auto is empty apart from its name and its Full voicing.
        EXPECT_EQ(autoEntry.tone, "");
        EXPECT_EQ(autoEntry.voicing, VX::Voicing::Full);
        for (std::size_t v = 0; v < 4; ++v)
        {
            EXPECT_EQ(autoEntry.lines16[v], "");
            EXPECT_EQ(autoEntry.lines12[v], "");
        }
    }
}

TEST(PatternBanks, NamesTonesAndVoicings)
{
    struct Case { const char* name; const char* tone; VX::Voicing voicing; };
    const Case bass[] = {
        { "Root",        "Pick Bass",    VX::Voicing::Full },
        { "Root 5th",    "Rubber Bass",  VX::Voicing::Full },
        { "Octave",      "Synth Bass",   VX::Voicing::Full },
        { "Walking",     "Rubber Bass",  VX::Voicing::Full },
        { "Boogie",      "Pick Bass",    VX::Voicing::Full },
        { "Tumbao",      "Rubber Bass",  VX::Voicing::Full },
        { "Synth Pulse", "Synth Bass",   VX::Voicing::Full },
    };
    const Case chords[] = {
        { "Stabs",       "Cheap Piano",  VX::Voicing::Full },
        { "Off-beat",    "Organ Comp",   VX::Voicing::Top3 },
        { "Strum",       "Strum Guitar", VX::Voicing::Full },
        { "Pad",         "Pad Strings",  VX::Voicing::Full },
        { "Arpeggio",    "Arp Bell",     VX::Voicing::Full },
        { "Montuno",     "Cheap Piano",  VX::Voicing::Top3 },
        { "Skank",       "Organ Comp",   VX::Voicing::Top3 },
    };
    // Index i + 1 skips Auto, so case i pairs with the bass and chord entries at the same bank
    // position.
    for (std::size_t i = 0; i < 7; ++i)
    {
        const VX::NotePattern& b = VX::bassBank()[i + 1];
        const VX::NotePattern& c = VX::chordBank()[i + 1];
        SCOPED_TRACE(std::string(bass[i].name) + " / " + chords[i].name);
        EXPECT_EQ(b.name, bass[i].name);
        EXPECT_EQ(b.tone, bass[i].tone);
        EXPECT_EQ(b.voicing, bass[i].voicing);
        EXPECT_EQ(c.name, chords[i].name);
        EXPECT_EQ(c.tone, chords[i].tone);
        EXPECT_EQ(c.voicing, chords[i].voicing);
        // toneIndex gives -1 for a name it lacks, so each bank tone must name an existing factory
        // tone.
        EXPECT_GE(VX::toneIndex(b.tone), 0);
        EXPECT_GE(VX::toneIndex(c.tone), 0);
    }
}

TEST(PatternBanks, EveryEntryHasOneFullBarInBothMetres)
{
    // Any bank pattern must play with "Waltz" too, so the 12-step lines are all there.
    struct Bank { const char* what; const std::vector<VX::NotePattern>& patterns; const char* symbols; };
    const Bank banks[] = { { "bass", VX::bassBank(), kBassSymbols }, { "chords", VX::chordBank(), kChordSymbols } };
    // Entries start at 1 because Auto's lines are empty and would fail the length checks.
    for (const Bank& bank : banks)
        for (std::size_t p = 1; p < bank.patterns.size(); ++p)
        {
            const VX::NotePattern& pattern = bank.patterns[p];
            SCOPED_TRACE(std::string(bank.what) + " " + pattern.name);
            for (std::size_t v = 0; v < 4; ++v)
            {
                EXPECT_EQ(pattern.lines16[v].size(), 16u) << pattern.lines16[v];
                EXPECT_EQ(pattern.lines12[v].size(), 12u) << pattern.lines12[v];
                EXPECT_TRUE(onlyOf(pattern.lines16[v], bank.symbols)) << pattern.lines16[v];
                EXPECT_TRUE(onlyOf(pattern.lines12[v], bank.symbols)) << pattern.lines12[v];
            }
        }
}

TEST(PatternBanks, LinesAreStoredWithoutSpaces)
{
    // twelve selects lines12 over lines16, and variation 0 to 3 is the VAR number minus one, as
    // the row comments show.
    struct Case { const VX::NotePattern& pattern; bool twelve; std::size_t variation; const char* line; };
    const Case cases[] = {
        { VX::bassBank()[1],  false, 0, "R.......R......." },  // Root VAR 1
        { VX::bassBank()[3],  false, 3, "RoRoRoRo5o5o7oa." },  // Octave VAR 4
        { VX::bassBank()[7],  true,  3, "RRoRRRoR5o7o"     },  // Synth Pulse, 12 steps
        { VX::chordBank()[4], false, 2, "x-------------x-" },  // Pad VAR 3
        { VX::chordBank()[5], true,  1, "123432123432"     },  // Arpeggio, 12 steps
        { VX::chordBank()[6], false, 1, "1.3..2.3.1.3.x.x" },  // Montuno VAR 2
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pattern.name);
        EXPECT_EQ((c.twelve ? c.pattern.lines12 : c.pattern.lines16)[c.variation], c.line);
    }
}

TEST(RhythmPatterns, OwnLinesUseOnlyTheirSymbols)
{
    // factoryRhythmLines is a second table kept parallel to factoryRhythms, with one row per
    // rhythm.
    const auto& rhythms = VX::factoryRhythms();
    const auto& rows = VX::factoryRhythmLines();
    ASSERT_EQ(rows.size(), rhythms.size());
    for (std::size_t i = 0; i < rhythms.size(); ++i)
    {
        const VX::Rhythm& r = rhythms[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.name, rows[i].rhythm); // the two tables stay in the same order
        // Only the lines for the rhythm's own metre are checked, because the other metre's lines
        // are left empty.
        const auto& bass = r.stepsPerBar == 12 ? r.bass.lines12 : r.bass.lines16;
        const auto& chords = r.stepsPerBar == 12 ? r.chords.lines12 : r.chords.lines16;
        for (std::size_t v = 0; v < 4; ++v)
        {
            EXPECT_FALSE(bass[v].empty());
            EXPECT_FALSE(chords[v].empty());
            EXPECT_TRUE(onlyOf(bass[v], kBassSymbols)) << bass[v];
            EXPECT_TRUE(onlyOf(chords[v], kChordSymbols)) << chords[v];
            // This is a remainder test and not an equality test because a bass line may cover
            // several bars. The Waltz bass is 24 steps, and 24 % 12 = 0.
            EXPECT_EQ(bass[v].size() % static_cast<std::size_t>(r.stepsPerBar), 0u) << bass[v];
        }
    }
}

TEST(RhythmPatterns, WaltzBassSpansTwoBars)
{
    // Index 14 is fixed by the table order, and the ASSERT on the name stops the test if the table
    // is reordered.
    const VX::Rhythm& waltz = VX::factoryRhythms()[14];
    ASSERT_EQ(waltz.name, "Waltz");
    const char* expected[4] = {
        "R...........l...........",
        "R...........5...........",
        "R.......5...l.......5...",
        "R.......u...l.......a...",
    };
    for (std::size_t v = 0; v < 4; ++v)
    {
        EXPECT_EQ(waltz.bass.lines12[v], expected[v]);
        // A 12-step rhythm leaves its 16-step lines empty, and its chords stay one 12-step bar
        // while its bass spans two.
        EXPECT_EQ(waltz.bass.lines16[v], "");
        EXPECT_EQ(waltz.chords.lines12[v].size(), 12u);
        EXPECT_EQ(waltz.chords.lines16[v], "");
    }
}

TEST(RhythmPatterns, PlacesLinesByMetre)
{
    // The lines have spaces and unequal lengths. rhythmPattern drops the spaces and neither pads
    // nor trims, so "R... ...." (9 characters) becomes "R......." (8), and "x" stays one step.
    const std::array<const char*, 4> lines { "R... ....", "x", "", "5 5" };
    const VX::NotePattern four = VX::rhythmPattern("Pick Bass", VX::Voicing::Shell, lines, 16);
    const VX::NotePattern three = VX::rhythmPattern("Pick Bass", VX::Voicing::Shell, lines, 12);
    EXPECT_EQ(four.name, "");
    EXPECT_EQ(four.tone, "Pick Bass");
    EXPECT_EQ(four.voicing, VX::Voicing::Shell);
    const std::array<std::string, 4> stripped { "R.......", "x", "", "55" };
    // The steps argument only chooses which array receives the lines, so the other array stays all
    // empty, and the name is left blank.
    const std::array<std::string, 4> none {};
    EXPECT_EQ(four.lines16, stripped);
    EXPECT_EQ(four.lines12, none);
    EXPECT_EQ(three.lines12, stripped);
    EXPECT_EQ(three.lines16, none);
}

TEST(FixedLines, BreakAndClosingBarLines)
{
    // In fixedLine(index, steps), even indices give bass lines and odd ones give chord lines.
    // Indices 0 and 1 follow the first character with '.', and indices 2 and 3 follow it with '-'.
    struct Case { int index; int steps; const char* line; };
    const Case cases[] = {
        { 0, 16, "R..............." }, { 1, 16, "X..............." },
        { 2, 16, "R---------------" }, { 3, 16, "X---------------" },
        { 0, 12, "R..........."     }, { 1, 12, "X..........."     },
        { 2, 12, "R-----------"     }, { 3, 12, "X-----------"     },
        { 2, 5,  "R---------------" },
    };
    // A step count of 5 falls back to a 16-step line, as the last case shows.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.index) + " at " + std::to_string(c.steps));
        EXPECT_EQ(VX::fixedLine(c.index, c.steps), c.line);
        // This also checks the expected strings themselves, so the table cannot demand a character
        // outside the bass or chord notation.
        EXPECT_TRUE(onlyOf(c.line, c.index % 2 == 0 ? kBassSymbols : kChordSymbols));
    }
}
