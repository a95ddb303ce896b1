#pragma once
#include <cmath>

namespace VX
{
// True when every sample of both channels is exactly zero. Stages use it to skip blocks whose output
// is provably zero as well (zero input into zero state).
inline bool isSilent(const float* L, const float* R, int n) noexcept
{
    for (int k = 0; k < n; ++k)
        if (L[k] != 0.0f || R[k] != 0.0f)
            return false;
    return true;
}

// Level below which a decaying filter or feedback state is set to exactly zero: 1e-10, or -200 dBFS, far
// under the 24-bit floor (-144 dBFS) and under the rounding of anything still sounding. It lies far above
// the smallest normal float (1.2e-38, -758 dBFS) on purpose: a state decaying as y += c (0 - y) stops
// moving once c y underflows, which happens just above that floor when denormals are flushed to zero, and
// without flushing it crawls through the denormal range for a long time. Either way it would never reach
// the exact zero that lets a stage skip its silent blocks.
inline constexpr float kRestLevel = 1e-10f;

// y, or exactly 0 once it has decayed below kRestLevel.
inline float settle(float y) noexcept
{
    return std::fabs(y) < kRestLevel ? 0.0f : y;
}

// The moments at which a stage settles states that it does not settle every sample: every kPeriod samples
// of the stage's own count of what it has processed since reset. Settling at the end of each call instead
// would let the caller's block size decide whether a state passing close to zero while it carries sound is
// zeroed, and so change the samples that follow.
class SettleClock
{
public:
    static constexpr int kPeriod = 64;

    void reset() noexcept { done = 0; }

    // Samples from here to the next settling moment, 1 to kPeriod.
    int untilNext() const noexcept { return kPeriod - done; }

    // Counts m samples, at most untilNext(); true when they end on a settling moment.
    bool count(int m) noexcept
    {
        done += m;
        if (done < kPeriod)
            return false;
        done = 0;
        return true;
    }

    // Counts n samples in which every state stayed at exactly zero, so no settling was due.
    void skip(int n) noexcept { done = (done + n % kPeriod) % kPeriod; }

private:
    int done = 0;
};
} // namespace VX
