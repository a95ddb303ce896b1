#pragma once
#include <array>
#include <string>

namespace VX
{
constexpr int kDrumCount = 16;

// One drum instrument: the letter that addresses it in a drum text (case matters) and its lane label.
struct DrumInstrument
{
    char letter;
    const char* name;
};

// Indexed by instrument number, the number that drum lines, kit samples, pans and tunings share.
inline constexpr std::array<DrumInstrument, kDrumCount> kDrumInstruments {{
    { 'K', "KICK"    },
    { 'S', "SNARE"   },
    { 'R', "RIM"     },
    { 'C', "CLAP"    },
    { 'h', "C.HAT"   },
    { 'p', "P.HAT"   },
    { 'o', "O.HAT"   },
    { 'L', "LO TOM"  },
    { 'M', "MID TOM" },
    { 'H', "HI TOM"  },
    { 'Y', "CRASH"   },
    { 'D', "RIDE"    },
    { 'B', "COWBELL" },
    { 'V', "CLAVE"   },
    { 'Z', "SHAKER"  },
    { 'G', "CONGA"   },
}};

// Instrument number of a drum-text letter, or -1 when no instrument uses it.
int drumIndex(char letter) noexcept;

// One drum pattern section. Each line holds one step character per step, bar after bar:
// "X" accent, "x" hit, "g" ghost, "?" chance; anything else is a rest. An empty line never plays.
struct DrumSection
{
    int bars = 0; // whole bars of the longest line ever given; 0 = silent
    std::array<std::string, kDrumCount> lines;
};

// Reads a drum text such as "K:x... .... x... ....|S:.... x... .... x...". Lenient: a segment that is not
// "<letter>:<steps>" is skipped, spaces are dropped from the steps and nothing else is checked.
DrumSection parseDrums(const char* text, int stepsPerBar);
} // namespace VX
