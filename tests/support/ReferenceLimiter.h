#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

// The output limiter written the plain way: the whole look-ahead window is scanned for every sample.
// Header-only so that tests and benchmarks can both hold the shipped limiter against it.
namespace VXTest
{
class ReferenceLimiter
{
public:
    explicit ReferenceLimiter(double sampleRate)
        : length(std::max(8, int(std::lround(0.0015 * sampleRate)))),
          attack(float(1.0 - std::exp(-5.0 / length))),
          release(float(std::exp(-1.0 / (0.12 * sampleRate)))),
          delayL(std::size_t(length), 0.0f), delayR(std::size_t(length), 0.0f), window(std::size_t(length), 0.0f)
    {
    }

    int lookahead() const { return length; }

    void process(float* L, float* R, int n)
    {
        for (int k = 0; k < n; ++k)
        {
            const float left = L[k], right = R[k];
            // NaN compares false, so it never becomes the window value or the peak.
            float level = 0.0f;
            if (std::fabs(left) > level)
                level = std::fabs(left);
            if (std::fabs(right) > level)
                level = std::fabs(right);
            window[std::size_t(index)] = level;
            float peak = 0.0f;
            for (float w : window)
                if (w > peak)
                    peak = w;

            const float target = peak > 0.891f ? 0.891f / peak : 1.0f;
            if (gain > target)
            {
                gain += (target - gain) * attack;
                below = 1.0f - gain;
            }
            else if (target < 1.0f)
            {
                gain = target + (gain - target) * release;
                below = 1.0f - gain;
            }
            else
            {
                // Back to unity on the distance below 1, which keeps its precision; within 1e-6 it is 1.
                below *= release;
                below = below < 1e-6f ? 0.0f : below;
                gain = 1.0f - below;
            }

            const float delayedL = delayL[std::size_t(index)], delayedR = delayR[std::size_t(index)];
            delayL[std::size_t(index)] = left;
            delayR[std::size_t(index)] = right;
            index = (index + 1) % length;

            auto finish = [](float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; };
            L[k] = finish(delayedL * gain);
            R[k] = finish(delayedR * gain);
        }
    }

private:
    int length;
    float attack, release;
    std::vector<float> delayL, delayR, window;
    int index = 0;
    float gain = 1.0f;
    float below = 0.0f; // 1 - gain
};
} // namespace VXTest
