#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

namespace VX
{
// Slow sine LFO: sin and cos of the angle 2 pi x phase + offset, where the phase is a float accumulator in
// cycles 0..1, advanced by a fixed increment every sample and wrapped by subtracting 1.
//
// The phase runs exactly as a plain float accumulator would (its rounding drift included), but the sine is
// not evaluated every sample: a double-precision phasor rotates by the accumulator's actual step. It is set
// back to std::sin/std::cos of the exact angle every kSpan samples and wherever that step changes (the phase
// crossing a power of two, a wrap, a new increment), points that follow from the sample stream alone.
// Stages take their sines through sineAt/sineOf, which yield exactly the float library sine of the stage's
// own float angle: what a stage plays depends neither on the phasor's rounding nor on block boundaries.
class SineLfo
{
public:
    static constexpr int kSpan = 64;
    // The cycle-to-radian factor the stages have always used, as a float constant.
    static constexpr float kTwoPi = 6.2831853f;

    // Sets the per-sample increment (cycles) and the constant angle offset (radians); keeps the phase.
    void setIncrement(float newIncrement) noexcept { increment = newIncrement; }
    void setOffset(float newOffset) noexcept
    {
        offset = newOffset;
        synchronise();
    }

    void reset(float newPhase = 0.0f) noexcept
    {
        phase = newPhase;
        synchronise();
    }

    float currentPhase() const noexcept { return phase; }
    // Of the current phase, before advance().
    double sine() const noexcept { return s; }
    double cosine() const noexcept { return c; }

    // What std::sin(angle), the float library sine, gives for a float angle that a stage works out from the
    // current phase in float arithmetic (kTwoPi * phase + offset). That angle differs from the exact one by
    // its rounding only, so one step of Taylor's series, sin(a + d) = sin a + d cos a, gives its sine far
    // beyond float precision; `nearest` is that sine rounded to float. The library, accurate to a little
    // over half an ulp, returns the same float unless the sine lies close to halfway between two floats;
    // there `other` is the neighbour it may return instead (elsewhere other == nearest).
    struct Sine
    {
        float nearest, other;
    };
    Sine sineAt(float angle) const noexcept { return candidates(sineOf(angle)); }

    // That sine itself, in double, for a caller that bounds the library's rounding on its own.
    double sineOf(float angle) const noexcept { return s + (double(angle) - exactAngle()) * c; }

    // The same for an angle a constant shift away from the LFO's own, with the shift's sine and cosine
    // worked out once by the caller: sin(x + o) = sin x cos o + cos x sin o.
    Sine sineAt(float angle, double shift, double shiftSin, double shiftCos) const noexcept
    {
        const double sn = s * shiftCos + c * shiftSin;
        const double cs = c * shiftCos - s * shiftSin;
        return candidates(sn + (double(angle) - (exactAngle() + shift)) * cs);
    }

    // f(std::sin(angle)) for a stage's float formula f. A delay tap swept by a sine hears a one-ulp change
    // in it whenever that moves the rounded delay, so the library is asked whenever its rounding could
    // change f's result: rarely, as both candidates nearly always give the same value.
    template <class F>
    static float resolve(float angle, Sine sine, F f) noexcept
    {
        const float r = f(sine.nearest);
        return f(sine.other) == r ? r : f(std::sin(angle));
    }

    // For a stage that skips its work on silence: skipSample() runs only the phase, and resume() sets the
    // phasor from it once the silent stretch is over. The sines a stage takes through sineAt/sineOf are
    // then as exact as ever.
    void skipSample() noexcept
    {
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
    void resume() noexcept { synchronise(); }

    void advance() noexcept
    {
        float next = phase + increment;
        if (next >= 1.0f)
            next -= 1.0f;
        // Exact while no wrap happens: both phases lie within a factor of two of each other.
        const float d = next - phase;
        phase = next;
        if (--countdown > 0 && d == step)
        {
            const double rotated = s * stepCos + c * stepSin;
            c = c * stepCos - s * stepSin;
            s = rotated;
            return;
        }
        if (d != step)
        {
            step = d;
            const double a = double(kTwoPi) * double(d);
            stepSin = std::sin(a);
            stepCos = std::cos(a);
        }
        synchronise();
    }

private:
    // A sine within 1/8 ulp of a float rounding boundary may be rounded either way by the library.
    static Sine candidates(double v) noexcept
    {
        const double margin = std::fabs(v) * 0x1p-27;
        const float nearest = float(v);
        const float below = float(v - margin), above = float(v + margin);
        // At least one of below and above is nearest, so their bit patterns' exclusive or leaves the other
        // one (or nearest itself), without a branch that would mispredict on every fifth sine.
        std::uint32_t b, a, m;
        std::memcpy(&b, &below, 4);
        std::memcpy(&a, &above, 4);
        std::memcpy(&m, &nearest, 4);
        const std::uint32_t o = b ^ a ^ m;
        float other;
        std::memcpy(&other, &o, 4);
        return { nearest, other };
    }

    double exactAngle() const noexcept { return double(kTwoPi) * double(phase) + double(offset); }

    void synchronise() noexcept
    {
        const double a = exactAngle();
        s = std::sin(a);
        c = std::cos(a);
        countdown = kSpan;
    }

    float phase = 0.0f;
    float increment = 0.0f;
    float offset = 0.0f;
    float step = -1.0f; // the accumulator's last actual step; no real step equals -1
    double stepSin = 0.0, stepCos = 1.0;
    double s = 0.0, c = 1.0;
    int countdown = kSpan;
};
} // namespace VX
