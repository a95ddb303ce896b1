/*
 * Checks three DSP blocks: the first output and bipolar range of the Xorshift generator, the
 * low-pass and band-pass responses of a Biquad on generated signals, and DelayLine reads by
 * distance with interpolation and wrap-around. The two delay tests differ in whether each read
 * comes before or after the push.
 */
#include "dsp/Biquad.h"
#include "dsp/DelayLine.h"
#include "dsp/Xorshift.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(Xorshift, FirstValuesFollowTheShiftSequence)
{
    VX::Xorshift rng(1u);
    // 1 -> ^= <<13 -> 8193; ^= >>17 -> 8193; ^= <<5 -> 8193 ^ 262176 = 270369
    EXPECT_EQ(rng.next(), 270369u);
}

TEST(Xorshift, BipolarValuesStayInRangeAndAverageNearZero)
{
    VX::Xorshift rng(2654435769u);
    double sum = 0.0;
    for (int i = 0; i < 100000; ++i)
    {
        const float r = rng.nextBipolar();
        ASSERT_GE(r, -1.0f);
        ASSERT_LT(r, 1.0f);
        sum += r;
    }
    EXPECT_NEAR(sum / 100000.0, 0.0, 0.01);
}

TEST(Biquad, LowPassPassesDcAndStopsNyquist)
{
    VX::Biquad lp;
    lp.setLowPass(48000.0, 1000.0, 1.4142);
    float y = 0.0f;
    // 4000 samples of constant input let the response settle before the DC gain is read.
    for (int i = 0; i < 4000; ++i)
        y = lp.process(1.0f);
    EXPECT_NEAR(y, 1.0f, 1e-4f);

    lp.reset();
    float last = 0.0f;
    for (int i = 0; i < 4000; ++i)
        last = lp.process(i % 2 ? 1.0f : -1.0f);
    EXPECT_LT(std::fabs(last), 1e-3f);
}

TEST(Biquad, BandPassHasUnityGainAtItsCentre)
{
    VX::Biquad bp;
    bp.setBandPass(48000.0, 2200.0, 2.0);
    const double w = 2.0 * M_PI * 2200.0 / 48000.0;
    float maxOut = 0.0f;
    for (int i = 0; i < 48000; ++i)
    {
        const float y = bp.process(float(std::sin(w * i)));
        // Only the second half second is measured, after the start-up transient has died away.
        if (i > 24000)
            maxOut = std::fmax(maxOut, std::fabs(y));
    }
    EXPECT_NEAR(maxOut, 1.0f, 0.01f);
}

TEST(DelayLine, ReadThenWriteSeesOnlyOlderSamples)
{
    VX::DelayLine line;
    line.setSize(16);
    std::vector<float> out;
    for (int i = 0; i < 10; ++i)
    {
        out.push_back(line.read(3.0));
        // At step i the values pushed so far are 1 to i, so read(3.0) gives 1 at i = 3 and 7 at i
        // = 9.
        line.push(float(i + 1));
    }
    // Read before write: a delay of 3 returns the sample written three pushes earlier.
    EXPECT_FLOAT_EQ(out[3], 1.0f);
    EXPECT_FLOAT_EQ(out[9], 7.0f);
}

TEST(DelayLine, WriteThenReadSeesTheNewestAtDistanceOne)
{
    VX::DelayLine line;
    line.setSize(8);
    for (int i = 0; i < 20; ++i)
        line.push(float(i));
    // After pushing 0 to 19 into 8 slots, distance d returns 20 - d for whole d.
    EXPECT_FLOAT_EQ(line.read(1.0), 19.0f);
    EXPECT_FLOAT_EQ(line.read(1.5), 18.5f); // linear interpolation between neighbours
    EXPECT_FLOAT_EQ(line.read(7.0), 13.0f); // wraps around the buffer
}
