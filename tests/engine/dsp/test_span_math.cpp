#include "dsp/SpanMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

// Arguments are drawn over each function's range as the synthesiser feeds it (vibrato angles of notes held
// for hours, octaves of cutoff movement, filter angles up to the highest cutoff) and checked against the
// library in double; rounded to float, the result must be the library's float rounding of the same value.
TEST(SpanMath, AgreesWithTheLibraryToTheLastBitsOfDouble)
{
    struct Case
    {
        const char* name;
        double (*fast)(double);
        double (*exact)(double);
        double from, to;
        double relativeLimit; // of the larger of |result| and 1 for sin, of |result| otherwise
    };
    const Case cases[] = {
        { "sin, one period", VX::SpanMath::sin, [](double x) { return std::sin(x); }, -7.0, 7.0, 4.5e-16 },
        { "sin, a vibrato held for an hour", VX::SpanMath::sin, [](double x) { return std::sin(x); }, -2.5e5, 2.5e5,
          4.5e-16 },
        { "sin, a day", VX::SpanMath::sin, [](double x) { return std::sin(x); }, -3.0e6, 3.0e6, 4.5e-16 },
        { "exp2, vibrato", VX::SpanMath::exp2, [](double x) { return std::exp2(x); }, -1.0, 1.0, 4.5e-16 },
        { "exp2, cutoff octaves", VX::SpanMath::exp2, [](double x) { return std::exp2(x); }, -60.0, 60.0, 4.5e-16 },
        { "tan, filter angles", VX::SpanMath::tan, [](double x) { return std::tan(x); }, 1e-4, 1.4, 1.2e-15 },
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
    EXPECT_EQ(VX::SpanMath::tan(0.0), 0.0);

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(VX::SpanMath::sin(nan)));
    EXPECT_TRUE(std::isnan(VX::SpanMath::sin(inf)));
    EXPECT_EQ(VX::SpanMath::exp2(-inf), 0.0);
    EXPECT_EQ(VX::SpanMath::exp2(inf), inf);
    EXPECT_EQ(VX::SpanMath::exp2(2000.0), inf);
    EXPECT_DOUBLE_EQ(VX::SpanMath::sin(1.0e9), std::sin(1.0e9));
    EXPECT_DOUBLE_EQ(VX::SpanMath::tan(3.0), std::tan(3.0));
}
