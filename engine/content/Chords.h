#pragma once
#include <cstdint>
#include <vector>

namespace VX
{
// A chord as the engine holds it. The default value is "no chord".
struct Chord
{
    int root = -1; // pitch class 0 (C) .. 11 (B); -1 = no chord
    int type = 0;  // chord type 0..18, index into kIntervals / kNames
    int bass = -1; // pitch class the bass plays for its root symbols; -1 = the root

    // Every field counts: a new slash bass is a chord change too.
    bool operator==(const Chord& o) const noexcept
    {
        return root == o.root && type == o.type && bass == o.bass;
    }
    bool operator!=(const Chord& o) const noexcept { return !(*this == o); }
};

// The enumerations convert to int on purpose: settings, edits and the command queue carry them as ints.

// Which accompaniment part a setting, edit or tone belongs to.
enum Part : std::int32_t
{
    Bass = 0,
    Chords = 1,
    Solo = 2
};

// How the chord part spreads the chord.
enum Voicing : std::int32_t
{
    Full = 0,
    Top3 = 1,
    Shell = 2,
    Power = 3
};

// How the keys below the split point are read.
enum ChordMode : std::int32_t
{
    Off = 0,
    Easy = 1,
    Fingered = 2,
    FingeredOnBass = 3
};

// Front-panel commands; each travels with one int argument. Unknown codes are ignored.
enum Action : std::int32_t
{
    StartStop = 0,   // argument ignored
    SyncStart = 1,   // argument ignored
    IntroEnding = 2, // argument ignored
    Variation = 3,   // variation 0..3, clamped
    Fill = 4,        // argument ignored
    Break = 5,       // argument ignored
    Reset = 6,       // argument ignored
    LooperRec = 7,   // argument ignored
    LooperPlay = 8,  // argument ignored
    LooperClear = 9, // argument ignored
    DrumPad = 10,    // drum instrument 0..15
    Demo = 11        // demo index, negative = next demo
};

constexpr int kChordTypes = 19;

// Note names by pitch class, spelled the way the chord display shows them.
inline constexpr const char* kNotes[12] = {
    "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"
};

// Chord suffixes by type: the major chord has none, so C major reads "C".
inline constexpr const char* kNames[kChordTypes] = {
    "",        //  0 major
    "m",       //  1
    "7",       //  2
    "maj7",    //  3
    "m7",      //  4
    "m7b5",    //  5
    "dim",     //  6
    "dim7",    //  7
    "aug",     //  8
    "sus2",    //  9
    "sus4",    // 10
    "7sus4",   // 11
    "6",       // 12
    "m6",      // 13
    "add9",    // 14
    "m(maj7)", // 15
    "9",       // 16
    "m9",      // 17
    "5"        // 18 power chord
};

// Semitones above the root of each chord type, in type order. The ninth is 14, an octave above 2.
// Built before main runs and only read afterwards.
extern const std::vector<int> kIntervals[kChordTypes];

// Seven-note scales (semitones above the root, ascending) that the bass walks on between chords.
inline constexpr int kMajor[7]    = { 0, 2, 4, 5, 7, 9, 11 };
inline constexpr int kMixo[7]     = { 0, 2, 4, 5, 7, 9, 10 };
inline constexpr int kDorian[7]   = { 0, 2, 3, 5, 7, 9, 10 };
inline constexpr int kAeolian[7]  = { 0, 2, 3, 5, 7, 8, 10 };
inline constexpr int kMelMinor[7] = { 0, 2, 3, 5, 7, 9, 11 };
inline constexpr int kLocrian[7]  = { 0, 1, 3, 5, 6, 8, 10 };
inline constexpr int kDimScale[7] = { 0, 2, 3, 5, 6, 8, 9 };
inline constexpr int kAugScale[7] = { 0, 2, 4, 6, 8, 9, 11 };

// The chord tones the bass symbols and the shell voicing reach for, per type. These are chosen
// values, not derived from kIntervals: a chord without a seventh plays the octave (12) for it,
// the diminished types play the octave for the ninth, and the power chord "5" uses its fifth as
// its third.
struct ChordDegrees
{
    int third;
    int fifth;
    int seventh;
    int ninth;
    const int* scale; // 7 steps
};

inline constexpr ChordDegrees kChordDegrees[kChordTypes] = {
    //  3rd 5th 7th 9th  scale           type
    {   4,  7, 12, 14, kMajor    },   //  0 ""
    {   3,  7, 12, 14, kAeolian  },   //  1 "m"
    {   4,  7, 10, 14, kMixo     },   //  2 "7"
    {   4,  7, 11, 14, kMajor    },   //  3 "maj7"
    {   3,  7, 10, 14, kDorian   },   //  4 "m7"
    {   3,  6, 10, 12, kLocrian  },   //  5 "m7b5"
    {   3,  6, 12, 12, kDimScale },   //  6 "dim"
    {   3,  6,  9, 12, kDimScale },   //  7 "dim7"
    {   4,  8, 12, 14, kAugScale },   //  8 "aug"
    {   2,  7, 12, 14, kMajor    },   //  9 "sus2"
    {   5,  7, 12, 14, kMajor    },   // 10 "sus4"
    {   5,  7, 10, 14, kMixo     },   // 11 "7sus4"
    {   4,  7,  9, 14, kMajor    },   // 12 "6"
    {   3,  7,  9, 14, kDorian   },   // 13 "m6"
    {   4,  7, 12, 14, kMajor    },   // 14 "add9"
    {   3,  7, 11, 14, kMelMinor },   // 15 "m(maj7)"
    {   4,  7, 10, 14, kMixo     },   // 16 "9"
    {   3,  7, 10, 14, kDorian   },   // 17 "m9"
    {   7,  7, 12, 14, kMajor    },   // 18 "5"
};

// The engine never stores a type outside 0..18, but readers clamp before indexing anyway.
constexpr int clampChordType(int type) noexcept
{
    return type < 0 ? 0 : (type >= kChordTypes ? kChordTypes - 1 : type);
}

constexpr int chordThird(int type) noexcept { return kChordDegrees[clampChordType(type)].third; }
constexpr int chordFifth(int type) noexcept { return kChordDegrees[clampChordType(type)].fifth; }
constexpr int chordSeventh(int type) noexcept { return kChordDegrees[clampChordType(type)].seventh; }
constexpr int chordNinth(int type) noexcept { return kChordDegrees[clampChordType(type)].ninth; }

// Types outside 1..17 walk the major scale; types 0 and 18 have it in the table anyway.
constexpr const int* chordScale(int type) noexcept { return kChordDegrees[clampChordType(type)].scale; }

// The intervals of a type, clamped to the table.
inline const std::vector<int>& chordIntervals(int type) noexcept { return kIntervals[clampChordType(type)]; }
} // namespace VX
