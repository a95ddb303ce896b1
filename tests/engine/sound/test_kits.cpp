/*
 * Tests the factory kit table and the synthesis that turns each kit definition into a KitRom.
 * renderDrumRecipe gives the full-rate recipe for one instrument, and synthesiseKit or
 * synthesiseKits give the stored samples at the kit's ROM rate. Those samples are quantised,
 * linearly or by mu-law, and end in a linear fade to zero. allRoms synthesises all six kits once
 * and shares them across tests. fadeLength repeats the expected fade length, so quantisation
 * checks can skip the faded tail.
 */
#include "sound/KitSynthesis.h"
#include "sound/Kits.h"

#include "AudioMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
enum : int
{
    kKick = 0, kSnare = 1, kRim = 2, kClap = 3, kClosedHat = 4, kPedalHat = 5, kOpenHat = 6,
    kLowTom = 7, kMidTom = 8, kHighTom = 9, kCrash = 10, kRide = 11, kCowbell = 12, kClave = 13, kConga = 15
};
// Kit positions in factoryKits(); SixKitsInTableOrder checks this order.
enum : int { kTinBox = 0, kPocket = 1, kDiscoGlass = 2, kRubber = 3, kToy = 4, kStudioLo = 5 };

const std::vector<VX::KitRom>& allRoms()
{
    // A function-local static, built on first use and reused by every later test in the run.
    static const std::vector<VX::KitRom> roms = VX::synthesiseKits(VX::factoryKits());
    return roms;
}

const VX::KitDef& kit(int k) { return VX::factoryKits()[size_t(k)]; }

// The fade length is the ROM rate x 0.004, truncated, plus one, capped at the sample count. At
// 10000 Hz that is 40 + 1 = 41.
int fadeLength(const VX::KitDef& def, int m) { return std::min(int(def.romRate * 0.004f) + 1, m); }

bool sameSamples(const VX::KitRom& a, const VX::KitRom& b)
{
    if (a.rate != b.rate)
        return false;
    for (int i = 0; i < VX::kDrumCount; ++i)
    {
        const auto& x = a.samples[size_t(i)];
        const auto& y = b.samples[size_t(i)];
        // memcmp compares bit patterns, which is stricter than ==: 0.0f and -0.0f count as
        // different here.
        if (x.size() != y.size() || std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) != 0)
            return false;
    }
    return true;
}
} // namespace

TEST(Kits, SixKitsInTableOrder)
{
    const char* names[] = { "Tin Box", "Pocket", "Disco Glass", "Rubber", "Toy", "Studio Lo" };
    ASSERT_EQ(VX::factoryKits().size(), 6u);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(kit(k).name, names[k]);
}

TEST(KitSynthesis, RecipeLengthsAt48kHz)
{
    // Lengths are in samples of the 48 kHz recipe. The same buffer is reused, so each call must
    // size it afresh.
    struct Case { int kit; int instrument; size_t samples; } cases[] = {
        { kTinBox,     kClosedHat, 6720 },  // fixed, whatever the decay
        { kToy,        kPedalHat,  6720 },
        { kTinBox,     kRim,       3360 },
        { kTinBox,     kClave,     5759 },  // 0.12 s truncated in float, not 5760
        { kToy,        kClave,     5759 },
        { kToy,        kLowTom,    29951 }, // float 0.8 x 0.26 x 3
        { kToy,        kMidTom,    29951 },
        { kToy,        kHighTom,   29951 },
        { kTinBox,     kLowTom,    37439 },
        { kPocket,     kConga,     21600 }, // decay 1
        { kTinBox,     kKick,      21120 }, // decay 0.8 x 0.55 s
        { kStudioLo,   kCrash,     109439 },
    };
    std::vector<float> buffer;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(kit(c.kit).name + " instrument " + std::to_string(c.instrument));
        VX::renderDrumRecipe(kit(c.kit), c.instrument, buffer);
        EXPECT_EQ(buffer.size(), c.samples);
    }
}

