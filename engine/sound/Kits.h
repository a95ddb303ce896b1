#pragma once
#include "content/DrumNotation.h"

#include <array>
#include <string>
#include <vector>

namespace VX
{
// One factory drum kit: the chip it imitates (ROM rate, bit depth, mu-law) and per-instrument factors on
// the synthesis recipes. The 16 instruments are numbered as in the drum notation.
struct KitDef
{
    std::string name;
    float romRate = 16000.0f; // Hz, rate of the finished samples and the playback reference
    int bits = 8;             // 2..16 when used
    bool mulaw = false;       // quantise through a mu-law (255) curve instead of linearly
    bool lowpass = true;      // the drum player low-passes its output while this kit plays
    float noise = 1.0f;       // factor on every noise component
    std::array<float, kDrumCount> tune {};  // factor on oscillator and filter frequencies
    std::array<float, kDrumCount> decay {}; // factor on lengths and decay times
    std::array<float, kDrumCount> level {}; // factor on the output level (times kSlotGain)
};

// Peak level of each instrument's sample before filtering, balancing the kit as a whole.
inline constexpr std::array<float, kDrumCount> kSlotGain {
    1.0f, 0.85f, 0.55f, 0.75f, 0.42f, 0.38f, 0.45f, 0.8f, 0.78f, 0.75f, 0.42f, 0.36f, 0.45f, 0.5f, 0.32f, 0.65f
};

// The six factory kits, built on the first call and only read afterwards.
const std::vector<KitDef>& factoryKits();
} // namespace VX
