#pragma once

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
} // namespace VX