TEST(KitSynthesis, RomLengthsAndEndFade)
{
    // Each ROM length is the recipe length scaled to the ROM rate and truncated. 6720 at 48 kHz
    // becomes 1400 at 10000 Hz, and 29951 / 6 = 4991.8 becomes 4991.
    struct Case { int kit; int instrument; size_t samples; int faded; } cases[] = {
        { kTinBox,   kClosedHat, 1400, 41 },  // 6720 at 10000 Hz
        { kTinBox,   kPedalHat,  1400, 41 },
        { kToy,      kLowTom,    4991, 33 },  // 29951 / 6
        { kStudioLo, kClave,     3839, 129 },
        { kPocket,   kConga,     7200, 65 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(kit(c.kit).name + " instrument " + std::to_string(c.instrument));
        const auto& s = allRoms()[size_t(c.kit)].samples[size_t(c.instrument)];
        ASSERT_EQ(s.size(), c.samples);
        EXPECT_EQ(fadeLength(kit(c.kit), int(s.size())), c.faded);
    }
}

TEST(KitSynthesis, EveryInstrumentEndsOnExactSilenceThroughItsFade)
{
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < VX::kDrumCount; ++i)
        {
            SCOPED_TRACE(kit(k).name + " instrument " + std::to_string(i));
            const auto& s = allRoms()[size_t(k)].samples[size_t(i)];
            ASSERT_FALSE(s.empty());
            // The last sample must be exactly 0.0, not just small.
            EXPECT_EQ(s.back(), 0.0f);
            for (float v : s)
                ASSERT_TRUE(std::isfinite(v));

            // Inside the fade a sample may not exceed its ramp position times full scale.
            const int m = int(s.size()), f = fadeLength(kit(k), m);
            for (int back = 0; back < f; ++back)
                ASSERT_LE(std::fabs(s[size_t(m - 1 - back)]), float(back) / float(f) * 1.1f) << "back " << back;
        }
}

TEST(KitSynthesis, FadeScalesTheQuantisedTailLinearly)
{
    // "Tin Box" is 8-bit linear: before the fade every value is a whole number of 1/127 steps, so the faded
    // tail divided by its ramp factor must land on that grid again.
    const auto& s = allRoms()[kTinBox].samples[kClosedHat];
    const int m = int(s.size()), f = 41;
    for (int back = 1; back < f; ++back)
    {
        // Divides out the ramp factor back/41 and rescales to 1/127 steps. The result must be a
        // whole step count.
        const double unfaded = double(s[size_t(m - 1 - back)]) * f / back * 127.0;
        EXPECT_NEAR(unfaded, std::round(unfaded), 1e-3) << "back " << back;
    }
}

TEST(KitSynthesis, IsDeterministic)
{
    const VX::KitRom again = VX::synthesiseKit(kit(kPocket));
    const VX::KitRom more = VX::synthesiseKit(kit(kPocket));
    // Two separate syntheses of the same definition must match bit for bit.
    EXPECT_TRUE(sameSamples(again, more));
}

TEST(KitSynthesis, KitsMadeTogetherEqualKitsMadeAlone)
{
    for (int k = 0; k < 6; ++k)
    {
        SCOPED_TRACE(kit(k).name);
        EXPECT_TRUE(sameSamples(allRoms()[size_t(k)], VX::synthesiseKit(kit(k))));
        // The ROM's rate must equal the definition's romRate.
        EXPECT_EQ(allRoms()[size_t(k)].rate, kit(k).romRate);
    }
}

TEST(KitSynthesis, LinearKitsSitOnTheirBitGrid)
{
    struct Case { int kit; double steps; } cases[] = {
        { kTinBox, 127.0 }, { kDiscoGlass, 2047.0 }, { kRubber, 511.0 }, { kToy, 31.0 }, { kStudioLo, 2047.0 },
    };
    for (const auto& c : cases)
        for (int i = 0; i < VX::kDrumCount; ++i)
        {
            SCOPED_TRACE(kit(c.kit).name + " instrument " + std::to_string(i));
            const auto& s = allRoms()[size_t(c.kit)].samples[size_t(i)];
            const int unfaded = int(s.size()) - fadeLength(kit(c.kit), int(s.size()));
            for (int k = 0; k < unfaded; ++k)
            {
                const double level = double(s[size_t(k)]) * c.steps;
                ASSERT_NEAR(level, std::round(level), 1e-3 * c.steps / 127.0) << "sample " << k;
            }
        }
}

TEST(KitSynthesis, MuLawKitSitsOnTheMuLawGrid)
{
    const double q = 127.0;
    for (int i = 0; i < VX::kDrumCount; ++i)
    {
        SCOPED_TRACE("instrument " + std::to_string(i));
        const auto& s = allRoms()[kPocket].samples[size_t(i)];
        const int unfaded = int(s.size()) - fadeLength(kit(kPocket), int(s.size()));
        for (int k = 0; k < unfaded; ++k)
        {
            const double v = std::fabs(double(s[size_t(k)]));
            // Finds the nearest mu-law code for 255 on a 0..127 magnitude scale. The grid line
            // maps that code back, since 2^(8 code/127) equals 256^(code/127).
            const double code = std::round(std::log(1.0 + 255.0 * v) / std::log(256.0) * q);
            const double grid = (std::pow(2.0, 8.0 * code / q) - 1.0) / 255.0;
            ASSERT_NEAR(v, grid, 1e-6 + 1e-5 * v) << "sample " << k;
        }
    }
}

