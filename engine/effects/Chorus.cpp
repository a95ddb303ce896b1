#include "effects/Chorus.h"

#include <cmath>

namespace VX
{
namespace
{
constexpr double kHalfPi = 1.5707963267948966;
// Phase offsets of taps 2..4 from tap 1: half, quarter and three quarter cycles, as float constants.
constexpr float kTapOffsets[3] = {3.14159f, 1.5708f, 4.7124f};
} // namespace

void Chorus::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    // 50 ms covers the longest tap, 1.31 x 9 ms + 5.5 ms at full depth.
    const int length = int(0.05 * sampleRate) + 4;
    left.setSize(length);
    right.setSize(length);
    reset();
}

void Chorus::reset() noexcept
{
    left.reset();
    right.reset();
    lfo.reset();
}

void Chorus::process(float* L, float* R, int n, const FxSettings& settings) noexcept
{
    const float increment = float(0.05 * std::pow(100.0, double(settings.rate)) / sampleRate);
    const float base = float(0.009 * sampleRate);
    const float longBase = 1.31f * base;
    const float depthSamples = float(0.0055 * sampleRate * double(settings.depth));
    const float wet = float(std::sin(double(settings.mix) * kHalfPi));
    const float dry = float(std::cos(double(settings.mix) * kHalfPi));
    const float width = settings.width;

    // sin(a + o) = sin a cos o + cos a sin o: one LFO serves all four taps.
    double offsetSin[3], offsetCos[3];
    for (int j = 0; j < 3; ++j)
    {
        offsetSin[j] = std::sin(double(kTapOffsets[j]));
        offsetCos[j] = std::cos(double(kTapOffsets[j]));
    }
    // The sweep stays within 0..depth, so no tap ever reads closer than the 9 ms base.
    auto sweep = [depthSamples](float sine) noexcept { return (0.5f * sine + 0.5f) * depthSamples; };

    lfo.setIncrement(0, increment);
    SineLfo wave = lfo; // a local copy: the line writes could otherwise alias it

    for (int k = 0; k < n; ++k)
    {
        left.push(L[k]);
        right.push(R[k]);

        // Four taps a quarter cycle apart, two short and two long, crossing between the channels.
        const double s = wave.sine(), c = wave.cosine();
        auto shifted = [&](int j) noexcept { return float(s * offsetCos[j] + c * offsetSin[j]); };
        const float tap1 = left.read(base + sweep(float(s)));
        const float tap2 = right.read(longBase + sweep(shifted(0)));
        const float tap3 = right.read(base + sweep(shifted(1)));
        const float tap4 = left.read(longBase + sweep(shifted(2)));

        const float A = (tap1 + tap2) / 2.0f;
        const float B = (tap3 + tap4) / 2.0f;
        const float mid = (A + B) / 2.0f;
        const float side = (A - B) / 2.0f * width;

        // The wet side is raised by 1.25 because averaging four decorrelated taps loses level.
        L[k] = L[k] * dry + (mid + side) * wet * 1.25f;
        R[k] = R[k] * dry + (mid - side) * wet * 1.25f;

        wave.advance();
    }
    lfo = wave;
}
} // namespace VX
