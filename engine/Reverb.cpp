#include "Reverb.h"

#include <algorithm>
#include <cmath>

namespace VX
{
namespace
{
constexpr double kTwoPiD = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
constexpr float kTwoPi = 6.2831853f;

// Unrelated lengths in seconds, so the echoes of the eight lines seldom coincide.
constexpr double kLineSeconds[8] = {0.0297, 0.0371, 0.0411, 0.0437, 0.0531, 0.0593, 0.0679, 0.0731};
// Input signs spread the mono input over the lines without favouring any output channel.
constexpr float kInputSign[8] = {+1.0f, -1.0f, +1.0f, -1.0f, +1.0f, +1.0f, -1.0f, -1.0f};
// 1/sqrt(8) makes the 8 x 8 Hadamard matrix orthonormal, so the mixing itself neither gains nor loses energy.
constexpr float kNorm = 0.35355339f;

// In-place Walsh-Hadamard transform in Sylvester order: element j becomes the sum over k of
// (-1)^popcount(j & k) x v[k].
inline void hadamard8(float* v) noexcept
{
    for (int half = 1; half < 8; half *= 2)
        for (int i = 0; i < 8; i += 2 * half)
            for (int j = i; j < i + half; ++j)
            {
                const float a = v[j], b = v[j + half];
                v[j] = a + b;
                v[j + half] = a - b;
            }
}
} // namespace

void Reverb::prepare(double newSampleRate, int)
{
    sampleRate = newSampleRate;
    preDelay.setSize(int(0.11 * sampleRate) + 4);
    for (int j = 0; j < kLines; ++j)
    {
        baseLength[std::size_t(j)] = float(sampleRate * kLineSeconds[j] * 1.4);
        // 64 samples of room beyond the base length cover the +-6 sample sweep and the 8 sample offset.
        lines[std::size_t(j)].setSize(int(baseLength[std::size_t(j)] + 64.0f) + 4);
    }

    const double t60 = 0.3 * std::pow(40.0, double(kSize));
    const double scale = 0.55 + 0.45 * double(kSize);
    double energyLoss = 0.0;
    for (int j = 0; j < kLines; ++j)
    {
        const auto i = std::size_t(j);
        length[i] = float(double(baseLength[i]) * scale);
        lineGain[i] = float(std::pow(10.0, -3.0 * double(length[i]) / (t60 * sampleRate)));
        energyLoss += 1.0 - double(lineGain[i]) * double(lineGain[i]);
        phaseIncrement[i] = float((0.37 + 0.0481 * j) / sampleRate);
    }
    quietNeeded = preDelay.size();
    for (const auto& line : lines)
        quietNeeded = std::max(quietNeeded, line.size());

    const double fc = 16000.0 * std::pow(0.1125, double(kDamping));
    dampCoefficient = float(1.0 - std::exp(-kTwoPiD * fc / sampleRate));
    preDelaySamples = float(std::max(1.0, double(kPreDelay) * 0.1 * sampleRate));
    // Scale the output by the energy the loop loses per pass, so the tail level does not depend on T60.
    const double sw = std::sin(double(kWet) * kHalfPi);
    outputGain = float(1.6 * std::sqrt(energyLoss / 8.0) * sw);
    dryGain = float(std::cos(double(kWet) * kHalfPi));

    reset();
}

void Reverb::reset() noexcept
{
    preDelay.reset();
    for (auto& line : lines)
        line.reset();
    damp.fill(0.0f);
    phase.fill(0.0f);
    quietRun = quietNeeded;
}

void Reverb::process(float* sendL, float* sendR, int n) noexcept
{
    if (n <= 0)
        return;

    bool silentInput = true;
    for (int k = 0; k < n; ++k)
        silentInput = silentInput && sendL[k] == 0.0f && sendR[k] == 0.0f;
    if (silentInput && quietRun >= quietNeeded)
    {
        // Every line, the pre-delay and the damping states are exactly 0: the output is exactly 0 too. The
        // LFOs keep running as they would have.
        for (int k = 0; k < n; ++k)
        {
            sendL[k] = sendL[k] * dryGain + 0.0f;
            sendR[k] = sendR[k] * dryGain + 0.0f;
        }
        for (int j = 0; j < kLines; ++j)
        {
            const auto i = std::size_t(j);
            float p = phase[i];
            for (int k = 0; k < n; ++k)
            {
                p += phaseIncrement[i];
                if (p >= 1.0f)
                    p -= 1.0f;
            }
            phase[i] = p;
        }
        return;
    }

    const float coefficient = dampCoefficient;
    const double preDelayRead = double(preDelaySamples);
    const float dry = dryGain, wetGain = outputGain;

    // Working copies: the line writes could otherwise alias the members and force reloads every sample.
    float ph[kLines], inc[kLines], centre[kLines], gain[kLines], d[kLines];
    for (int j = 0; j < kLines; ++j)
    {
        const auto i = std::size_t(j);
        ph[j] = phase[i];
        inc[j] = phaseIncrement[i];
        centre[j] = length[i] + 8.0f;
        gain[j] = lineGain[i];
        d[j] = damp[i];
    }
    int run = quietRun;

    for (int k = 0; k < n; ++k)
    {
        const float in = (sendL[k] + sendR[k]) / 2.0f;
        preDelay.push(in);
        const float x = preDelay.read(preDelayRead);

        // Each line's length wobbles by +-6 samples at its own rate, which smears the modal ringing.
        float delay[kLines];
        for (int j = 0; j < kLines; ++j)
        {
            delay[j] = centre[j] + 6.0f * std::sin(kTwoPi * ph[j] + float(j));
            ph[j] += inc[j];
            if (ph[j] >= 1.0f)
                ph[j] -= 1.0f;
        }
        bool quiet = in == 0.0f && x == 0.0f;
        for (int j = 0; j < kLines; ++j)
        {
            const float tap = lines[std::size_t(j)].read(delay[j]);
            d[j] += (gain[j] * tap - d[j]) * coefficient;
            quiet = quiet && d[j] == 0.0f;
        }
        run = quiet ? std::min(run + 1, quietNeeded) : 0;

        float mixed[kLines];
        for (int j = 0; j < kLines; ++j)
            mixed[j] = d[j];
        hadamard8(mixed);
        for (int j = 0; j < kLines; ++j)
            lines[std::size_t(j)].push(kNorm * mixed[j] + kInputSign[j] * x);

        const float wetL = kNorm * (d[0] + d[1] - d[2] + d[3] - d[4] + d[5] + d[6] - d[7]);
        const float wetR = kNorm * (d[0] - d[1] + d[2] + d[3] + d[4] - d[5] + d[6] - d[7]);
        sendL[k] = sendL[k] * dry + wetL * wetGain;
        sendR[k] = sendR[k] * dry + wetR * wetGain;
    }

    for (int j = 0; j < kLines; ++j)
    {
        phase[std::size_t(j)] = ph[j];
        damp[std::size_t(j)] = d[j];
    }
    quietRun = run;
}
} // namespace VX
