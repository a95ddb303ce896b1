#include "Ensemble.h"

#include <cmath>

namespace VX
{
namespace
{
constexpr double kTwoPiD = 6.283185307179586;
constexpr float kTwoPi = 6.2831853f;
constexpr float kTapOffsets[3] = {0.0f, 2.0943952f, 4.1887903f}; // 0, 2 pi/3, 4 pi/3
} // namespace

void Ensemble::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    // 30 ms covers the longest tap, 6 + 2 + 0.25 ms.
    line.setSize(int(0.03 * sampleRate) + 4);
    // A one-pole low-pass near 7 kHz takes the edge off the interpolated taps.
    smoothing = float(1.0 - std::exp(-kTwoPiD * 7000.0 / sampleRate));
    reset();
}

void Ensemble::reset() noexcept
{
    line.reset();
    slowPhase = fastPhase = 0.0f;
    stateL = stateR = 0.0f;
}

void Ensemble::process(float* L, float* R, int n, float) noexcept
{
    const float ms = float(0.001 * sampleRate);
    const float base = 6.0f * ms;
    const float slowDepth = 2.0f * ms;
    const float fastDepth = 0.25f * ms;
    const float slowIncrement = float(0.63 / sampleRate);
    const float fastIncrement = float(6.1 / sampleRate);

    for (int k = 0; k < n; ++k)
    {
        line.push((L[k] + R[k]) / 2.0f);

        const float slow = kTwoPi * slowPhase;
        const float fast = kTwoPi * fastPhase;
        float tap[3];
        for (int j = 0; j < 3; ++j)
        {
            const float o = kTapOffsets[j];
            tap[j] = line.read(base + slowDepth * std::sin(slow + o) + fastDepth * std::sin(fast + o));
        }

        // The middle tap is shared by both sides, the outer ones make the width.
        const float targetL = (tap[0] + 0.55f * tap[1]) * 0.62f;
        const float targetR = (tap[2] + 0.55f * tap[1]) * 0.62f;
        stateL += (targetL - stateL) * smoothing;
        stateR += (targetR - stateR) * smoothing;

        // Equal power at 72 degrees: dry cos, wet sin, the wet raised by 1.3.
        L[k] = L[k] * 0.309017f + stateL * 0.95105654f * 1.3f;
        R[k] = R[k] * 0.309017f + stateR * 0.95105654f * 1.3f;

        slowPhase += slowIncrement;
        if (slowPhase >= 1.0f)
            slowPhase -= 1.0f;
        fastPhase += fastIncrement;
        if (fastPhase >= 1.0f)
            fastPhase -= 1.0f;
    }
}
} // namespace VX
