#include "effects/Speaker.h"
#include "dsp/Silence.h"
#include "dsp/SpanMath.h"

#include <algorithm>
#include <cmath>

namespace VX
{
void Speaker::prepare(double sampleRate)
{
    // Limited below Nyquist so that low rates still give stable filters.
    auto limited = [sampleRate](double hz) { return std::min(hz, 0.45 * sampleRate); };

    highPassL.setHighPass(sampleRate, limited(110.0), 1.4);       // Q 0.7: a small cabinet's bass roll-off
    peakL.setPeak(sampleRate, limited(1900.0), 2.0, 1.2232071); // Q 1, +3.5 dB of cone presence
    lowPassL.setLowPass(sampleRate, limited(7000.0), 1.4);        // Q 0.7: the cone's top end
    highPassR = highPassL;
    peakR = peakL;
    lowPassR = lowPassL;
    reset();
}

void Speaker::reset() noexcept
{
    highPassL.reset();
    peakL.reset();
    lowPassL.reset();
    highPassR.reset();
    peakR.reset();
    lowPassR.reset();
    settleClock.reset();
}

bool Speaker::atRest() const noexcept
{
    bool still = true;
    for (const Biquad* f : { &highPassL, &peakL, &lowPassL, &highPassR, &peakR, &lowPassR })
        still = still && f->atRest();
    return still;
}

void Speaker::process(float* L, float* R, int n) noexcept
{
    // Zero in and zero filter states give exactly zero out.
    if (atRest() && isSilent(L, R, n))
    {
        for (int k = 0; k < n; ++k)
            L[k] = R[k] = 0.0f;
        settleClock.skip(n);
        return;
    }

    // The filters first, the saturation in a pass of its own: its samples do not depend on each other,
    // so they overlap instead of waiting on the filter chain.
    for (int start = 0, m = 0; start < n; start += m)
    {
        m = std::min(n - start, settleClock.untilNext());
        for (int k = start; k < start + m; ++k)
        {
            L[k] = lowPassL.process(peakL.process(highPassL.process(L[k])));
            R[k] = lowPassR.process(peakR.process(highPassR.process(R[k])));
        }
        // States left far below hearing become exactly zero, and the shortcut above comes back. Every 64
        // samples is enough: the states feed nothing but their own chain, so wherever they fell below the
        // rest level, the next settling moment catches them.
        if (settleClock.count(m))
            for (Biquad* f : { &highPassL, &peakL, &lowPassL, &highPassR, &peakR, &lowPassR })
                f->settle();
    }
    // tanh(1.2 y) / 1.2 keeps unity gain for quiet signals and rounds peaks off towards 1/1.2.
    for (int k = 0; k < n; ++k)
    {
        L[k] = SpanMath::tanhFloat(1.2f * L[k]) / 1.2f;
        R[k] = SpanMath::tanhFloat(1.2f * R[k]) / 1.2f;
    }
}
} // namespace VX
