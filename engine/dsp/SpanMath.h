#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

namespace VX
{
// sin and exp2 in double precision, written so that a loop over arrays compiles to plain SIMD code
// without a library call (no branch, no table). Each stays within a few units in the last place of double,
// so a result rounded to float is the float nearest the exact value, bar a rare tie. The reduced forms are
// for loops that have checked the range; sin() and exp2() send arguments beyond it (and NaN or infinity)
// to the library. Float forms follow for values where float accuracy is enough.
struct SpanMath
{
    // sin: the argument is brought to -pi/2..pi/2 by the nearest multiple of pi, taken off in three parts
    // (the first two short enough that k x part is exact for k below 2^20), then the Taylor series to x^23.
    static constexpr double kSinRange = 3.0e6;

    static double sinReduced(double x) noexcept
    {
        constexpr double kInvPi = 0.31830988618379067154;
        constexpr double kRoundMagic = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to a whole number
        constexpr double kPi1 = 3.14159265346825122833;   // the leading 31 bits of pi
        constexpr double kPi2 = 1.21542010126079319532e-10;
        constexpr double kPi3 = 4.04453249759190126308e-21;
        const double t = x * kInvPi + kRoundMagic;
        const double k = t - kRoundMagic;
        const double r = ((x - k * kPi1) - k * kPi2) - k * kPi3;
        const double s = r * r;
        double p = -1.0 / 25852016738884976640000.0;
        p = p * s + 1.0 / 51090942171709440000.0;
        p = p * s - 1.0 / 121645100408832000.0;
        p = p * s + 1.0 / 355687428096000.0;
        p = p * s - 1.0 / 1307674368000.0;
        p = p * s + 1.0 / 6227020800.0;
        p = p * s - 1.0 / 39916800.0;
        p = p * s + 1.0 / 362880.0;
        p = p * s - 1.0 / 5040.0;
        p = p * s + 1.0 / 120.0;
        p = p * s - 1.0 / 6.0;
        const double value = r + r * s * p;
        // Odd multiples of pi flip the sign: the lowest bit of t is the parity of k.
        std::uint64_t tBits, vBits;
        std::memcpy(&tBits, &t, sizeof t);
        std::memcpy(&vBits, &value, sizeof value);
        vBits ^= tBits << 63;
        double result;
        std::memcpy(&result, &vBits, sizeof result);
        return result;
    }

    // exp2: 2^y = 2^n x 2^f with n the nearest whole number and |f| <= 1/2, 2^f by its Taylor series in
    // f ln 2 to the 14th power, 2^n put straight into the exponent.
    static constexpr double kExp2Range = 1000.0;

    static double exp2Reduced(double y) noexcept
    {
        constexpr double kRoundMagic = 6755399441055744.0;
        constexpr double kLn2 = 0.69314718055994530942;
        const double t = y + kRoundMagic;
        const double n = t - kRoundMagic;
        const double z = (y - n) * kLn2;
        double p = 1.0 / 87178291200.0;
        p = p * z + 1.0 / 6227020800.0;
        p = p * z + 1.0 / 479001600.0;
        p = p * z + 1.0 / 39916800.0;
        p = p * z + 1.0 / 3628800.0;
        p = p * z + 1.0 / 362880.0;
        p = p * z + 1.0 / 40320.0;
        p = p * z + 1.0 / 5040.0;
        p = p * z + 1.0 / 720.0;
        p = p * z + 1.0 / 120.0;
        p = p * z + 1.0 / 24.0;
        p = p * z + 1.0 / 6.0;
        p = p * z + 0.5;
        p = p * z + 1.0;
        p = p * z + 1.0;
        std::uint64_t tBits, magicBits;
        std::memcpy(&tBits, &t, sizeof t);
        std::memcpy(&magicBits, &kRoundMagic, sizeof kRoundMagic);
        // t's bits less the magic's are n as a two's complement integer.
        const std::uint64_t scaleBits = (tBits - magicBits + 1023u) << 52;
        double scale;
        std::memcpy(&scale, &scaleBits, sizeof scale);
        return p * scale;
    }

    // exp2 for |y| <= 1/16 (a vibrato of up to 3/4 semitone): the Taylor series alone, to the 8th power.
    static constexpr double kExp2SmallRange = 0.0625;

    static double exp2Small(double y) noexcept
    {
        constexpr double kLn2 = 0.69314718055994530942;
        const double z = y * kLn2;
        double p = 1.0 / 40320.0;
        p = p * z + 1.0 / 5040.0;
        p = p * z + 1.0 / 720.0;
        p = p * z + 1.0 / 120.0;
        p = p * z + 1.0 / 24.0;
        p = p * z + 1.0 / 6.0;
        p = p * z + 0.5;
        p = p * z + 1.0;
        return p * z + 1.0;
    }

