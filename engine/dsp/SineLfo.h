#pragma once
#include "dsp/SpanMath.h"

#include <cmath>

namespace VX
{
// A bank of N slow sine LFOs on one sample clock. Each lane gives sin and cos of the angle
// kTwoPi x phase + offset, where the phase is a float accumulator in cycles 0..1, advanced by the lane's
// increment every sample and wrapped by subtracting 1.
//
// The phases run exactly as plain float accumulators (their rounding drift included); the sines are not
// evaluated every sample but carried by a double-precision phasor that rotates by the accumulator's actual
// step. Each phasor is set back to std::sin/std::cos of the exact angle every kSpan samples counted from
// reset() and wherever its step changes (a wrap, the phase crossing a power of two, a new increment), so it
// never strays measurably from the true sine and depends on the sample count alone, not on block boundaries.
template <int N>
class SineLfoBank
{
public:
    static constexpr int kSpan = 64;
    // The cycle-to-radian factor the stages have always used, as a float constant.
    static constexpr float kTwoPi = 6.2831853f;

    SineLfoBank() noexcept { reset(); }

    // Per-sample increment (cycles) of one lane; takes effect on the next advance().
    void setIncrement(int lane, float newIncrement) noexcept { increment[lane] = newIncrement; }

    // Constant angle offset (radians) of one lane; keeps the phase.
    void setOffset(int lane, float newOffset) noexcept
    {
        offset[lane] = newOffset;
        synchronise(lane);
    }

    // Every phase to 0 and the clock back to its start.
    void reset() noexcept
    {
        clock = 0;
        for (int j = 0; j < N; ++j)
        {
            phase[j] = 0.0f;
            step[j] = 0.0f;
            stepSin[j] = 0.0;
            stepCos[j] = 1.0;
            synchronise(j);
        }
    }

    // Of the current phase, before advance().
    float currentPhase(int lane = 0) const noexcept { return phase[lane]; }
    double sine(int lane = 0) const noexcept { return s[lane]; }
    double cosine(int lane = 0) const noexcept { return c[lane]; }

    void advance() noexcept
    {
        // The lanes advance side by side, so the rotations vectorise and overlap.
        int stepChanged = 0;
        for (int j = 0; j < N; ++j)
        {
            float next = phase[j] + increment[j];
            // Less 1 or less 0 rather than a choice between floats, which would keep this from vectorising.
            next -= float(next >= 1.0f);
            // Exact while no wrap happens: both phases lie within a factor of two of each other.
            d[j] = next - phase[j];
            phase[j] = next;
            stepChanged |= int(d[j] != step[j]);
        }
        for (int j = 0; j < N; ++j)
        {
            const double rotated = s[j] * stepCos[j] + c[j] * stepSin[j];
            c[j] = c[j] * stepCos[j] - s[j] * stepSin[j];
            s[j] = rotated;
        }
        if (++clock == kSpan)
        {
            clock = 0;
            for (int j = 0; j < N; ++j)
                restart(j);
        }
        else if (stepChanged)
        {
            for (int j = 0; j < N; ++j)
                if (d[j] != step[j])
                    restart(j);
        }
    }

    // The same as taking out[j][k] = centre[j] + depth x float(sine(j)) and then advance(), for k = 0..m-1
    // with m at most kSpan. The accumulators of the whole run come first; when no step changes in it, the
    // phasors only rotate, restarting on the grid, in a loop over the lanes that vectorises. A run in which
    // a step changes goes sample by sample.
    template <int Stride>
    void sweep(float (*out)[Stride], const float* centre, float depth, int m) noexcept
    {
        // The accumulators over the run, all lanes side by side; a step other than the one the rotations are
        // set for sends the run sample by sample.
        float run[kSpan][N];
        float p[N], inc[N], held[N];
        int wrong[N];
        for (int j = 0; j < N; ++j)
        {
            p[j] = phase[j];
            inc[j] = increment[j];
            held[j] = step[j];
            wrong[j] = 0;
        }
        for (int k = 0; k < m; ++k)
            for (int j = 0; j < N; ++j)
            {
                float next = p[j] + inc[j];
                next -= SpanMath::choose(next >= 1.0f, 1.0f, 0.0f);
                wrong[j] |= int(next - p[j] != held[j]);
                p[j] = next;
                run[k][j] = next;
            }
        int changed = 0;
        for (int j = 0; j < N; ++j)
            changed |= wrong[j];
        if (changed != 0)
        {
            for (int k = 0; k < m; ++k)
            {
                for (int j = 0; j < N; ++j)
                    out[j][k] = centre[j] + depth * float(s[j]);
                advance();
            }
            return;
        }

        double ls[N], lc[N];
        for (int j = 0; j < N; ++j)
        {
            ls[j] = s[j];
            lc[j] = c[j];
        }
        for (int k = 0; k < m;)
        {
            const int end = k + kSpan - clock < m ? k + kSpan - clock : m;
            clock += end - k;
            rotate(ls, lc, stepSin, stepCos, out, centre, depth, k, end);
            k = end;
            if (clock == kSpan)
            {
                clock = 0;
                for (int j = 0; j < N; ++j)
                {
                    const double a = double(kTwoPi) * double(run[end - 1][j]) + double(offset[j]);
                    ls[j] = std::sin(a);
                    lc[j] = std::cos(a);
                }
            }
        }
        for (int j = 0; j < N; ++j)
        {
            s[j] = ls[j];
            c[j] = lc[j];
            if (m > 0)
            {
                phase[j] = run[m - 1][j];
                d[j] = step[j];
            }
        }
    }

