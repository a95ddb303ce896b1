#pragma once
#include "dsp/DelayLine.h"
#include "dsp/SineLfo.h"

namespace VX
{
// Chorus settings. The engine fixes one set at preparation and shares it between its choruses.
struct FxSettings
{
    float rate = 0.3f;   // LFO at 0.05 x 100^rate Hz (0.3 gives about 0.2 Hz)
    float depth = 0.5f;  // 5.5 ms x depth peak to peak
    float width = 0.8f;  // side gain of the wet signal
    float mix = 0.45f;   // equal-power dry/wet balance
};

// Stereo four-tap chorus on one slow sine LFO, in place on a bus.
class Chorus
{
public:
    // Allocates the two 50 ms lines; not for the audio thread.
    void prepare(double sampleRate);
    void reset() noexcept;
    void process(float* L, float* R, int n, const FxSettings& settings) noexcept;

private:
    double sampleRate = 48000.0;
    DelayLine left, right;
    SineLfo lfo;
};
} // namespace VX
