/*
 * Checks parseDrums, which reads drum text into one step line per instrument lane plus a bar
 * count, and then the factory rhythm table built from such lanes. The text is segments split by
 * '|', and each segment is a case-sensitive instrument letter, a colon and step characters. A
 * later segment for the same letter replaces the earlier line, space characters are removed from
 * the steps, and segments that break the letter-colon form are skipped. As the cases show, the bar
 * count comes from the longest step run seen, in whole bars rounded down, even when that line is
 * later replaced. The factory tests cover rhythm headers, one-bar sections, fills shared between
 * rhythms, metre-dependent bass and chord lines, and the fixed break and ending bars.
 */
#include "content/DrumNotation.h"
#include "content/Rhythms.h"
#include "content/Tones.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace
{
using VX::DrumSection;
using VX::parseDrums;

// These lane indices follow the kDrumInstruments order that the first test checks letter by
// letter.
constexpr int kKick = 0;
constexpr int kSnare = 1;
constexpr int kClosedHat = 4;
constexpr int kHiTom = 9;
constexpr int kCrash = 10;

int barsOf(const char* text, int stepsPerBar) { return parseDrums(text, stepsPerBar).bars; }

// Factory drum lines are built from just these four characters, and an empty string also passes.
bool onlyDrumSteps(const std::string& line) { return line.find_first_not_of("Xxg.") == std::string::npos; }
} // namespace

TEST(DrumNotation, InstrumentLettersAndLabels)
{
    struct Case { int index; char letter; const char* name; };
    const Case cases[] = {
        {  0, 'K', "KICK"    }, {  1, 'S', "SNARE"   }, {  2, 'R', "RIM"     }, {  3, 'C', "CLAP"    },
        {  4, 'h', "C.HAT"   }, {  5, 'p', "P.HAT"   }, {  6, 'o', "O.HAT"   }, {  7, 'L', "LO TOM"  },
        {  8, 'M', "MID TOM" }, {  9, 'H', "HI TOM"  }, { 10, 'Y', "CRASH"   }, { 11, 'D', "RIDE"    },
        { 12, 'B', "COWBELL" }, { 13, 'V', "CLAVE"   }, { 14, 'Z', "SHAKER"  }, { 15, 'G', "CONGA"   },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VX::kDrumInstruments[static_cast<std::size_t>(c.index)].letter, c.letter);
        EXPECT_STREQ(VX::kDrumInstruments[static_cast<std::size_t>(c.index)].name, c.name);
        // drumIndex reverses the letter column and is case sensitive, so 'h' and 'H' name
        // different lanes.
        EXPECT_EQ(VX::drumIndex(c.letter), c.index);

        // Each letter's segment lands in its own lane and nowhere else.
        const std::string text = std::string(1, c.letter) + ":x..x";
        // Four steps are less than a bar, so only the lane contents matter here and not the bar
        // count.
        const DrumSection s = parseDrums(text.c_str(), 16);
        for (int i = 0; i < VX::kDrumCount; ++i)
            EXPECT_EQ(s.lines[static_cast<std::size_t>(i)], i == c.index ? "x..x" : "") << "lane " << i;
    }
    // 'X' is a step character, not an instrument letter, so it has no lane.
    EXPECT_EQ(VX::drumIndex('k'), -1);
    EXPECT_EQ(VX::drumIndex('X'), -1);
}

