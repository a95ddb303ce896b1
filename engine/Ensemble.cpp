#include "Ensemble.h"

#include <cmath>

namespace VX
{
namespace
{
constexpr double kTwoPiD = 6.283185307179586;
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
    slowLfo.reset();
    fastLfo.reset();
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

    // sin(x + o) = sin x cos o + cos x sin o: one LFO per rate serves all three taps.
    double offsetSin[3], offsetCos[3];
    for (int j = 0; j < 3; ++j)
    {
        offsetSin[j] = std::sin(double(kTapOffsets[j]));
        offsetCos[j] = std::cos(double(kTapOffsets[j]));
    }
    slowLfo.setIncrement(slowIncrement);
    fastLfo.setIncrement(fastIncrement);
    // Local copies: the line writes could otherwise alias them.
    SineLfo slowWave = slowLfo, fastWave = fastLfo;

    for (int k = 0; k < n; ++k)
    {
        line.push((L[k] + R[k]) / 2.0f);

        const float slow = SineLfo::kTwoPi * slowWave.currentPhase();
        const float fast = SineLfo::kTwoPi * fastWave.currentPhase();
        float tap[3];
        for (int j = 0; j < 3; ++j)
        {
            const float o = kTapOffsets[j];
            const double shift = double(o);
            const SineLfo::Sine s = slowWave.sineAt(slow + o, shift, offsetSin[j], offsetCos[j]);
            const SineLfo::Sine f = fastWave.sineAt(fast + o, shift, offsetSin[j], offsetCos[j]);
            auto delayOf = [&](float slowSine, float fastSine) noexcept {
                return base + slowDepth * slowSine + fastDepth * fastSine;
            };
            // The library sines are needed only where their rounding could move the tap.
            float delay = delayOf(s.nearest, f.nearest);
            if (delayOf(s.other, f.nearest) != delay || delayOf(s.nearest, f.other) != delay
                || delayOf(s.other, f.other) != delay)
                delay = delayOf(std::sin(slow + o), std::sin(fast + o));
            tap[j] = line.read(delay);
        }

        // The middle tap is shared by both sides, the outer ones make the width.
        const float targetL = (tap[0] + 0.55f * tap[1]) * 0.62f;
        const float targetR = (tap[2] + 0.55f * tap[1]) * 0.62f;
        stateL += (targetL - stateL) * smoothing;
        stateR += (targetR - stateR) * smoothing;

        // Equal power at 72 degrees: dry cos, wet sin, the wet raised by 1.3.
        L[k] = L[k] * 0.309017f + stateL * 0.95105654f * 1.3f;
        R[k] = R[k] * 0.309017f + stateR * 0.95105654f * 1.3f;

        slowWave.advance();
        fastWave.advance();
    }
    slowLfo = slowWave;
    fastLfo = fastWave;
}
} // namespace VX
