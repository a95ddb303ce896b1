#pragma once
#include "content/DrumNotation.h"
#include "content/Patterns.h"

#include <array>
#include <string>
#include <vector>

namespace VX
{
// Sections of a rhythm, in order: VAR 1..4, then the two fills.
constexpr int kRhythmSections = 6;
constexpr int kFillA = 4;
constexpr int kFillB = 5;

// A factory rhythm: header, drum sections and its own bass and chord patterns (those that "Auto" plays).
struct Rhythm
{
    std::string name;      // display name, also how demo songs name their rhythm
    char style = 'i';      // tab cap colour: 'i' ivory, 'r' red, 'b' blue
    int stepsPerBar = 16;  // 16, or 12 for triple metre
    float swing = 0.5f;    // where the second of a pair of swingUnit notes starts; 0.5 = straight
    int swingUnit = 8;     // 8 = swung eighths, 16 = swung sixteenths
    int tempo = 120;       // suggested BPM
    int kit = 0;           // default factory kit
    std::array<DrumSection, kRhythmSections> sections;
    NotePattern bass;
    NotePattern chords;
};

// The 16 factory rhythms; an index is the rhythm setting's value. Built on first call, then only read.
const std::vector<Rhythm>& factoryRhythms();

// The one-bar drum sections shared by every rhythm: the break bar and the ending's closing bar.
// Any steps per bar other than 12 gives the 16-step bar.
const DrumSection& breakSection(int stepsPerBar);
const DrumSection& endSection(int stepsPerBar);
} // namespace VX
