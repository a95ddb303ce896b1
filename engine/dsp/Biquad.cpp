/*
 * Computes audio EQ cookbook coefficients for Biquad in double precision, divides each term by a0
 * and narrows the results to float through setCoefficients. The state s1 and s2 is left as it was,
 * so coefficients can change between samples without a reset.
 */
#include "dsp/Biquad.h"

#include <cmath>

namespace VX
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;
}

void Biquad::setLowPass(double sampleRate, double fc, double alphaDivisor) noexcept
{
    // Example: fc 1000 Hz at 48000 Hz gives w ≈ 0.1309 rad; with divisor 1.4142, alpha ≈ 0.0923.
    const double w = kTwoPi * fc / sampleRate;
    const double cw = std::cos(w), alpha = std::sin(w) / alphaDivisor;
    const double a0 = 1.0 + alpha;
    setCoefficients(float((1.0 - cw) / 2.0 / a0), float((1.0 - cw) / a0), float((1.0 - cw) / 2.0 / a0),
                    float(-2.0 * cw / a0), float((1.0 - alpha) / a0));
}

void Biquad::setHighPass(double sampleRate, double fc, double alphaDivisor) noexcept
{
    const double w = kTwoPi * fc / sampleRate;
    const double cw = std::cos(w), alpha = std::sin(w) / alphaDivisor;
    const double a0 = 1.0 + alpha;
    setCoefficients(float((1.0 + cw) / 2.0 / a0), float(-(1.0 + cw) / a0), float((1.0 + cw) / 2.0 / a0),
                    float(-2.0 * cw / a0), float((1.0 - alpha) / a0));
}

void Biquad::setBandPass(double sampleRate, double fc, double alphaDivisor) noexcept
{
    const double w = kTwoPi * fc / sampleRate;
    const double cw = std::cos(w), alpha = std::sin(w) / alphaDivisor;
    const double a0 = 1.0 + alpha;
    setCoefficients(float(alpha / a0), 0.0f, float(-alpha / a0), float(-2.0 * cw / a0), float((1.0 - alpha) / a0));
}

void Biquad::setPeak(double sampleRate, double fc, double alphaDivisor, double A) noexcept
{
    const double w = kTwoPi * fc / sampleRate;
    const double cw = std::cos(w), alpha = std::sin(w) / alphaDivisor;
    // Here a0 is 1 + alpha/A rather than 1 + alpha, and every stored coefficient is divided by
    // that value.
    const double a0 = 1.0 + alpha / A;
    setCoefficients(float((1.0 + alpha * A) / a0), float(-2.0 * cw / a0), float((1.0 - alpha * A) / a0),
                    float(-2.0 * cw / a0), float((1.0 - alpha / A) / a0));
}
} // namespace VX
