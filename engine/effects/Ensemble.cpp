#include "effects/Ensemble.h"
#include "dsp/Silence.h"

#include <algorithm>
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
    lfo.reset();
    stateL = stateR = 0.0f;
    settleClock.reset();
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
    lfo.setIncrement(0, slowIncrement);
    lfo.setIncrement(1, fastIncrement);
    SineLfoBank<2> wave = lfo; // a local copy: the line writes could otherwise alias it

    for (int start = 0, m = 0; start < n; start += m)
    {
        m = std::min(n - start, settleClock.untilNext());
        for (int k = start; k < start + m; ++k)
        {
            line.push((L[k] + R[k]) / 2.0f);

            float tap[3];
            for (int j = 0; j < 3; ++j)
            {
                const float slowSine = float(wave.sine(0) * offsetCos[j] + wave.cosine(0) * offsetSin[j]);
                const float fastSine = float(wave.sine(1) * offsetCos[j] + wave.cosine(1) * offsetSin[j]);
                tap[j] = line.read(base + slowDepth * slowSine + fastDepth * fastSine);
            }

            // The middle tap is shared by both sides, the outer ones make the width.
            const float targetL = (tap[0] + 0.55f * tap[1]) * 0.62f;
            const float targetR = (tap[2] + 0.55f * tap[1]) * 0.62f;
            stateL += (targetL - stateL) * smoothing;
            stateR += (targetR - stateR) * smoothing;

            // Equal power at 72 degrees: dry cos, wet sin, the wet raised by 1.3.
            L[k] = L[k] * 0.309017f + stateL * 0.95105654f * 1.3f;
            R[k] = R[k] * 0.309017f + stateR * 0.95105654f * 1.3f;

            wave.advance();
        }
        // Once the line has emptied the smoothing states fall towards zero, but with denormals flushed they
        // stop just above the smallest normal float and would keep the bus from ever being exactly silent.
        // Settled every 64 samples rather than every sample, which would lengthen the chain each sample
        // waits on.
        if (settleClock.count(m))
        {
            stateL = settle(stateL);
            stateR = settle(stateR);
        }
    }
    lfo = wave;
}
} // namespace VX
