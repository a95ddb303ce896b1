#include "effects/SoloEcho.h"
#include "dsp/Silence.h"

#include <algorithm>
#include <cmath>

namespace VX
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kMaxSeconds = 2.5;
constexpr double kFeedbackCrossfade = 1.0; // 1 = the return carries only the repeats
} // namespace

void SoloEcho::prepare(double newSampleRate, int)
{
    sampleRate = newSampleRate;
    // The longest echo is 2.5 s; the margin keeps the interpolated read inside the line.
    const int length = int(2.6 * sampleRate) + 4;
    left.setSize(length);
    right.setSize(length);
    reset();
}

void SoloEcho::reset() noexcept
{
    left.reset();
    right.reset();
    currentDelay = 0.0f;
    dampL = dampR = 0.0f;
    gain = 0.0f;
    quietRun = left.size();
}

void SoloEcho::process(float* soloL, float* soloR, int n, const EchoParams& p) noexcept
{
    // The send fades in and out over a few milliseconds so switching never clicks.
    const float fade = float(1.0 - std::exp(-kTwoPi * 40.0 / sampleRate));
    const float target = p.on ? 1.0f : 0.0f;

    const double seconds = p.sync ? 60.0 / std::max(p.tempo, 20.0) * double(p.beats)
                                  : double(std::clamp(p.timeMs, 10.0f, 2000.0f)) / 1000.0;
    const float delay = float(std::max(2.0, std::min(kMaxSeconds, seconds) * sampleRate));
    if (currentDelay <= 0.0f)
        currentDelay = delay;
    // A new time glides in over about 80 ms: a tape-like pitch bend instead of a jump in the lines.
    const float glide = float(1.0 - std::exp(-1.0 / (0.08 * sampleRate)));

    const float feedback = 0.95f * std::clamp(p.repeats, 0.0f, 0.9f);
    // Each pass through the loop loses top end, as a tape echo does (about 3 kHz).
    const float damping = float(1.0 - std::exp(-kTwoPi * 800.0 * std::pow(20.0, 0.45) / sampleRate));
    const float wet = float(std::sin(kFeedbackCrossfade * kHalfPi));
    const float dry = float(std::cos(kFeedbackCrossfade * kHalfPi));
    const float returnGain = std::clamp(p.level, 0.0f, 1.0f) * 0.9f;

    const int quietNeeded = left.size();
    if (quietRun >= quietNeeded && isSilent(soloL, soloR, n))
    {
        // Both lines and both damping states are exactly 0, so the return is exactly 0: only the send fade
        // and the delay glide move on. Once a step leaves both where they are, so will every later one.
        const bool settled = gain + (target - gain) * fade == gain
                             && currentDelay + (delay - currentDelay) * glide == currentDelay;
        for (int k = 0; k < n && !settled; ++k)
        {
            gain += (target - gain) * fade;
            currentDelay += (delay - currentDelay) * glide;
        }
        for (int k = 0; k < n; ++k)
        {
            soloL[k] += 0.0f;
            soloR[k] += 0.0f;
        }
        return;
    }

    // Chunks no longer than the shortest delay in them: every tap a chunk reads was written before it began,
    // so both lines are read for the whole chunk first and written after, with the same values as sample by
    // sample. The delay glides from where it is towards its target and never beyond, so those two bound it.
    constexpr int kChunk = 64;
    float sendGain[kChunk], delays[kChunk], tapL[kChunk], tapR[kChunk], pushL[kChunk], pushR[kChunk];
    int loud[kChunk];
    for (int start = 0; start < n; start += kChunk)
    {
        const int m = std::min(kChunk, n - start);
        float* L = soloL + start;
        float* R = soloR + start;
        if (!(std::min(currentDelay, delay) >= float(m)))
        {
            for (int k = 0; k < m; ++k)
            {
                gain += (target - gain) * fade;
                float sendL = L[k] * gain;
                float sendR = R[k] * gain;

                currentDelay += (delay - currentDelay) * glide;
                const float tapLeft = left.read(currentDelay);
                const float tapRight = right.read(currentDelay);
                dampL += (tapLeft - dampL) * damping;
                dampR += (tapRight - dampR) * damping;
                dampL = settle(dampL);
                dampR = settle(dampR);
                left.push((sendL + sendR) / 2.0f + dampR * feedback);
                right.push(dampL * feedback);
                const bool quiet = L[k] == 0.0f && R[k] == 0.0f && dampL == 0.0f && dampR == 0.0f;
                quietRun = quiet ? std::min(quietRun + 1, quietNeeded) : 0;

                sendL = sendL * dry + tapLeft * wet * 1.1f;
                sendR = sendR * dry + tapRight * wet * 1.1f;
                L[k] += sendL * returnGain;
                R[k] += sendR * returnGain;
            }
            continue;
        }

        for (int k = 0; k < m; ++k)
        {
            gain += (target - gain) * fade;
            sendGain[k] = gain;
            currentDelay += (delay - currentDelay) * glide;
            delays[k] = currentDelay;
        }
        left.readAhead(delays, tapL, m);
        right.readAhead(delays, tapR, m);
        for (int k = 0; k < m; ++k)
        {
            dampL += (tapL[k] - dampL) * damping;
            dampR += (tapR[k] - dampR) * damping;
            // Exactly zero once decayed far below hearing: then the lines fill with zeros and the
            // silent shortcut comes back.
            dampL = settle(dampL);
            dampR = settle(dampR);
            pushL[k] = (L[k] * sendGain[k] + R[k] * sendGain[k]) / 2.0f + dampR * feedback;
            pushR[k] = dampL * feedback;
            loud[k] = int(L[k] != 0.0f) | int(R[k] != 0.0f) | int(dampL != 0.0f) | int(dampR != 0.0f);
        }
        left.write(pushL, m);
        right.write(pushR, m);
        int lastLoud = m - 1;
        while (lastLoud >= 0 && loud[lastLoud] == 0)
            --lastLoud;
        quietRun = lastLoud < 0 ? std::min(quietRun + m, quietNeeded) : std::min(m - 1 - lastLoud, quietNeeded);

        for (int k = 0; k < m; ++k)
        {
            const float sendL = L[k] * sendGain[k] * dry + tapL[k] * wet * 1.1f;
            const float sendR = R[k] * sendGain[k] * dry + tapR[k] * wet * 1.1f;
            L[k] += sendL * returnGain;
            R[k] += sendR * returnGain;
        }
    }
}
} // namespace VX