TEST(DrumNotation, BarCounting)
{
    struct Case { const char* what; const char* text; int stepsPerBar; int bars; };
    // Bars are whole bars of steps after spaces are removed, rounded down. For example, 32 steps
    // at 12 gives 2, and 12 steps at 16 gives 0.
    const Case cases[] = {
        { "one bar of 16",                  "K:x... .... x... ....",                                16, 1 },
        { "32 steps at 16",                 "S:x... .... x... .... x... .... x... ....",            16, 2 },
        { "32 steps at 12 rounds down",     "S:x... .... x... .... x... .... x... ....",            12, 2 },
        { "one bar of 12",                  "K:x... .... ....",                                     12, 1 },
        { "12 steps at 16 is no whole bar", "K:x... .... ....",                                     16, 0 },
        { "20 steps among one-bar lines",   "K:x... .... x... .... x...|S:.... x... .... x...",     16, 1 },
        { "every line shorter than a bar",  "K:x... ....|S:.... x...|h:x.x. x.x. x.x.",             16, 0 },
        { "replaced line keeps its bars",   "K:x... .... x... .... x... .... x... ....|K:x...",     16, 2 },
        { "no usable segment",              "hello|world",                                          16, 0 },
        { "empty text",                     "",                                                     16, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(barsOf(c.text, c.stepsPerBar), c.bars);
    }
}

TEST(DrumNotation, LaterSegmentReplacesLineButFirstStillCounts)
{
    // The first kick segment has 16 steps and sets bars to 1, even though the third segment
    // replaces its line with four steps.
    const DrumSection s = parseDrums("K:x... .... x... ....|S:.... x...|K:x.x.", 16);
    EXPECT_EQ(s.lines[kKick], "x.x.");
    EXPECT_EQ(s.lines[kSnare], "....x...");
    EXPECT_EQ(s.bars, 1);
}

TEST(DrumNotation, MalformedSegmentsAreSkipped)
{
    struct Case { const char* what; const char* segment; };
    const Case cases[] = {
        { "space before the letter", " K:x..." },
        { "lower-case k",            "k:x..." },
        { "letter and colon only",   "K:" },
        { "no colon",                "Kx... ...." },
        { "colon in third place",    "KK:x..." },
        { "unknown letter",          "Q:x..." },
        { "empty",                   "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A valid snare segment on either side proves the skipped one disturbs nothing around it.
        const std::string text = std::string("S:x...|") + c.segment + "|S:.x..";
        const DrumSection s = parseDrums(text.c_str(), 16);
        // The later snare segment wins, and both snare segments are four steps, so bars stays 0
        // whatever the middle segment was.
        EXPECT_EQ(s.lines[kKick], "");
        EXPECT_EQ(s.lines[kSnare], ".x..");
        EXPECT_EQ(s.bars, 0);
    }
}

TEST(DrumNotation, SpaceOnlySegmentIsAcceptedAndEmptiesTheLine)
{
    // 'K: ' is a letter, a colon and one space, so it is accepted and strips to an empty line,
    // while the bar count from the first segment remains.
    const DrumSection s = parseDrums("K:x... .... x... ....|K: ", 16);
    EXPECT_EQ(s.lines[kKick], "");
    EXPECT_EQ(s.bars, 1);
}

TEST(DrumNotation, OnlyTheSpaceCharacterIsRemoved)
{
    // Tabs and unknown characters stay in the line (they rest when played); segments are not trimmed.
    const DrumSection s = parseDrums("S:x.\tx  ab?|h:x.x.\t", 16);
    // The two spaces between x and ab are removed while the tab stays as a step, and the trailing
    // tab of the hat segment is kept too.
    EXPECT_EQ(s.lines[kSnare], "x.\txab?");
    EXPECT_EQ(s.lines[kClosedHat], "x.x.\t");
}

TEST(DrumNotation, CaseOfHAddressesDifferentDrums)
{
    const DrumSection s = parseDrums("h:x...|H:.x..", 16);
    EXPECT_EQ(s.lines[kClosedHat], "x...");
    EXPECT_EQ(s.lines[kHiTom], ".x..");
}

TEST(DrumNotation, ToleratesNoTextAndNoSteps)
{
    // A null text gives a section with no bars.
    EXPECT_EQ(parseDrums(nullptr, 16).bars, 0);
    // With zero steps per bar the bar count stays 0, yet the lane is still filled with the
    // space-free steps.
    const DrumSection s = parseDrums("K:x... .... x... ....", 0);
    EXPECT_EQ(s.bars, 0);
    EXPECT_EQ(s.lines[kKick], "x.......x.......");
}

TEST(FactoryRhythms, HeaderAndOwnPatternTones)
{
    struct Case
    {
        // Each row gives, in table order, the header fields, then the tones of the rhythm's own
        // bass and chords and the chord voicing.
        const char* name; char style; int steps; float swing; int unit; int tempo; int kit;
        const char* bassTone; const char* chordTone; VX::Voicing chordVoicing;
    };
    const Case cases[] = {
        { "8 Beat",       'i', 16, 0.5f,  8,  112, 0, "Pick Bass",   "Cheap Piano",    VX::Voicing::Full  },
        { "16 Beat",      'i', 16, 0.54f, 16, 98,  1, "Synth Bass",  "E.Piano",        VX::Voicing::Top3  },
        { "Rock'n' Roll", 'i', 16, 0.64f, 8,  168, 0, "Pick Bass",   "Cheap Piano",    VX::Voicing::Full  },
        { "Swing",        'r', 16, 0.67f, 8,  136, 5, "Rubber Bass", "Organ Comp",     VX::Voicing::Shell },
        { "Shuffle",      'r', 16, 0.67f, 8,  116, 3, "Pick Bass",   "Organ Comp",     VX::Voicing::Full  },
        { "Bossa",        'b', 16, 0.5f,  8,  132, 1, "Rubber Bass", "Strum Guitar",   VX::Voicing::Top3  },
        { "Samba",        'b', 16, 0.5f,  8,  100, 1, "Rubber Bass", "Strum Guitar",   VX::Voicing::Top3  },
        { "Latin Pop",    'b', 16, 0.5f,  8,  104, 2, "Synth Bass",  "Strum Guitar",   VX::Voicing::Top3  },
        { "Ballad",       'i', 16, 0.55f, 16, 70,  5, "Pick Bass",   "E.Piano",        VX::Voicing::Full  },
        { "Funk",         'i', 16, 0.53f, 16, 100, 1, "Synth Bass",  "Funk Clav",      VX::Voicing::Top3  },
        { "Disco",        'i', 16, 0.5f,  8,  120, 2, "Synth Bass",  "Disco Strings",  VX::Voicing::Full  },
        { "Country",      'r', 16, 0.58f, 8,  112, 3, "Pick Bass",   "Strum Guitar",   VX::Voicing::Top3  },
        { "Polka",        'r', 16, 0.5f,  8,  120, 0, "Rubber Bass", "Accordion Comp", VX::Voicing::Full  },
        { "Reggae",       'b', 16, 0.56f, 16, 76,  3, "Rubber Bass", "Organ Comp",     VX::Voicing::Top3  },
        { "Waltz",        'b', 12, 0.5f,  8,  150, 5, "Rubber Bass", "Cheap Piano",    VX::Voicing::Full  },
        { "March",        'b', 16, 0.5f,  8,  116, 0, "Rubber Bass", "Brass Stabs",    VX::Voicing::Full  },
    };
    const auto& rhythms = VX::factoryRhythms();
    // This stops the test before the loop if the table and the cases differ in length, so cases[i]
    // is never read past its end.
    ASSERT_EQ(rhythms.size(), std::size(cases));
    for (std::size_t i = 0; i < rhythms.size(); ++i)
    {
        const Case& c = cases[i];
        const VX::Rhythm& r = rhythms[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.style, c.style);
        EXPECT_EQ(r.stepsPerBar, c.steps);
        // Swing is compared with EXPECT_EQ, so each value must be exactly the float nearest its
        // literal.
        EXPECT_EQ(r.swing, c.swing);
        EXPECT_EQ(r.swingUnit, c.unit);
        EXPECT_EQ(r.tempo, c.tempo);
        EXPECT_EQ(r.kit, c.kit);
        EXPECT_EQ(r.bass.name, "");
        EXPECT_EQ(r.bass.tone, c.bassTone);
        // Every rhythm's own bass uses Full voicing, and only the chord voicing varies.
        EXPECT_EQ(r.bass.voicing, VX::Voicing::Full);
        EXPECT_EQ(r.chords.name, "");
        EXPECT_EQ(r.chords.tone, c.chordTone);
        EXPECT_EQ(r.chords.voicing, c.chordVoicing);
        // Some chord tones lie outside the accompaniment range, so look them up in the whole table.
        EXPECT_GE(VX::toneIndex(r.bass.tone), 0);
        EXPECT_GE(VX::toneIndex(r.chords.tone), 0);
    }
}

TEST(FactoryRhythms, EverySectionIsExactlyOneBarOfDrumSteps)
{
    for (const VX::Rhythm& r : VX::factoryRhythms())
    {
        SCOPED_TRACE(r.name);
        for (std::size_t s = 0; s < r.sections.size(); ++s)
        {
            SCOPED_TRACE("section " + std::to_string(s));
            // Each section is exactly one bar, so drum text longer than one bar would raise bars
            // above 1.
            EXPECT_EQ(r.sections[s].bars, 1);
            int playing = 0;
            for (const std::string& line : r.sections[s].lines)
            {
                // Empty lanes are instruments the section leaves silent, and they are not counted.
                if (line.empty())
                    continue;
                ++playing;
                EXPECT_EQ(static_cast<int>(line.size()), r.stepsPerBar) << line;
                EXPECT_TRUE(onlyDrumSteps(line)) << line;
                // A lane of only '.' would be non-empty yet silent, so at least one of X, x or g
                // must appear.
                EXPECT_NE(line.find_first_of("Xxg"), std::string::npos) << "a lane that never plays: " << line;
            }
            // Every section plays at least two instruments.
            EXPECT_GE(playing, 2);
        }
    }
}

TEST(FactoryRhythms, WaltzIsInTwelveSteps)
{
    const VX::Rhythm& waltz = VX::factoryRhythms()[14];
    EXPECT_EQ(waltz.name, "Waltz");
    EXPECT_EQ(waltz.stepsPerBar, 12);
    // Every non-empty lane of every Waltz section, fills included, is 12 steps.
    for (const DrumSection& s : waltz.sections)
        for (const std::string& line : s.lines)
            EXPECT_TRUE(line.empty() || line.size() == 12) << line;
    EXPECT_EQ(waltz.sections[VX::kFillB].lines[kSnare], "..x.xxxxXXXX");
}

TEST(FactoryRhythms, SelectedLinesReadAsWritten)
{
    struct Case { int rhythm; int section; int instrument; const char* line; };
    // As the row comments and the shared fill groups show, sections 0 to 3 are VAR 1 to 4 and
    // sections 4 and 5 are the two fills. Instruments are lane indices.
    const Case cases[] = {
        {  0, 0, kKick,       "x.......x.x....." },              // 8 Beat VAR 1
        {  0, 3, kClosedHat,  "x.xxx.xxx.xxx.xx" },              // 8 Beat VAR 4
        {  0, 4, kHiTom,      "...........xx..." },              // fill text 1 on the high tom
        {  0, 5, kSnare,      "....x..gxxgxXxXx" },              // fill text 2
        {  3, 0, 11,          "x...x.x.x...x.x." },              // Swing ride
        {  5, 3, 15,          "......x.......xx" },              // Bossa conga
        {  9, 3, 6,           ".......x.......x" },              // Funk open hat
        { 10, 3, 15,          "..x..x....x..xx." },              // Disco conga
        { 13, 4, 7,           "..............xx" },              // fill text 7 low tom
        { 15, 3, kCrash,      "....x.......x..." },              // March crash
        { 14, 4, 8,           "..........x." },                  // Waltz FILL A mid tom
    };
    const auto& rhythms = VX::factoryRhythms();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(rhythms[static_cast<std::size_t>(c.rhythm)].name + " section " + std::to_string(c.section));
        EXPECT_EQ(rhythms[static_cast<std::size_t>(c.rhythm)]
                      .sections[static_cast<std::size_t>(c.section)]
                      .lines[static_cast<std::size_t>(c.instrument)],
                  c.line);
    }
}

TEST(FactoryRhythms, SharedFillsAreIdentical)
{
    // Rhythm, section: each group plays the same fill text.
    struct Use { int rhythm; int section; };
    // Each inner list names (rhythm, section) pairs that must hold identical drum lines. A rhythm
    // may reuse one text for both fills, as rhythm 8 does with sections 4 and 5.
    const std::vector<std::vector<Use>> groups = {
        { { 0, 4 }, { 1, 4 }, { 2, 4 }, { 4, 5 }, { 8, 4 }, { 8, 5 }, { 11, 4 }, { 12, 5 } },
        { { 0, 5 }, { 1, 5 }, { 2, 5 }, { 9, 4 }, { 9, 5 } },
        { { 3, 4 }, { 3, 5 }, { 4, 4 }, { 11, 5 } },
        { { 5, 4 }, { 5, 5 }, { 6, 4 }, { 6, 5 }, { 7, 4 } },
        { { 7, 5 }, { 10, 4 }, { 10, 5 } },
        { { 12, 4 }, { 15, 4 }, { 15, 5 } },
        { { 13, 4 }, { 13, 5 } },
    };
    const auto& rhythms = VX::factoryRhythms();
    for (std::size_t g = 0; g < groups.size(); ++g)
    {
        SCOPED_TRACE("fill text " + std::to_string(g + 1));
        // The first pair in each group is the reference the others are compared to.
        const auto& first = rhythms[static_cast<std::size_t>(groups[g][0].rhythm)]
                                .sections[static_cast<std::size_t>(groups[g][0].section)];
        for (const Use& u : groups[g])
            EXPECT_EQ(rhythms[static_cast<std::size_t>(u.rhythm)].sections[static_cast<std::size_t>(u.section)].lines,
                      first.lines)
                << "rhythm " << u.rhythm;
        // Different fill texts really differ.
        if (g > 0)
        {
            // Each group is compared with the group listed just before it, using their first
            // members.
            const auto& previous = rhythms[static_cast<std::size_t>(groups[g - 1][0].rhythm)]
                                       .sections[static_cast<std::size_t>(groups[g - 1][0].section)];
            EXPECT_NE(previous.lines, first.lines);
        }
    }
}

TEST(FactoryRhythms, OwnLinesFollowTheRhythmsMetre)
{
    for (const VX::Rhythm& r : VX::factoryRhythms())
    {
        SCOPED_TRACE(r.name);
        const bool triple = r.stepsPerBar == 12;
        for (std::size_t v = 0; v < 4; ++v)
        {
            const auto& bassUsed = triple ? r.bass.lines12 : r.bass.lines16;
            const auto& bassUnused = triple ? r.bass.lines16 : r.bass.lines12;
            const auto& chordUsed = triple ? r.chords.lines12 : r.chords.lines16;
            const auto& chordUnused = triple ? r.chords.lines16 : r.chords.lines12;
            // The Waltz bass holds two 12-step bars (24 steps) while its chords hold one bar, and
            // 16-step rhythms keep one bar of 16 for both.
            EXPECT_EQ(bassUsed[v].size(), triple ? 24u : 16u) << bassUsed[v];
            EXPECT_EQ(chordUsed[v].size(), triple ? 12u : 16u) << chordUsed[v];
            EXPECT_EQ(bassUnused[v], "");
            EXPECT_EQ(chordUnused[v], "");
        }
    }
    const VX::Rhythm& waltz = VX::factoryRhythms()[14];
    EXPECT_EQ(waltz.bass.lines12[0], "R...........l...........");
    EXPECT_EQ(waltz.chords.lines12[3], "1...2.3.4.3.");
}

TEST(FixedSections, BreakAndEndingBars)
{
    // section binds the reference each function returns, so the returned object must outlive the
    // call, and the address check at the end shows it is shared.
    struct Case { const char* what; const DrumSection& section; int steps; std::string kick, snare, crash; };
    // Break bars put 'x' on the first step of kick and crash only, while ending bars put 'X' on
    // kick, snare and crash. Step counts of 7 and 0 give 16-step lines.
    const Case cases[] = {
        { "break 16",  VX::breakSection(16), 16, "x...............", "",                 "x..............." },
        { "break 12",  VX::breakSection(12), 12, "x...........",     "",                 "x..........."     },
        { "ending 16", VX::endSection(16),   16, "X...............", "X...............", "X..............." },
        { "ending 12", VX::endSection(12),   12, "X...........",     "X...........",     "X..........."     },
        { "break 7",   VX::breakSection(7),  16, "x...............", "",                 "x..............." },
        { "ending 0",  VX::endSection(0),    16, "X...............", "X...............", "X..............." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.section.bars, 1);
        for (int i = 0; i < VX::kDrumCount; ++i)
        {
            const std::string& line = c.section.lines[static_cast<std::size_t>(i)];
            // Every lane other than kick, snare and crash must be empty.
            const std::string expected = i == kKick ? c.kick : i == kSnare ? c.snare : i == kCrash ? c.crash : "";
            EXPECT_EQ(line, expected) << "lane " << i;
        }
    }
    EXPECT_EQ(&VX::breakSection(16), &VX::breakSection(3)); // one shared bar, built once
}
