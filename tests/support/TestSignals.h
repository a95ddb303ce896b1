#pragma once
#include "dsp/Xorshift.h"

#include <cmath>
#include <cstddef>
#include <vector>

// Test input signals, shared by the test programs.
namespace VXTest
{
inline std::vector<float> sine(std::size_t n, double hz, double sampleRate, float amplitude = 1.0f)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = amplitude * float(std::sin(6.283185307179586 * hz * double(i) / sampleRate));
    return x;
}

// Uniform white noise in -amplitude..amplitude, reproducible from the seed.
inline std::vector<float> noise(std::size_t n, float amplitude = 1.0f, unsigned seed = 12345u)
{
    VX::Xorshift rng(seed);
    std::vector<float> x(n);
    for (auto& v : x)
        v = amplitude * rng.nextBipolar();
    return x;
}
} // namespace VXTest
