#pragma once
#include "sound/Kits.h"

#include <array>
#include <vector>

namespace VX
{
// The finished samples of one kit, at the kit's ROM rate, values in -1..1.
struct KitRom
{
    float rate = 0.0f;
    std::array<std::vector<float>, kDrumCount> samples;
};

// The rate every recipe is synthesised at, before the kit's chip is imitated.
inline constexpr double kSynthesisRate = 48000.0;

// Synthesises all 16 samples of a kit.
KitRom synthesiseKit(const KitDef& kit);

// The same result as synthesiseKit for each kit, in order, but several times faster: the kits are made side
// by side, so their filters overlap and kits with equal settings share their exp and sin evaluations.
std::vector<KitRom> synthesiseKits(const std::vector<KitDef>& kits);

// Writes instrument's raw recipe at 48000 Hz into out (resized to the recipe's length), before
// normalisation, filtering and the kit's chip.
void renderDrumRecipe(const KitDef& kit, int instrument, std::vector<float>& out);
} // namespace VX
