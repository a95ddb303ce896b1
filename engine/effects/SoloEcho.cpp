#include "effects/SoloEcho.h"
#include "dsp/Silence.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VX
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kMaxSeconds = 2.5;
constexpr double kFeedbackCrossfade = 1.0; // 1 = the return carries only the repeats
constexpr float kSmallestNormal = std::numeric_limits<float>::min();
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

    for (int k = 0; k < n; ++k)
    {
        gain += (target - gain) * fade;
        float sendL = soloL[k] * gain;
        float sendR = soloR[k] * gain;

        currentDelay += (delay - currentDelay) * glide;
        const float tapL = left.read(currentDelay);
        const float tapR = right.read(currentDelay);
        dampL += (tapL - dampL) * damping;
        dampR += (tapR - dampR) * damping;
        // A dying tail would otherwise circle through the subnormal range for many repeats, each operation
        // on it many times slower than usual; as zero it sounds the same and lets the lines fall silent.
        dampL = std::fabs(dampL) < kSmallestNormal ? 0.0f : dampL;
        dampR = std::fabs(dampR) < kSmallestNormal ? 0.0f : dampR;
        left.push((sendL + sendR) / 2.0f + dampR * feedback);
        right.push(dampL * feedback);
        const bool quiet = soloL[k] == 0.0f && soloR[k] == 0.0f && dampL == 0.0f && dampR == 0.0f;
        quietRun = quiet ? std::min(quietRun + 1, quietNeeded) : 0;

        sendL = sendL * dry + tapL * wet * 1.1f;
        sendR = sendR * dry + tapR * wet * 1.1f;
        soloL[k] += sendL * returnGain;
        soloR[k] += sendR * returnGain;
    }
}
} // namespace VX
