#pragma once
#include <cstdint>
#include <vector>

namespace VX
{
// Look-ahead peak limiter on the stereo output. The output is delayed by lookahead() samples so that the gain
// is already down when a peak arrives; that delay is the latency the host is told about.
class Limiter
{
public:
    Limiter();

    // max(8, 1.5 ms rounded half away from zero) samples: 66 at 44.1 kHz, 72 at 48 kHz, 144 at 96 kHz.
    static int lookaheadFor(double sampleRate);

    // Allocates the look-ahead buffers; not for the audio thread.
    void prepare(double sampleRate);
    void reset() noexcept;
    int lookahead() const noexcept { return length; }

    // In place. Every output sample is finite and within -1..+1.
    void process(float* L, float* R, int n) noexcept;

    // The gain on the samples leaving the delay now; exactly 1 at rest.
    float currentGain() const noexcept { return gain; }

    static constexpr float kThreshold = 0.891f; // about -1 dBFS
    // A release this close to unity (-120 dB of gain, far below the 24-bit floor even at full scale)
    // ends at exactly 1.
    static constexpr float kUnityGap = 1e-6f;

private:
    // Peak of the last `length` window values where it lies above the threshold, else 0; kept as a queue of
    // decreasing values with the time each entered. Gives the same target gain as scanning the whole window,
    // at a constant cost per sample.
    float pushPeak(float level) noexcept;

    int length = 8;
    float attack = 0.0f;
    float release = 0.0f;
    std::vector<float> delayL, delayR;
    int index = 0;
    float gain = 1.0f;
    // 1 - gain, held apart from the gain for the release back to unity. Just below 1 a float gain can
    // only move in steps of 2^-24, and once the release step (1 - gain) x (1 - release) is less than half
    // of one the gain stops: 1.7e-4 short of 1 at 48 kHz, 6.9e-4 at 192 kHz, for good, and the
    // pass-through would never come back. The distance itself keeps full precision as it shrinks.
    float shortfall = 0.0f;

    std::vector<float> queueValue;
    std::vector<std::int64_t> queueTime;
    int queueHead = 0, queueCount = 0;
    std::int64_t now = 0;
};
} // namespace VX
