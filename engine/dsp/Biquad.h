#pragma once
#include "dsp/Silence.h"

namespace VX
{
// Second-order section in transposed direct form II with coefficients normalised by a0.
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    void setCoefficients(float nb0, float nb1, float nb2, float na1, float na2) noexcept
    {
        b0 = nb0; b1 = nb1; b2 = nb2; a1 = na1; a2 = na2;
    }

    void reset() noexcept { s1 = s2 = 0.0f; }

    // Zero state: with zero input the output is exactly zero.
    bool atRest() const noexcept { return s1 == 0.0f && s2 == 0.0f; }

    // Clears a state that has decayed below kRestLevel. Without flushing to zero, the rounding of a
    // decaying state in the denormal range can keep it cycling there for good instead of reaching zero.
    void settle() noexcept
    {
        if (std::fabs(s1) < kRestLevel && std::fabs(s2) < kRestLevel)
            s1 = s2 = 0.0f;
    }

    float process(float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    // Audio EQ cookbook designs. alpha is passed in because the callers differ in how they write it
    // (sin(w)/(2Q), sin(w)/1.4142, ...); w = 2 pi fc / sampleRate.
    void setLowPass(double sampleRate, double fc, double alphaDivisor) noexcept;
    void setHighPass(double sampleRate, double fc, double alphaDivisor) noexcept;
    // Band-pass with constant 0 dB peak gain: b0 = alpha, b1 = 0, b2 = -alpha.
    void setBandPass(double sampleRate, double fc, double alphaDivisor) noexcept;
    // Peaking EQ with linear amplitude A (10^(dB/40)).
    void setPeak(double sampleRate, double fc, double alphaDivisor, double A) noexcept;
};
} // namespace VX
