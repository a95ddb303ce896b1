#include "dsp/FastSine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// Every float in a range is swept densely, through the array form as the synthesiser uses it, and checked
// against the exact sine of that same float. The scalar form must agree with the array form bit for bit, so
// a voice sounds the same whichever way its samples are made.
TEST(FastSine, StaysWithinTwoTenMillionthsOfTheSineOverItsRangeAndBeyond)
{
    struct Case
    {
        const char* name;
        float from, to;
        int count;
    };
    const Case cases[] = {
        { "one period", 0.0f, 6.2831855f, 1 << 20 },
        { "negative period", -6.2831855f, 0.0f, 1 << 20 },
        { "deep FM", -60.0f, 60.0f, 1 << 21 },
        { "whole range", -VX::FastSine::kRange, VX::FastSine::kRange, 1 << 22 },
        { "beyond the range", VX::FastSine::kRange, 1.0e6f, 1 << 18 },
        { "far negative", -1.0e9f, -VX::FastSine::kRange, 1 << 18 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> x((std::size_t) c.count), y((std::size_t) c.count);
        for (int i = 0; i < c.count; ++i)
            x[(std::size_t) i] = c.from + (c.to - c.from) * (float(i) / float(c.count - 1));
        VX::FastSine::sin(x.data(), y.data(), c.count);

        double worst = 0.0;
        float worstAt = 0.0f;
        int scalarMismatches = 0;
        for (int i = 0; i < c.count; ++i)
        {
            const float xi = x[(std::size_t) i];
            const double error = std::fabs(double(y[(std::size_t) i]) - std::sin(double(xi)));
            if (error > worst)
            {
                worst = error;
                worstAt = xi;
            }
            scalarMismatches += VX::FastSine::sin(xi) != y[(std::size_t) i];
        }
        EXPECT_LE(worst, 2.0e-7) << "at " << worstAt;
        EXPECT_EQ(scalarMismatches, 0);
    }
}

TEST(FastSine, GivesZeroAtZeroAndPassesNonFiniteArgumentsOn)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float x[] = { 0.0f, -0.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), 1.0f };
    float y[6];
    VX::FastSine::sin(x, y, 6);
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_EQ(y[1], 0.0f);
    for (int i = 2; i < 5; ++i)
        EXPECT_TRUE(std::isnan(y[i])) << i;
    EXPECT_NEAR(y[5], std::sin(1.0), 2.0e-7);
}
