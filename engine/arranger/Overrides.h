#pragma once
#include "content/DrumNotation.h"
#include "content/Tones.h"

#include <array>
#include <map>
#include <string>

namespace VX
{
// The user's edit of one factory rhythm. A section replaces the factory one only when flagged.
struct RhythmEdit
{
    std::array<DrumSection, 6> sections; // VAR 1..4, FILL A, FILL B
    std::array<bool, 6> edited {};
    int kit = -1;                        // -1 = the rhythm's own kit
    float swing = -1.0f;                 // -1 = the rhythm's own swing
    std::array<float, kDrumCount> tune {}; // semitones per drum instrument
};

// The user's edit of one bass or chord line selection (one per selection and bar length).
struct PartEdit
{
    std::array<std::string, 4> lines; // VAR 1..4 in the line notation
    std::array<bool, 4> edited {};
    int voicing = -1;                 // -1 = the pattern's own (chord lines)
};

// Every user edit. An empty set means factory content everywhere.
// Rhythm edits are keyed by rhythm index; line edits by twice the part's selection, plus one for a
// 12-step rhythm; tone edits by the selection itself. A bass or chord selection is the bank pattern
// 1..7, or 100 + rhythm for the rhythm's own line; a solo selection is the solo tone 0..15.
struct Overrides
{
    std::map<int, RhythmEdit> rhythms;
    std::map<int, PartEdit> bassLines;
    std::map<int, PartEdit> chordLines;
    std::map<int, ToneDef> bassTones;
    std::map<int, ToneDef> chordTones;
    std::map<int, ToneDef> soloTones;
};
} // namespace VX