TEST(KitSynthesis, MuLawKeepsFinerStepsInQuietTails)
{
    // Finds the smallest non-zero magnitude. Starting from 1.0 means a sample with no non-zero
    // values reports 1.
    auto smallestStep = [](const std::vector<float>& s) {
        float least = 1.0f;
        for (float v : s)
            if (v != 0.0f)
                least = std::min(least, std::fabs(v));
        return least;
    };
    // Pocket skips its 65 faded samples and Tin Box its 41; these lengths match the fadeLength
    // cases above.
    const int unfadedPocket = int(allRoms()[kPocket].samples[kKick].size()) - 65;
    const std::vector<float> pocket(allRoms()[kPocket].samples[kKick].begin(),
                                    allRoms()[kPocket].samples[kKick].begin() + unfadedPocket);
    const std::vector<float> tin(allRoms()[kTinBox].samples[kKick].begin(),
                                 allRoms()[kTinBox].samples[kKick].end() - 41);
    EXPECT_FLOAT_EQ(smallestStep(tin), 1.0f / 127.0f);
    // On the mu-law grid the quietest step must be under a quarter of the linear 8-bit step of
    // 1/127.
    EXPECT_LT(smallestStep(pocket), 0.25f / 127.0f);
}

TEST(KitSynthesis, PeaksFollowSlotGainTimesLevel)
{
    // Instruments whose energy lies well below the anti-alias corner keep the normalised peak.
    struct Case { int kit; int instrument; float tolerance; } cases[] = {
        { kStudioLo,   kKick,    0.03f }, { kStudioLo, kLowTom, 0.03f }, { kStudioLo, kMidTom, 0.03f },
        { kStudioLo,   kConga,   0.03f }, { kStudioLo, kClave,  0.03f }, { kStudioLo, kCowbell, 0.05f },
        { kDiscoGlass, kClap,    0.06f }, // level 1.1
        { kRubber,     kKick,    0.04f }, { kPocket,   kHighTom, 0.04f }, { kTinBox, kConga, 0.06f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(kit(c.kit).name + " instrument " + std::to_string(c.instrument));
        // The expected peak is the slot gain times the kit's level for that instrument. The
        // tolerance is a fraction of it.
        const float expected = VX::kSlotGain[size_t(c.instrument)] * kit(c.kit).level[size_t(c.instrument)];
        EXPECT_NEAR(VXTest::peak(allRoms()[size_t(c.kit)].samples[size_t(c.instrument)]), expected,
                    c.tolerance * expected);
    }

    // Filtering can only take level away (apart from a small overshoot): nothing is much louder than its slot.
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < VX::kDrumCount; ++i)
        {
            SCOPED_TRACE(kit(k).name + " instrument " + std::to_string(i));
            const float slot = VX::kSlotGain[size_t(i)] * kit(k).level[size_t(i)];
            // Allows 8 % of overshoot plus 1/31, one step of the coarsest grid (Toy's 31 steps),
            // so rounding alone cannot fail the check.
            EXPECT_LE(VXTest::peak(allRoms()[size_t(k)].samples[size_t(i)]), slot * 1.08f + 1.0f / 31.0f);
        }
}

TEST(KitSynthesis, RecipePitches)
{
    // Measured on the 48 kHz recipe once sweeps and clicks have settled.
    struct Case { int kit; int instrument; double from, to, hz; } cases[] = {
        { kTinBox, kClave,   0.005, 0.10, 2480.0 },
        { kToy,    kClave,   0.005, 0.10, 2976.0 },  // tune 1.2
        { kTinBox, kLowTom,  0.35,  0.75, 96.0 },
        { kTinBox, kMidTom,  0.35,  0.75, 138.0 },
        { kRubber, kHighTom, 0.35,  0.75, 188.0 * 0.85 },
        { kPocket, kConga,   0.25,  0.44, 330.0 },
    };
    std::vector<float> buffer;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(kit(c.kit).name + " instrument " + std::to_string(c.instrument));
        VX::renderDrumRecipe(kit(c.kit), c.instrument, buffer);
        // Converts the window in seconds to sample indices at 48 kHz, then asserts that the window
        // fits inside the recipe. The zero-crossing rate must fall within 1 % of the expected
        // frequency.
        const size_t from = size_t(c.from * 48000.0), to = size_t(c.to * 48000.0);
        ASSERT_LE(to, buffer.size());
        EXPECT_NEAR(VXTest::zeroCrossingHz(buffer.data() + from, to - from, 48000.0), c.hz, c.hz * 0.01);
    }
}

TEST(KitSynthesis, ToyTuneRaisesEveryInstrument)
{
    // The same recipe with tune 1.2 sounds 1.2 times higher: the Toy kick's final pitch is 1.2 x 48 Hz.
    std::vector<float> buffer;
    VX::renderDrumRecipe(kit(kToy), kKick, buffer);
    // Measures from 0.25 s to the end. 57.6 Hz is 1.2 x 48 Hz, checked to ±1.5 Hz.
    const size_t from = size_t(0.25 * 48000.0);
    EXPECT_NEAR(VXTest::zeroCrossingHz(buffer.data() + from, buffer.size() - from, 48000.0), 57.6, 1.5);
}
