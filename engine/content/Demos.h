#pragma once
#include <vector>

namespace VX
{
// One part of a demo song: a melody ("C5:4 D5:2 ... | ... || ending bar") and its chord
// progression ("C | F:8 G7:8 | ..."), bar for bar.
struct DemoPart
{
    const char* melody = "";
    const char* chords = "";
};

// One pass of a song's plan: which part plays, on which accompaniment variation (0 = VAR 1),
// with which solo harmony (the values of the harmony setting, 0 = off) and which solo tone.
struct DemoPass
{
    int part = 0;
    int variation = 0;
    int harmony = 0;
    const char* tone = "";
};

// A demo song as written. The lead-in ends exactly where the first pass begins, over the end of
// the intro; it may be empty.
struct DemoSong
{
    const char* title = "";
    const char* rhythm = "";       // name of a factory rhythm
    double tempo = 120.0;          // BPM
    const char* leadIn = "";
    std::vector<DemoPart> parts;
    std::vector<DemoPass> plan;
};

// The built-in songs, in the order the demo command plays them. Built on first use, then only read.
const std::vector<DemoSong>& demoSongs();
} // namespace VX
