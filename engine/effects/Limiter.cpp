#include "effects/Limiter.h"

#include <algorithm>
#include <cmath>

namespace VX
{
Limiter::Limiter()
{
    prepare(48000.0);
}

int Limiter::lookaheadFor(double sampleRate)
{
    return std::max(8, int(std::lround(0.0015 * sampleRate)));
}

void Limiter::prepare(double sampleRate)
{
    length = lookaheadFor(sampleRate);
    // The gain reaches its target to within e^-5 over the look-ahead, i.e. before the peak leaves the delay.
    attack = float(1.0 - std::exp(-5.0 / length));
    release = float(std::exp(-1.0 / (0.12 * sampleRate)));
    delayL.assign(std::size_t(length), 0.0f);
    delayR.assign(std::size_t(length), 0.0f);
    // The window holds `length` values; one more slot for the newest before the oldest expires.
    queueValue.assign(std::size_t(length) + 1, 0.0f);
    queueTime.assign(std::size_t(length) + 1, 0);
    reset();
}

void Limiter::reset() noexcept
{
    std::fill(delayL.begin(), delayL.end(), 0.0f);
    std::fill(delayR.begin(), delayR.end(), 0.0f);
    index = 0;
    gain = 1.0f;
    shortfall = 0.0f;
    queueHead = queueCount = 0;
    now = 0;
}

float Limiter::pushPeak(float level) noexcept
{
    const int capacity = int(queueValue.size());
    // Levels at or below the threshold never decide the gain (with the window's peak there the target is 1
    // whatever it is exactly), so only louder ones enter the queue.
    if (level > kThreshold)
    {
        // An older value no larger than the new one can never be the maximum again.
        while (queueCount > 0)
        {
            int back = queueHead + queueCount - 1;
            if (back >= capacity)
                back -= capacity;
            if (queueValue[std::size_t(back)] > level)
                break;
            --queueCount;
        }
        int slot = queueHead + queueCount;
        if (slot >= capacity)
            slot -= capacity;
        queueValue[std::size_t(slot)] = level;
        queueTime[std::size_t(slot)] = now;
        ++queueCount;
    }

    // Drop what has left the window.
    while (queueCount > 0 && queueTime[std::size_t(queueHead)] <= now - length)
    {
        if (++queueHead >= capacity)
            queueHead = 0;
        --queueCount;
    }
    ++now;
    return queueCount > 0 ? queueValue[std::size_t(queueHead)] : 0.0f;
}

void Limiter::process(float* L, float* R, int n) noexcept
{
    // Nothing above the threshold in the window or in the block, and the gain at rest: the peak stays 0, the
    // gain 1 and the block only passes through the delay.
    if (queueCount == 0 && gain == 1.0f)
    {
        int loud = 0;
        for (int k = 0; k < n; ++k)
            loud |= int(std::fabs(L[k]) > kThreshold) | int(std::fabs(R[k]) > kThreshold);
        if (loud == 0)
        {
            auto finish = [](float v) noexcept { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; };
            for (int k = 0; k < n;)
            {
                const int run = std::min(n - k, length - index);
                float* dl = delayL.data() + index;
                float* dr = delayR.data() + index;
                for (int r = 0; r < run; ++r)
                {
                    const float delayedL = dl[r], delayedR = dr[r];
                    dl[r] = L[k + r];
                    dr[r] = R[k + r];
                    L[k + r] = finish(delayedL * gain);
                    R[k + r] = finish(delayedR * gain);
                }
                k += run;
                index += run;
                if (index >= length)
                    index = 0;
            }
            now += n;
            return;
        }
    }

    // Locals: the output writes could otherwise alias them and force reloads every sample.
    float g = gain, below = shortfall;
    for (int k = 0; k < n; ++k)
    {
        const float left = L[k], right = R[k];

        // A NaN compares false and is left out of the peak; an infinity pulls the gain to 0.
        float level = 0.0f;
        if (std::fabs(left) > level)
            level = std::fabs(left);
        if (std::fabs(right) > level)
            level = std::fabs(right);
        const float peak = pushPeak(level);

        const float target = peak > kThreshold ? kThreshold / peak : 1.0f;
        if (g > target)
        {
            g += (target - g) * attack;
            below = 1.0f - g;
        }
        else if (g != target) // at the target the release leaves the gain where it is
        {
            if (target == 1.0f)
            {
                below *= release;
                if (below < kUnityGap)
                    below = 0.0f;
                g = 1.0f - below;
            }
            else
            {
                g = target + (g - target) * release;
                below = 1.0f - g;
            }
        }

        const float delayedL = delayL[std::size_t(index)];
        const float delayedR = delayR[std::size_t(index)];
        delayL[std::size_t(index)] = left;
        delayR[std::size_t(index)] = right;
        if (++index >= length)
            index = 0;

        // The clamp is the last word before the host: nothing outside full scale, nothing non-finite.
        auto finish = [](float v) noexcept { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; };
        L[k] = finish(delayedL * g);
        R[k] = finish(delayedR * g);
    }
    gain = g;
    shortfall = below;
}
} // namespace VX
