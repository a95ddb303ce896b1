#pragma once
#include "dsp/DelayLine.h"
#include "dsp/Silence.h"
#include "dsp/SineLfo.h"

#include <array>

namespace VX
{
// Eight-line feedback delay network with a Hadamard mixing matrix, slowly modulated line lengths and damping
// in the loop. In place: the send buffers become the reverb output.
class Reverb
{
public:
    // Allocates the lines and computes the fixed constants; not for the audio thread. The reverb works
    // sample by sample, so maxBlock only keeps the shape of the other output stages.
    void prepare(double sampleRate, int maxBlock);
    void reset() noexcept;
    void process(float* sendL, float* sendR, int n) noexcept;

    // Every line and state exactly zero: silence in gives silence out, at the cost of a check.
    bool atRest() const noexcept { return quietRun >= quietNeeded; }

    // The room is fixed: these are not user settings.
    static constexpr float kSize = 0.32f;
    static constexpr float kDamping = 0.55f;
    static constexpr float kPreDelay = 0.1f;
    static constexpr float kWet = 1.0f;

private:
    static constexpr int kLines = 8;
    static constexpr int kChunk = 64;

    double sampleRate = 48000.0;
    DelayLine preDelay;
    std::array<DelayLine, kLines> lines;
    std::array<float, kLines> baseLength {};  // samples at size 1 scale
    std::array<float, kLines> length {};      // modulation centre, samples
    std::array<float, kLines> lineGain {};    // per-pass loss for the decay time
    std::array<float, kLines> damp {};        // damping filter states
    SineLfoBank<kLines> lfo;                  // length sweeps, each with its own rate and phase offset
    SettleClock settleClock;                  // when the damping states are settled
    // Samples in a row in which the input, the pre-delay output and every damping state were exactly 0.
    // Once that run covers the longest line, every line holds zeros and silence in gives silence out.
    int quietRun = 0;
    int chunkLimit = 1; // samples per chunk, below the shortest line delay
    int quietNeeded = 0;
    float dampCoefficient = 1.0f;
    float preDelaySamples = 1.0f;
    float outputGain = 1.0f;
    float dryGain = 0.0f;
};
} // namespace VX
