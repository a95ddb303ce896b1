#pragma once
#include "dsp/DelayLine.h"
#include "dsp/Silence.h"
#include "dsp/SineLfo.h"

namespace VX
{
// String-machine ensemble: the bus summed to mono feeds three taps 120 degrees apart, each swept by a slow
// and a fast LFO, and comes back as a wide stereo pair. In place on a bus.
class Ensemble
{
public:
    // Allocates the 30 ms line; not for the audio thread.
    void prepare(double sampleRate);
    void reset() noexcept;
    // The float argument has no effect; it keeps the call shape of the other bus effects.
    void process(float* L, float* R, int n, float unused) noexcept;

private:
    double sampleRate = 48000.0;
    DelayLine line;
    SineLfoBank<2> lfo; // the slow sweep, then the fast one
    float stateL = 0.0f, stateR = 0.0f;       // output smoothing
    SettleClock settleClock;                  // when the smoothing states are settled
    float smoothing = 1.0f;
};
} // namespace VX
