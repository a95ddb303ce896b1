#pragma once
#include "content/Chords.h"

#include <array>
#include <string>
#include <vector>

namespace VX
{
// A bass or chord accompaniment pattern: one line per variation, in one step character per sixteenth,
// bar after bar (spaces removed). Lines are not validated; the renderer decides what a character plays.
struct NotePattern
{
    std::string name;                   // tab label; "Auto" for bank entry 0; empty for a rhythm's own pattern
    std::string tone;                   // factory tone name; empty for "Auto"
    Voicing voicing = Voicing::Full;    // chord part only; bass patterns keep Full
    std::array<std::string, 4> lines16; // VAR 1..4 for rhythms of 16 steps per bar
    std::array<std::string, 4> lines12; // VAR 1..4 for rhythms of 12 steps per bar
};

// Selectable patterns, indexed by the bassPattern / chordPattern setting. Entry 0 "Auto" stands for the
// current rhythm's own pattern and is never played itself. Built on first call, then only read.
const std::vector<NotePattern>& bassBank();
const std::vector<NotePattern>& chordBank();

// The lines a factory rhythm's own bass and chord patterns carry, written like the banks (spaces allowed).
// Rows follow the factory rhythm order; `rhythm` names the rhythm the row belongs to.
struct RhythmLines
{
    const char* rhythm;
    std::array<const char*, 4> bass;
    std::array<const char*, 4> chords;
};

const std::array<RhythmLines, 16>& factoryRhythmLines();

// A rhythm's own pattern: no name, the given tone and voicing, and the lines placed in lines12 for a
// 12-step rhythm or in lines16 otherwise, the other set left empty.
NotePattern rhythmPattern(const char* tone, Voicing voicing, const std::array<const char*, 4>& lines,
                          int stepsPerBar);

// The bass and chord lines that the break and the ending's closing bar play: index 0 break bass,
// 1 break chords, 2 closing bass, 3 closing chords. Any steps per bar other than 12 gives the 16-step lines.
const std::string& fixedLine(int index, int stepsPerBar);
} // namespace VX