    // The same as advance() count times, for a stage that skips its work on silence: only the phases run
    // sample by sample; each phasor is set once, at its last restart, and rotated on from there.
    void skip(int count) noexcept
    {
        int rotations[N];
        float restartPhase[N];
        bool restarted[N] = {}, newStep[N] = {};
        for (int j = 0; j < N; ++j)
            rotations[j] = 0;
        for (int k = 0; k < count; ++k)
        {
            const bool grid = ++clock == kSpan;
            if (grid)
                clock = 0;
            for (int j = 0; j < N; ++j)
            {
                float next = phase[j] + increment[j];
                next -= float(next >= 1.0f);
                d[j] = next - phase[j];
                phase[j] = next;
                if (grid || d[j] != step[j])
                {
                    newStep[j] = newStep[j] || d[j] != step[j];
                    step[j] = d[j];
                    restarted[j] = true;
                    restartPhase[j] = next;
                    rotations[j] = 0;
                }
                else
                    ++rotations[j];
            }
        }
        for (int j = 0; j < N; ++j)
        {
            if (newStep[j])
            {
                const double a = double(kTwoPi) * double(step[j]);
                stepSin[j] = std::sin(a);
                stepCos[j] = std::cos(a);
            }
            if (restarted[j])
            {
                const double a = double(kTwoPi) * double(restartPhase[j]) + double(offset[j]);
                s[j] = std::sin(a);
                c[j] = std::cos(a);
            }
            for (int r = 0; r < rotations[j]; ++r)
            {
                const double rotated = s[j] * stepCos[j] + c[j] * stepSin[j];
                c[j] = c[j] * stepCos[j] - s[j] * stepSin[j];
                s[j] = rotated;
            }
        }
    }

private:
    // Samples from..to-1 of sweep() between restarts, on copies the output cannot alias.
    template <int Stride>
    static void rotate(double* sines, double* cosines, const double* sinStep, const double* cosStep,
                       float (*out)[Stride], const float* centre, float depth, int from, int to) noexcept
    {
        double ls[N], lc[N], rs[N], rc[N];
        float mid[N];
        for (int j = 0; j < N; ++j)
        {
            ls[j] = sines[j];
            lc[j] = cosines[j];
            rs[j] = sinStep[j];
            rc[j] = cosStep[j];
            mid[j] = centre[j];
        }
        for (int k = from; k < to; ++k)
        {
            for (int j = 0; j < N; ++j)
                out[j][k] = mid[j] + depth * float(ls[j]);
            for (int j = 0; j < N; ++j)
            {
                const double rotated = ls[j] * rc[j] + lc[j] * rs[j];
                lc[j] = lc[j] * rc[j] - ls[j] * rs[j];
                ls[j] = rotated;
            }
        }
        for (int j = 0; j < N; ++j)
        {
            sines[j] = ls[j];
            cosines[j] = lc[j];
        }
    }

    // Rotation for the lane's latest step, and the phasor set to the exact angle.
    void restart(int j) noexcept
    {
        if (d[j] != step[j])
        {
            step[j] = d[j];
            const double a = double(kTwoPi) * double(d[j]);
            stepSin[j] = std::sin(a);
            stepCos[j] = std::cos(a);
        }
        synchronise(j);
    }

    void synchronise(int j) noexcept
    {
        const double a = double(kTwoPi) * double(phase[j]) + double(offset[j]);
        s[j] = std::sin(a);
        c[j] = std::cos(a);
    }

    double s[N] = {}, c[N] = {};
    double stepSin[N] = {}, stepCos[N] = {};
    float phase[N] = {};
    float increment[N] = {};
    float offset[N] = {};
    float d[N] = {};   // the accumulators' latest actual steps
    float step[N] = {}; // the steps the rotations are set for
    int clock = 0;      // samples since reset(), modulo kSpan
};

using SineLfo = SineLfoBank<1>;
} // namespace VX
