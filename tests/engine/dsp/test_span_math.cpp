#include "dsp/SpanMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

// Arguments are drawn over each function's range as the synthesiser feeds it (vibrato angles of notes held
// for hours, octaves of pitch and cutoff movement) and checked against the library in double; rounded to float, the result must be the library's float rounding of the same value.
TEST(SpanMath, AgreesWithTheLibraryToTheLastBitsOfDouble)
{
    struct Case
    {
        const char* name;
        double (*fast)(double);
        double (*exact)(double);
        double from, to;
        double relativeLimit; // of 1 for sin, of |result| for exp2
    };
    const Case cases[] = {
        { "sin, one period", VX::SpanMath::sin, [](double x) { return std::sin(x); }, -7.0, 7.0, 4.5e-16 },
        { "sin, a vibrato held for an hour", VX::SpanMath::sin, [](double x) { return std::sin(x); }, -2.5e5, 2.5e5,
          4.5e-16 },
        { "sin, a day", VX::SpanMath::sin, [](double x) { return std::sin(x); }, -3.0e6, 3.0e6, 4.5e-16 },
        { "exp2, vibrato", VX::SpanMath::exp2, [](double x) { return std::exp2(x); }, -1.0, 1.0, 4.5e-16 },
        { "exp2, cutoff octaves", VX::SpanMath::exp2, [](double x) { return std::exp2(x); }, -60.0, 60.0, 4.5e-16 },
    };
    std::mt19937_64 random(7);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::uniform_real_distribution<double> draw(c.from, c.to);
        double worst = 0.0, worstAt = 0.0;
        int floatMismatches = 0;
        const bool isSin = c.fast == VX::SpanMath::sin;
        for (int i = 0; i < 400000; ++i)
        {
            const double x = draw(random);
            const double fast = c.fast(x), exact = c.exact(x);
            const double error = std::fabs(fast - exact) / (isSin ? 1.0 : std::fabs(exact));
            if (error > worst)
            {
                worst = error;
                worstAt = x;
            }
            floatMismatches += float(fast) != float(exact) ? 1 : 0;
        }
        EXPECT_LE(worst, c.relativeLimit) << "at " << worstAt;
        EXPECT_LE(floatMismatches, 2);
    }
}

TEST(SpanMath, ExactValuesAndArgumentsBeyondTheRange)
{
    EXPECT_EQ(VX::SpanMath::exp2(0.0), 1.0);
    EXPECT_EQ(VX::SpanMath::exp2(-3.0), 0.125);
    EXPECT_EQ(VX::SpanMath::sin(0.0), 0.0);

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(VX::SpanMath::sin(nan)));
    EXPECT_TRUE(std::isnan(VX::SpanMath::sin(inf)));
    EXPECT_EQ(VX::SpanMath::exp2(-inf), 0.0);
    EXPECT_EQ(VX::SpanMath::exp2(inf), inf);
    EXPECT_EQ(VX::SpanMath::exp2(2000.0), inf);
    EXPECT_DOUBLE_EQ(VX::SpanMath::sin(1.0e9), std::sin(1.0e9));
}

// Floats swept densely over the whole range where tanh bends, and beyond it, including the switch between
// its two forms at |x| = 2; then every float from 1 to 2, where the rational form rounds most, and its
// worst point itself. The bound is the one the function's comment states (found over every float).
TEST(SpanMath, FloatTanhStaysWithinItsStatedBound)
{
    constexpr double kBound = 2.4e-7;
    const auto error = [](float x) { return std::fabs(double(VX::SpanMath::tanhFloat(x)) - std::tanh(double(x))); };
    double worst = 0.0;
    float worstAt = 0.0f;
    const auto check = [&](float x) {
        const double e = error(x);
        if (e > worst)
        {
            worst = e;
            worstAt = x;
        }
    };
    for (int i = -3000000; i <= 3000000; ++i)
        check(float(i) * (12.0f / 3000000.0f));
    for (float x = 1.0f; x <= 2.0f; x = std::nextafter(x, 3.0f))
        check(x);
    EXPECT_LE(worst, kBound) << "at " << worstAt;
    EXPECT_LE(error(1.6672889f), kBound);
    EXPECT_LE(error(-1.6672889f), kBound);
    for (float x : { 1e-30f, 1e-7f, 2.0f, std::nextafter(2.0f, 3.0f), 9.0f, 1e4f })
    {
        SCOPED_TRACE(x);
        EXPECT_EQ(VX::SpanMath::tanhFloat(-x), -VX::SpanMath::tanhFloat(x));
        EXPECT_NEAR(VX::SpanMath::tanhFloat(x), std::tanh(double(x)), 1e-6);
    }
    EXPECT_EQ(VX::SpanMath::tanhFloat(0.0f), 0.0f);
    EXPECT_EQ(VX::SpanMath::tanhFloat(std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ(VX::SpanMath::tanhFloat(-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_TRUE(std::isnan(VX::SpanMath::tanhFloat(std::numeric_limits<float>::quiet_NaN())));
}

// The float forms a filter's coefficients use: a few units in the last place of float.
TEST(SpanMath, FloatExp2AndTanForFilterCoefficients)
{
    double worstExp2 = 0.0, worstTan = 0.0;
    for (int i = 0; i <= 1000000; ++i)
    {
        const float y = -20.0f + 40.0f * float(i) / 1000000.0f;
        worstExp2 = std::max(worstExp2, std::fabs(VX::SpanMath::exp2Float(y) / std::exp2(double(y)) - 1.0));
        const float x = 1e-4f + 1.33f * float(i) / 1000000.0f;
        worstTan = std::max(worstTan, std::fabs(VX::SpanMath::tanFloat(x) / std::tan(double(x)) - 1.0));
    }
    EXPECT_LE(worstExp2, 2.5e-7);
    EXPECT_LE(worstTan, 6e-7);
    EXPECT_EQ(VX::SpanMath::exp2Float(0.0f), 1.0f);
    EXPECT_EQ(VX::SpanMath::exp2Float(-3.0f), 0.125f);
}
