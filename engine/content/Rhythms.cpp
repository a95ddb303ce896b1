/*
 * Holds the sixteen factory rhythms as a constant table of text and turns them, on first request,
 * into parsed Rhythm values. Each row's drum texts go through parseDrums with that row's steps per
 * bar to fill six sections. Its tones and chord voicing are joined through rhythmPattern with the
 * bass and chord lines that factoryRhythmLines holds at the same index. The rhythm list and the
 * break and closing bars live in function-local statics, so each is built once and then only read.
 * The references handed out stay valid for the whole run of the program.
 */
#include "content/Rhythms.h"

#include <iterator>
#include <utility>

namespace VX
{
namespace
{
// The drum texts that several rhythms share as fills.
constexpr const char* kFill1 = "K:x... .... x... ....|S:.... x... xxx. ....|H:.... .... ...x x...|M:.... .... .... .xx.|L:.... .... .... ...x";
constexpr const char* kFill2 = "K:x... .... .... ....|S:.... x..g xxgx XxXx|h:x.x. x.x. .... ....";
constexpr const char* kFill3 = "K:x... .... .... ....|D:x... x... .... ....|S:..x. x.x. ..x. ....|M:.... .... .... x...|L:.... .... .... ..x.";
constexpr const char* kFill4 = "K:x... .... x... ....|B:x... x... .... ....|H:.... ..x. x.x. ....|M:.... .... .x.x x...|L:.... .... .... .x.x";
constexpr const char* kFill5 = "K:x... x... x... x...|C:.... x... .... x...|o:..x. ..x. .... ....|S:.... .... xxxx XXXX";
constexpr const char* kFill6 = "K:x... .... x... ....|S:xxxx xxxx xxxx X...";
// Every shared fill is written with four groups of four characters per lane, the 16-step layout;
// Waltz, the one 12-step row, writes both of its fills inline instead of naming one of these.
constexpr const char* kFill7 = "K:.... .... x... ....|R:.... .... x... ....|H:.... .... ..x. x...|M:.... .... .... .x..|L:.... .... .... ..xx";

// One factory rhythm as written: header, the tones and chord voicing of its own patterns, its drum texts.
struct RhythmRow
{
    const char* name;
    char style;
    // Also the step count handed to parseDrums and rhythmPattern, so every drum text and own line
    // of the row must be written for it: Waltz gives 12 and writes each lane as three groups of
    // four.
    int stepsPerBar;
    // Example: Shuffle's 0.67 with swingUnit 8 starts each second eighth two thirds of the way
    // through its pair, where a straight 0.5 would start it halfway.
    float swing;
    int swingUnit;
    int tempo;
    int kit; // 0 Tin Box, 1 Pocket, 2 Disco Glass, 3 Rubber, 4 Toy, 5 Studio Lo
    const char* bassTone;
    const char* chordTone;
    // Only the chord pattern takes this; factoryRhythms gives every bass pattern Voicing::Full
    // whatever the row says.
    Voicing chordVoicing;
    std::array<const char*, 4> variations;
    // fillA and fillB may name the same text, as Swing does with kFill3 twice; each is still
    // parsed into its own section.
    const char* fillA;
    const char* fillB;
};

// clang-format off
constexpr RhythmRow kRhythmRows[] = {
    // name           style  steps  swing  unit  tempo  kit  bass tone      chord tone        chord voicing
    { "8 Beat",       'i',   16,    0.5f,  8,    112,   0,   "Pick Bass",   "Cheap Piano",    Voicing::Full,
      { "K:x... .... x.x. ....|S:.... x... .... x...|h:x.x. x.x. x.x. x.x.",
        "K:x... ..x. x.x. ....|S:.... x... .... x...|h:x.x. x.x. x.x. x...|o:.... .... .... ..x.",
        "K:x... ..x. x.x. ..x.|S:.... x... .... x..g|D:x.x. x.x. x.x. x.x.",
        "K:x..x ..x. x.x. ..x.|S:.... x..g .... x.gg|h:x.xx x.xx x.xx x.xx" },
      kFill1, kFill2 },
    { "16 Beat",      'i',   16,    0.54f, 16,   98,    1,   "Synth Bass",  "E.Piano",        Voicing::Top3,
      { "K:x... ..x. ..x. ....|S:.... x... .... x...|h:xxxx xxxx xxxx xxxx",
        "K:x... ..x. ..x. .x..|S:.... x..g .g.. x...|h:xxxx xxxx xxxx xx.x|o:.... .... .... ..x.",
        "K:x.x. ..x. ..x. .x..|S:.... x..g .g.. x.g.|h:xxxx xxxx xxxx xxxx|Z:x.x. x.x. x.x. x.x.",
        "K:x.x. ..xx ..x. .x.x|S:.g.. x..g .g.. x.gg|h:xxxx x.xx xxxx x.xx|o:.... .x.. .... .x.." },
      kFill1, kFill2 },
    { "Rock'n' Roll", 'i',   16,    0.64f, 8,    168,   0,   "Pick Bass",   "Cheap Piano",    Voicing::Full,
      { "K:x... .... x... ....|S:.... x... .... x...|h:x.x. x.x. x.x. x.x.",
        "K:x... .... x... ....|S:.... x... .... x.x.|D:x.x. x.x. x.x. x.x.",
        "K:x... ..x. x... ..x.|S:.... x... .... x...|D:x.x. x.x. x.x. x.x.",
        "K:x... ..x. x... ..x.|S:..x. x.x. ..x. x.x.|D:x.x. x.x. x.x. x.x." },
      kFill1, kFill2 },
    { "Swing",        'r',   16,    0.67f, 8,    136,   5,   "Rubber Bass", "Organ Comp",     Voicing::Shell,
      { "K:g... g... g... g...|D:x... x.x. x... x.x.|p:.... x... .... x...",
        "K:g... g... g... g...|D:x... x.x. x... x.x.|p:.... x... .... x...|S:.... .... ..g. ....",
        "K:g... g... g... g...|D:x... x.x. x... x.x.|p:.... x... .... x...|S:..g. .... ..g. ..g.",
        "K:g... g... g..x g...|D:x.x. x.x. x.x. x.x.|p:.... x... .... x...|S:..g. x.g. ..g. x.g." },
      kFill3, kFill3 },
    { "Shuffle",      'r',   16,    0.67f, 8,    116,   3,   "Pick Bass",   "Organ Comp",     Voicing::Full,
      { "K:x... .... x... ....|S:.... x... .... x...|h:x.x. x.x. x.x. x.x.",
        "K:x... .... x... ....|S:.... x... .... x.g.|D:x.x. x.x. x.x. x.x.",
        "K:x... ..x. x... ..x.|S:..g. x... ..g. x...|h:x.x. x.x. x.x. x.x.",
        "K:x... ..x. x... ..x.|S:..g. x.g. ..g. x.g.|D:x.x. x.x. x.x. x.x." },
      kFill3, kFill1 },
    { "Bossa",        'b',   16,    0.5f,  8,    132,   1,   "Rubber Bass", "Strum Guitar",   Voicing::Top3,
      { "K:x..x x..x x..x x..x|R:x..x ..x. ..x. .x..|h:x.x. x.x. x.x. x.x.",
        "K:x..x x..x x..x x..x|R:x..x ..x. ..x. .x..|Z:xxxx xxxx xxxx xxxx",
        "K:x..x x..x x..x x..x|R:x..x ..x. ..x. .x..|D:x.x. x.x. x.x. x.x.",
        "K:x..x x..x x..x x..x|R:x..x ..x. ..x. .x..|D:x.x. x.x. x.x. x.x.|G:.... ..x. .... ..xx" },
      kFill4, kFill4 },
    { "Samba",        'b',   16,    0.5f,  8,    100,   1,   "Rubber Bass", "Strum Guitar",   Voicing::Top3,
      { "K:x..x x..x x..x x..x|Z:xxxX xxxX xxxX xxxX",
        "K:x..x x..x x..x x..x|Z:xxxX xxxX xxxX xxxX|R:..x. .x.. x... x.x.",
        "K:x..x x..x x..x x..x|Z:xxxX xxxX xxxX xxxX|R:..x. .x.. x... x.x.|G:x..x ..x. x..x ..x.",
        "K:x..x x..x x..x x..x|Z:xxxX xxxX xxxX xxxX|R:..x. .x.. x... x.x.|B:x.x. .x.x x.x. .x.x" },
      kFill4, kFill4 },
    { "Latin Pop",    'b',   16,    0.5f,  8,    104,   2,   "Synth Bass",  "Strum Guitar",   Voicing::Top3,
      { "K:x... x... x... x...|S:...x ..x. ...x ..x.|h:x.x. x.x. x.x. x.x.",
        "K:x... x... x... x...|S:...x ..x. ...x ..x.|Z:xxxx xxxx xxxx xxxx",
        "K:x... x... x... x...|S:...x ..x. ...x ..x.|Z:xxxx xxxx xxxx xxxx|G:.... ..x. .... x.x.",
        "K:x... x... x... x...|S:...x ..x. ...x ..x.|h:x.x. x.x. x.x. x.x.|G:.... ..x. .... x.x.|B:x... x... x... x..." },
      kFill4, kFill5 },
    { "Ballad",       'i',   16,    0.55f, 16,   70,    5,   "Pick Bass",   "E.Piano",        Voicing::Full,
      { "K:x... .... ..x. ....|R:.... x... .... x...|h:x.x. x.x. x.x. x.x.",
        "K:x... .... ..x. ....|S:.... x... .... x...|h:x.x. x.x. x.x. x.x.",
        "K:x... ..x. ..x. ....|S:.... x... .... x...|h:x.x. x.x. x.x. x.x.",
        "K:x... ..x. ..x. ....|S:.... x... .... x...|h:xxxx xxxx xxxx xxxx" },
      kFill1, kFill1 },
    { "Funk",         'i',   16,    0.53f, 16,   100,   1,   "Synth Bass",  "Funk Clav",      Voicing::Top3,
      { "K:x.x. ...x ..x. ....|S:.... x..g .g.g x..g|h:xxxx xxxx xxxx xxxx",
        "K:x.x. ...x ..x. .x..|S:.... x..g .g.g x..g|h:x.xx x.x. x.xx x.xx|o:.... ...x .... ....",
        "K:x.x. ...x ..x. .x..|S:.... x..g .g.g x..g|C:.... x... .... x...|h:xxxx xxxx xxxx xxxx",
        "K:x.xx ...x ..x. .x.x|S:.g.. x.gg .g.g x.gg|h:xxxx xxx. xxxx xxx.|o:.... ...x .... ...x" },
      kFill2, kFill2 },
    { "Disco",        'i',   16,    0.5f,  8,    120,   2,   "Synth Bass",  "Disco Strings",  Voicing::Full,
      { "K:x... x... x... x...|S:.... x... .... x...|h:x... x... x... x...|o:..x. ..x. ..x. ..x.",
        "K:x... x... x... x...|C:.... x... .... x...|S:.... x... .... x...|h:x... x... x... x...|o:..x. ..x. ..x. ..x.",
        "K:x... x... x... x...|C:.... x... .... x...|h:xx.x xx.x xx.x xx.x|o:..x. ..x. ..x. ..x.",
        "K:x... x... x... x...|C:.... x... .... x...|S:.... x... .... x..x|h:xx.x xx.x xx.x xx.x|o:..x. ..x. ..x. ..x.|G:..x. .x.. ..x. .xx." },
      kFill5, kFill5 },
    { "Country",      'r',   16,    0.58f, 8,    112,   3,   "Pick Bass",   "Strum Guitar",   Voicing::Top3,
      { "K:x... .... x... ....|S:gggg xggg gggg xggg",
        "K:x... .... x... ....|S:.... x... .... x...|h:x.x. x.x. x.x. x.x.",
        "K:x... ..x. x... ....|S:.... x... .... x...|D:x.x. x.x. x.x. x.x.",
        "K:x... .... x... ....|S:gggg Xggg gggg Xggg|h:x.x. x.x. x.x. x.x." },
      kFill1, kFill3 },
    { "Polka",        'r',   16,    0.5f,  8,    120,   0,   "Rubber Bass", "Accordion Comp", Voicing::Full,
      { "K:x... x... x... x...|S:..x. ..x. ..x. ..x.",
        "K:x... x... x... x...|S:..x. ..x. ..x. ..x.|h:..x. ..x. ..x. ..x.",
        "K:x... x... x... x...|S:..x. ..xx ..x. ..xx",
        "K:x... x... x... x...|S:..x. ..xx ..x. ..xx|o:..x. ..x. ..x. ..x." },
      kFill6, kFill1 },
    { "Reggae",       'b',   16,    0.56f, 16,   76,    3,   "Rubber Bass", "Organ Comp",     Voicing::Top3,
      { "K:.... .... x... ....|R:.... .... x... ....|h:x.x. x.x. x.x. x.x.",
        "K:.... .... x... ....|R:.... .... x... ....|h:x.xx x.x. x.xx x.x.",
        "K:x... x... x... x...|R:.... .... x... ....|h:x.x. x.x. x.x. x.x.",
        "K:x... ..x. x... ..x.|S:.... x... .... x...|h:xxxx xxxx xxxx xxxx" },
      kFill7, kFill7 },
    { "Waltz",        'b',   12,    0.5f,  8,    150,   5,   "Rubber Bass", "Cheap Piano",    Voicing::Full,
      { "K:x... .... ....|S:.... x... x...|h:x.x. x.x. x.x.",
        "K:x... .... ....|R:.... x... x...|D:x.x. x.x. x.x.",
        "K:x... .... ..x.|S:.... x... x...|h:x.x. x.x. x.x.",
        "K:x... .... ..x.|S:.... x.x. x.x.|D:x.x. x.x. x.x." },
      "K:x... .... ....|S:.... x.x. xx..|M:.... .... ..x.|L:.... .... ...x",
      "K:x... .... ....|S:..x. xxxx XXXX" },
    { "March",        'b',   16,    0.5f,  8,    116,   0,   "Rubber Bass", "Brass Stabs",    Voicing::Full,
      { "K:x... .... x... ....|S:..x. x.x. ..x. x.x.|o:.... x... .... x...",
        "K:x... .... x... ....|S:xxxx x... xxxx x...|o:.... x... .... x...",
        "K:x... x... x... x...|S:..x. x.xx ..x. x.xx|o:.... x... .... x...",
        "K:x... x... x... x...|S:xxxx x.xx xxxx x.xx|Y:.... x... .... x..." },
      kFill6, kFill6 },
};
// clang-format on

static_assert(std::size(kRhythmRows) == 16, "one row per factory rhythm");

// Copies the header fields and parses the six drum texts: the variations fill sections 0..3 in
// order, then fillA and fillB go to kFillA and kFillB, which together cover all kRhythmSections
// entries. The bass and chords members keep their defaults here; factoryRhythms sets them
// afterwards.
Rhythm rhythm(const char* name, char style, int stepsPerBar, float swing, int swingUnit, int tempo, int kit,
              const std::array<const char*, 4>& variations, const char* fillA, const char* fillB)
{
    Rhythm r;
    r.name = name;
    r.style = style;
    r.stepsPerBar = stepsPerBar;
    r.swing = swing;
    r.swingUnit = swingUnit;
    r.tempo = tempo;
    r.kit = kit;
    // The bound is variations.size(), which is 4, so this loop never reaches kFillA or kFillB.
    for (std::size_t i = 0; i < variations.size(); ++i)
        r.sections[i] = parseDrums(variations[i], stepsPerBar);
    r.sections[kFillA] = parseDrums(fillA, stepsPerBar);
    r.sections[kFillB] = parseDrums(fillB, stepsPerBar);
    return r;
}
} // namespace

const std::vector<Rhythm>& factoryRhythms()
{
    // A lambda run at the first call initialises the static; later calls return the same vector
    // without rebuilding, and the language runs that initialisation exactly once even when threads
    // call concurrently.
    static const std::vector<Rhythm> rhythms = [] {
        const auto& ownLines = factoryRhythmLines();
        std::vector<Rhythm> list;
        // Reserving all 16 places up front means the push_backs below never reallocate.
        list.reserve(std::size(kRhythmRows));
        for (std::size_t i = 0; i < std::size(kRhythmRows); ++i)
        {
            // Row i of kRhythmRows is paired with row i of factoryRhythmLines by position only;
            // the lines table's rhythm name is never compared, so both tables must keep the same
            // order.
            const RhythmRow& row = kRhythmRows[i];
            Rhythm r = rhythm(row.name, row.style, row.stepsPerBar, row.swing, row.swingUnit, row.tempo, row.kit,
                              row.variations, row.fillA, row.fillB);
            // rhythmPattern places the lines in lines12 for Waltz's 12 steps and in lines16 for
            // every other row, leaving the other set empty.
            r.bass = rhythmPattern(row.bassTone, Voicing::Full, ownLines[i].bass, row.stepsPerBar);
            r.chords = rhythmPattern(row.chordTone, row.chordVoicing, ownLines[i].chords, row.stepsPerBar);
            // Moving hands over the strings and parsed sections instead of copying them.
            list.push_back(std::move(r));
        }
        return list;
    }();
    return rhythms;
}

const DrumSection& breakSection(int stepsPerBar)
{
    // Both statics of this function are built on its first call, whichever steps per bar is asked
    // for, because control passes both declarations before the return.
    static const DrumSection bar16 = parseDrums("K:x... .... .... ....|Y:x... .... .... ....", 16);
    static const DrumSection bar12 = parseDrums("K:x... .... ....|Y:x... .... ....", 12);
    return stepsPerBar == 12 ? bar12 : bar16;
}

const DrumSection& endSection(int stepsPerBar)
{
    // Same rules as breakSection: both bars are built on the first call and kept for the program's
    // life. Each of the three lanes carries a mark only on the bar's first step.
    static const DrumSection bar16 = parseDrums("K:X... .... .... ....|S:X... .... .... ....|Y:X... .... .... ....", 16);
    static const DrumSection bar12 = parseDrums("K:X... .... ....|S:X... .... ....|Y:X... .... ....", 12);
    return stepsPerBar == 12 ? bar12 : bar16;
}
} // namespace VX