    // Float results that feed no running phase (a filter's coefficients, a saturation), where a few units in
    // the last place of float do not matter: exp2 for |y| <= 100; tan on -1.4..1.4 (a filter's pi fc / rate
    // with fc below 0.45 of the rate), the Taylor series of sin to x^13 and of cos to x^14, divided.
    static constexpr float kExp2FloatRange = 100.0f;

    static float exp2Float(float y) noexcept
    {
        constexpr float kRoundMagic = 12582912.0f; // 1.5 x 2^23
        constexpr float kLn2 = 0.693147181f;
        const float t = y + kRoundMagic;
        const float n = t - kRoundMagic;
        const float z = (y - n) * kLn2;
        float p = 1.0f / 5040.0f;
        p = p * z + 1.0f / 720.0f;
        p = p * z + 1.0f / 120.0f;
        p = p * z + 1.0f / 24.0f;
        p = p * z + 1.0f / 6.0f;
        p = p * z + 0.5f;
        p = p * z + 1.0f;
        p = p * z + 1.0f;
        std::uint32_t tBits, magicBits;
        std::memcpy(&tBits, &t, sizeof t);
        std::memcpy(&magicBits, &kRoundMagic, sizeof kRoundMagic);
        const std::uint32_t scaleBits = (tBits - magicBits + 127u) << 23;
        float scale;
        std::memcpy(&scale, &scaleBits, sizeof scale);
        return p * scale;
    }

    static float tanFloat(float x) noexcept
    {
        const float s = x * x;
        float ps = 1.0f / 6227020800.0f;
        ps = ps * s - 1.0f / 39916800.0f;
        ps = ps * s + 1.0f / 362880.0f;
        ps = ps * s - 1.0f / 5040.0f;
        ps = ps * s + 1.0f / 120.0f;
        ps = ps * s - 1.0f / 6.0f;
        const float sine = x + x * s * ps;
        float pc = 1.0f / 87178291200.0f;
        pc = pc * s - 1.0f / 479001600.0f;
        pc = pc * s + 1.0f / 3628800.0f;
        pc = pc * s - 1.0f / 40320.0f;
        pc = pc * s + 1.0f / 720.0f;
        pc = pc * s - 1.0f / 24.0f;
        pc = pc * s + 0.5f;
        const float cosine = 1.0f - s * pc;
        return sine / cosine;
    }

    // tanh within 2.4e-7 of the exact value for every float (at worst 2.39e-7, at x = +-1.6672889, where the
    // float arithmetic of the rational form rounds most): on |x| <= 2 the continued fraction of tanh to its
    // seventh level as one rational function, beyond it 1 - 2 / (e^2|x| + 1) with the sign put back, and
    // +-1 beyond 9, where tanh is that close to 1. NaN stays NaN.
    static float tanhFloat(float x) noexcept
    {
        constexpr float kLog2e = 1.44269504f;
        const float a = choose(std::fabs(x) > 9.0f, 9.0f, std::fabs(x));
        const float s = x * x;
        const float num = ((36.0f * s + 6930.0f) * s + 270270.0f) * s + 2027025.0f;
        const float den = (((s + 630.0f) * s + 51975.0f) * s + 945945.0f) * s + 2027025.0f;
        const float near = x * num / den;
        const float e = exp2Float(2.0f * kLog2e * a);
        const float far = std::copysign(choose(a >= 9.0f, 1.0f, 1.0f - 2.0f / (e + 1.0f)), x);
        return choose(std::fabs(x) <= 2.0f, near, far);
    }

    // c ? a : b as bit masks, which a loop can vectorise where a branch or a choice between floats stops it.
    static float choose(bool c, float a, float b) noexcept
    {
        std::uint32_t aBits, bBits;
        std::memcpy(&aBits, &a, sizeof a);
        std::memcpy(&bBits, &b, sizeof b);
        const std::uint32_t mask = 0u - std::uint32_t(c);
        const std::uint32_t bits = (aBits & mask) | (bBits & ~mask);
        float result;
        std::memcpy(&result, &bits, sizeof result);
        return result;
    }

    static double sin(double x) noexcept { return std::fabs(x) <= kSinRange ? sinReduced(x) : std::sin(x); }
    static double exp2(double y) noexcept { return std::fabs(y) <= kExp2Range ? exp2Reduced(y) : std::exp2(y); }
};
} // namespace VX
