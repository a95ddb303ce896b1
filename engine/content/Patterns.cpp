/*
 * Builds the bass and chord pattern banks as tables made once on first call and returned by const
 * reference, plus two helpers for lines that come from no bank. Every bank entry and every
 * rhythmPattern result goes through notes, which strips the spaces written for readability. Each
 * stored line therefore holds one character per step: four lines for 16-step bars and four for
 * 12-step bars. rhythmPattern fills only the set that matches the bar length, and fixedLine hands
 * out fixed one-bar lines chosen by index and bar length.
 */
#include "content/Patterns.h"

#include <algorithm>

namespace VX
{
namespace
{
// Patterns are written in groups of four steps for the eye; the lines keep only the steps.
std::string withoutSpaces(const char* text)
{
    std::string line;
    // Reads up to the terminating NUL, so text must not be null. "R... .... R... ...." becomes the
    // 16 characters "R.......R.......", and a space anywhere, not only between groups, is dropped.
    for (const char* c = text; *c != '\0'; ++c)
        if (*c != ' ')
            line.push_back(*c);
    return line;
}

// Strips each 16-step text and the 12-step text at the same index. An empty text stays an empty
// line, as in every "Auto" entry and in the unused half of a rhythmPattern.
NotePattern notes(const char* name, const char* tone, Voicing voicing, const std::array<const char*, 4>& lines16,
                  const std::array<const char*, 4>& lines12)
{
    NotePattern pattern;
    pattern.name = name;
    pattern.tone = tone;
    pattern.voicing = voicing;
    for (std::size_t i = 0; i < 4; ++i)
    {
        pattern.lines16[i] = withoutSpaces(lines16[i]);
        pattern.lines12[i] = withoutSpaces(lines12[i]);
    }
    return pattern;
}
} // namespace

// Entry 0, "Auto", has no tone and only empty lines. In the other entries the 12-step lines are
// written out on their own, not cut from the 16-step ones. Root's second line is "R... .... R...
// ..R." for 16 steps but "R... .... ..R." for 12. Each stripped line here comes to 16 or 12
// characters, and nothing checks that.
const std::vector<NotePattern>& bassBank()
{
    // clang-format off
    static const std::vector<NotePattern> bank {
        notes("Auto",        "",            Voicing::Full, {"", "", "", ""}, {"", "", "", ""}),
        notes("Root",        "Pick Bass",   Voicing::Full,
              {"R... .... R... ....", "R... .... R... ..R.", "R... ..R. R... ..R.", "R..R ..R. R..R ..R."},
              {"R... .... ....",      "R... .... ..R.",      "R... ..R. ....",      "R..R ..R. ..R."}),
        notes("Root 5th",    "Rubber Bass", Voicing::Full,
              {"R... .... 5... ....", "R... ..R. 5... ....", "R... ..R. 5... ..5.", "R..R ..R. 5..5 ..a."},
              {"R... .... 5...",      "R... 5... 5...",      "R... ..R. 5...",      "R... 5... a..."}),
        notes("Octave",      "Synth Bass",  Voicing::Full,
              {"R.o. R.o. R.o. R.o.", "RoRo R.o. RoRo R.o.", "RoRo RoRo RoRo RoRo", "RoRo RoRo 5o5o 7oa."},
              {"R.o. R.o. R.o.",      "RoRo R.o. R.o.",      "RoRo RoRo RoRo",      "RoRo RoRo 5oa."}),
        notes("Walking",     "Rubber Bass", Voicing::Full,
              {"R... 3... 5... a...", "R... 5... 6... a...", "R... u... u... a...", "R... 3... 5... 7..."},
              {"R... 3... 5...",      "R... 5... a...",      "R... u... u...",      "R... 3... a..."}),
        notes("Boogie",      "Pick Bass",   Voicing::Full,
              {"R.3. 5.6. o.6. 5.3.", "R.3. 5.6. o.6. 5.3.", "R.3. 5.6. 7.6. 5.3.", "R.3. 5.6. o.6. 5.a."},
              {"R.3. 5.6. o.6.",      "R.3. 5.6. 5.3.",      "R.3. 5.6. 7.6.",      "R.3. 5.6. 5.a."}),
        notes("Tumbao",      "Rubber Bass", Voicing::Full,
              {"...R ..R. ...5 ..5.", "...R ..R. ...5 ..R.", "R..R ..R. ...5 ..5.", "...R ..R. ...5 ..a."},
              {"...R ..R. ..5.",      "...R ..R. ..R.",      "R..R ..R. ..5.",      "...R ..R. ..a."}),
        notes("Synth Pulse", "Synth Bass",  Voicing::Full,
              {"R.RR R.RR R.RR R.RR", "RRRR RRRR RRRR RRRR", "R.RR R.RR o.oo o.oo", "RRoR RRoR RRoR 5o7o"},
              {"R.RR R.RR R.RR",      "RRRR RRRR RRRR",      "R.RR R.RR o.oo",      "RRoR RRoR 5o7o"}),
    };
    // clang-format on
    return bank;
}

// Laid out like the bass bank, with "Auto" at index 0. The Pad lines follow a hit with "-", the
// same character as the held closing lines in fixedLine.
const std::vector<NotePattern>& chordBank()
{
    // clang-format off
    static const std::vector<NotePattern> bank {
        notes("Auto",     "",             Voicing::Full, {"", "", "", ""}, {"", "", "", ""}),
        notes("Stabs",    "Cheap Piano",  Voicing::Full,
              {".... x... .... x...", "x... x... x... x...", "x.x. x.x. x.x. x.x.", "x..x ..x. x..x ..x."},
              {".... x... x...",      "x... x... x...",      "x.x. x.x. x.x.",      "x..x ..x. x..."}),
        notes("Off-beat", "Organ Comp",   Voicing::Top3,
              {"..x. ..x. ..x. ..x.", "..x. ..x. ..x. ..xx", "..xx ..x. ..xx ..x.", ".xx. .xx. .xx. .xx."},
              {"..x. ..x. ..x.",      "..x. ..x. ..xx",      "..xx ..x. ..x.",      ".xx. .xx. .xx."}),
        notes("Strum",    "Strum Guitar", Voicing::Full,
              {"s... .... s... ....", "s... s.s. ..s. s...", "s.s. .s.s s.s. .s.s", "s.ss .s.s s.ss .s.s"},
              {"s... s... s...",      "s... s.s. s.s.",      "s.s. .s.s s.s.",      "s.ss .s.s s.s."}),
        notes("Pad",      "Pad Strings",  Voicing::Full,
              {"x--- ---- ---- ----", "x--- ---- x--- ----", "x--- ---- ---- --x-", "x--- --x- ---- x---"},
              {"x--- ---- ----",      "x--- ---- x---",      "x--- ---- --x-",      "x--- --x- x---"}),
        notes("Arpeggio", "Arp Bell",     Voicing::Full,
              {"1.2. 3.4. 1.2. 3.4.", "1234 3212 1234 3212", "1.3. 2.4. 3.2. 4.3.", "4321 2341 4321 2343"},
              {"1.2. 3.4. 3.2.",      "1234 3212 3432",      "1.3. 2.4. 3.2.",      "4321 2341 2343"}),
        notes("Montuno",  "Cheap Piano",  Voicing::Top3,
              {"1.3. .2.3 .1.3 .2.3", "1.3. .2.3 .1.3 .x.x", "x.3. .2.3 .x.3 .2.3", "x.3. .x.3 .x.3 .x.x"},
              {"1.3. .2.3 .1.3",      "1.3. .2.3 .x.x",      "x.3. .2.3 .x.3",      "x.3. .x.3 .x.x"}),
        notes("Skank",    "Organ Comp",   Voicing::Top3,
              {".... x... .... x...", "..x. ..x. ..x. ..x.", ".... xx.. .... xx..", "..xx ..xx ..xx ..xx"},
              {".... x... x...",      "..x. ..x. ..x.",      ".... xx.. xx..",      "..xx ..xx ..xx"}),
    };
    // clang-format on
    return bank;
}

// The result has an empty name. Any bar length other than 12, whether 16 or an unexpected value,
// puts the lines in lines16.
NotePattern rhythmPattern(const char* tone, Voicing voicing, const std::array<const char*, 4>& lines,
                          int stepsPerBar)
{
    const std::array<const char*, 4> none { "", "", "", "" };
    // With stepsPerBar 12, lines such as "x... x... x..." become lines12 and all four lines16 stay
    // empty; with 16 the roles swap.
    return stepsPerBar == 12 ? notes("", tone, voicing, none, lines) : notes("", tone, voicing, lines, none);
}

// The index is clamped, so -1 gives the break bass line and 7 the closing chords. Any bar length
// but 12 gets the 16-step lines. The returned reference points into a static array and stays valid
// for the whole program.
const std::string& fixedLine(int index, int stepsPerBar)
{
    // Break bass, break chords, closing bass, closing chords: one note on the downbeat, the closing one held.
    static const std::array<std::string, 4> lines16 { "R...............", "X...............", "R---------------", "X---------------" };
    static const std::array<std::string, 4> lines12 { "R...........",     "X...........",     "R-----------",     "X-----------"     };
    const auto& lines = stepsPerBar == 12 ? lines12 : lines16;
    return lines[static_cast<std::size_t>(std::clamp(index, 0, 3))];
}
} // namespace VX
