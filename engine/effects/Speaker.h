#pragma once
#include "dsp/Biquad.h"

namespace VX
{
// Small-loudspeaker colouring: no deep bass, a presence lift, a soft top and gentle cone saturation.
// Volume is applied by the caller.
class Speaker
{
public:
    // Sets the filter coefficients for this rate (no allocation).
    void prepare(double sampleRate);
    void reset() noexcept;
    void process(float* L, float* R, int n) noexcept;

    // Every filter state exactly zero: silence in gives silence out, at the cost of a check.
    bool atRest() const noexcept;

private:
    // High-pass, peak, low-pass, in series; left and right share coefficients.
    Biquad highPassL, peakL, lowPassL;
    Biquad highPassR, peakR, lowPassR;
    SettleClock settleClock; // when the filter states are settled
};
} // namespace VX
