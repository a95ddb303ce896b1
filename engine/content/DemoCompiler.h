#pragma once
#include "content/Chords.h"
#include "content/Demos.h"

#include <string>
#include <vector>

namespace VX
{
// One thing the demo player does at one step. Time counts steps from the first step of the
// two-bar intro. Only chord changes carry a chord; every other event carries "no chord".
struct DemoEvent
{
    // Kinds, in the order they act at one step: the old note ends before the pass changes, the
    // chord is in place before the new note sounds.
    static constexpr int kNoteOff = 0;   // arg: MIDI pitch of the note that ends
    static constexpr int kPass = 1;      // arg: pass index in the plan
    static constexpr int kChord = 2;     // arg 0; chord: the new chord
    static constexpr int kVariation = 3; // arg: the new pass's variation
    static constexpr int kFill = 4;      // arg 0: fill within the same variation
    static constexpr int kEnding = 5;    // arg 0: request the ending, as the intro/ending command
    static constexpr int kNoteOn = 6;    // arg: MIDI pitch

    int time = 0;
    int kind = 0;
    int arg = 0;
    Chord chord;
};

// A song compiled for playback: its settings and its events, ordered by time, then kind, then
// the order in which they were made.
struct DemoTimeline
{
    std::string title;
    int rhythm = 0;           // index into factoryRhythms()
    int stepsPerBar = 16;
    double tempo = 120.0;
    Chord firstChord;         // set before the intro starts
    std::vector<DemoPass> plan;
    std::vector<int> tones;   // per pass: index of its solo tone among the factory tones (0..15)
    std::vector<DemoEvent> events;
};

// Checks a song against its rhythm and tones and compiles it. On failure returns false with a
// message naming the bad entry; the timeline is then partly filled and is to be discarded.
bool buildDemo(const DemoSong& song, DemoTimeline& timeline, std::string& error);
} // namespace VX
