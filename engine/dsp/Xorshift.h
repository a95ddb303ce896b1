#pragma once
#include <cstdint>

namespace VX
{
// 32-bit xorshift noise source (13, 17, 5). Used for kit synthesis, tone noise and chance steps.
struct Xorshift
{
    std::uint32_t state = 0x1234567u;

    Xorshift() = default;
    explicit Xorshift(std::uint32_t seed) : state(seed) {}

    std::uint32_t next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // Uniform in -1..1: the top 24 bits as a fraction, so the value is exact in a float.
    float nextBipolar() noexcept
    {
        next();
        return 2.0f * (float(state >> 8) * (1.0f / 16777216.0f)) - 1.0f;
    }
};
} // namespace VX
