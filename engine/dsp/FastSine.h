#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

namespace VX
{
// Float sine within about 2e-7 of std::sin, written so that a loop over an array of arguments compiles to
// plain SIMD code without a library call (no branch, no table). The argument is brought to -pi/2..pi/2 by
// the nearest multiple of pi, taken off in three parts so the reduction stays exact, and an odd polynomial
// fitted on that range does the rest. Arguments beyond kRange (and NaN or infinity) go to std::sin.
struct FastSine
{
    static constexpr float kRange = 8192.0f;

    // The reduction and polynomial alone: valid for |x| <= kRange, harmless garbage beyond.
    static float reduced(float x) noexcept
    {
        constexpr float kInvPi = 0.318309873f;
        constexpr float kRoundMagic = 12582912.0f; // 1.5 x 2^23: adding it rounds to a whole number
        // pi = kPi1 + kPi2 + kPi3; kPi1 and kPi2 have few enough bits that k x kPi1 and k x kPi2 are exact.
        constexpr float kPi1 = 3.140625f;
        constexpr float kPi2 = 0.00096774101257324219f;
        constexpr float kPi3 = -8.7422776573475858e-08f;
        constexpr float c3 = -0.16666666610093861f;
        constexpr float c5 = 0.0083333306118618753f;
        constexpr float c7 = -0.00019840816462932196f;
        constexpr float c9 = 2.7523163160983556e-06f;
        constexpr float c11 = -2.3855113458788819e-08f;

        const float t = x * kInvPi + kRoundMagic;
        const float k = t - kRoundMagic;
        const float r = ((x - k * kPi1) - k * kPi2) - k * kPi3;
        const float s = r * r;
        const float p = r + r * s * (c3 + s * (c5 + s * (c7 + s * (c9 + s * c11))));
        // Odd multiples of pi flip the sign: the lowest bit of t is the parity of k.
        std::uint32_t tBits, pBits;
        std::memcpy(&tBits, &t, sizeof t);
        std::memcpy(&pBits, &p, sizeof p);
        pBits ^= tBits << 31;
        float result;
        std::memcpy(&result, &pBits, sizeof result);
        return result;
    }

    static float sin(float x) noexcept
    {
        if (!(std::fabs(x) <= kRange))
            return std::sin(x);
        return reduced(x);
    }

    // out[i] = sin(x[i]) for n values; out must not overlap x.
    static void sin(const float* x, float* out, int n) noexcept
    {
        int outside = 0;
        for (int i = 0; i < n; ++i)
        {
            outside |= int(!(std::fabs(x[i]) <= kRange));
            out[i] = reduced(x[i]);
        }
        if (outside)
            for (int i = 0; i < n; ++i)
                if (!(std::fabs(x[i]) <= kRange))
                    out[i] = std::sin(x[i]);
    }
};
} // namespace VX
