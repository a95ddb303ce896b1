#include "effects/Reverb.h"
#include "dsp/Silence.h"

#include <algorithm>
#include <cmath>

namespace VX
{
namespace
{
constexpr double kTwoPiD = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;

// Unrelated lengths in seconds, so the echoes of the eight lines seldom coincide.
constexpr double kLineSeconds[8] = {0.0297, 0.0371, 0.0411, 0.0437, 0.0531, 0.0593, 0.0679, 0.0731};
// Input signs spread the mono input over the lines without favouring any output channel.
constexpr float kInputSign[8] = {+1.0f, -1.0f, +1.0f, -1.0f, +1.0f, +1.0f, -1.0f, -1.0f};
// 1/sqrt(8) makes the 8 x 8 Hadamard matrix orthonormal, so the mixing itself neither gains nor loses energy.
constexpr float kNorm = 0.35355339f;

// In-place Walsh-Hadamard transform in Sylvester order: element j becomes the sum over k of
// (-1)^popcount(j & k) x v[k]. Butterflies of width 1, 2 and 4, spelt out so they stay in registers.
inline void hadamard8(float* v) noexcept
{
    const float a0 = v[0] + v[1], a1 = v[0] - v[1], a2 = v[2] + v[3], a3 = v[2] - v[3];
    const float a4 = v[4] + v[5], a5 = v[4] - v[5], a6 = v[6] + v[7], a7 = v[6] - v[7];
    const float b0 = a0 + a2, b2 = a0 - a2, b1 = a1 + a3, b3 = a1 - a3;
    const float b4 = a4 + a6, b6 = a4 - a6, b5 = a5 + a7, b7 = a5 - a7;
    v[0] = b0 + b4;
    v[4] = b0 - b4;
    v[1] = b1 + b5;
    v[5] = b1 - b5;
    v[2] = b2 + b6;
    v[6] = b2 - b6;
    v[3] = b3 + b7;
    v[7] = b3 - b7;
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
        lfo.setIncrement(j, float((0.37 + 0.0481 * j) / sampleRate));
        lfo.setOffset(j, float(j));
    }
    // The shortest tap distance is the shortest centre less the 6 sample sweep; one sample of margin for
    // the interpolation's second tap.
    const float shortest = *std::min_element(length.begin(), length.end()) + 8.0f - 6.0f;
    chunkLimit = std::clamp(int(shortest) - 2, 1, kChunk);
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
    lfo.reset();
    settleClock.reset();
    quietRun = quietNeeded;
}

void Reverb::process(float* sendL, float* sendR, int n) noexcept
{
    if (n <= 0)
        return;

    if (quietRun >= quietNeeded && isSilent(sendL, sendR, n))
    {
        // Every line, the pre-delay and the damping states are exactly 0: the output is exactly 0 too. The
        // LFOs keep running as they would have.
        for (int k = 0; k < n; ++k)
        {
            sendL[k] = sendL[k] * dryGain + 0.0f;
            sendR[k] = sendR[k] * dryGain + 0.0f;
        }
        lfo.skip(n);
        settleClock.skip(n);
        return;
    }

    const float coefficient = dampCoefficient;
    const double preDelayRead = double(preDelaySamples);
    const float dry = dryGain, wetGain = outputGain;

    // Working copies: the writes below could otherwise alias the members and force reloads every sample.
    SineLfoBank<kLines> sweep = lfo;
    float centre[kLines], gain[kLines], d[kLines];
    for (int j = 0; j < kLines; ++j)
    {
        const auto i = std::size_t(j);
        centre[j] = length[i] + 8.0f;
        gain[j] = lineGain[i];
        d[j] = damp[i];
    }
    int run = quietRun;
    const float preDelayTap = preDelaySamples - 1.0f; // exact
    const int preDelayAhead = int(preDelayTap);
    float preDelayTaps[kChunk];
    std::fill(preDelayTaps, preDelayTaps + kChunk, preDelayTap);

    // Chunks no longer than the shortest line delay: every tap a chunk reads was written before the chunk
    // began, so each line is read for the whole chunk first and written after, with the same values as
    // reading and writing sample by sample. A chunk also ends at each settling moment.
    SettleClock clock = settleClock;
    float x[kChunk], in[kChunk], tap[kLines][kChunk], feed[kLines][kChunk], state[kLines][kChunk];
    for (int start = 0, m = 0; start < n; start += m)
    {
        m = std::min({ chunkLimit, clock.untilNext(), n - start });
        float* L = sendL + start;
        float* R = sendR + start;
        for (int k = 0; k < m; ++k)
            in[k] = (L[k] + R[k]) / 2.0f;
        if (m <= preDelayAhead)
        {
            // Read at distance d after a push is read at d - 1 before it: with the whole chunk older than
            // that, the chunk is read first and written after.
            preDelay.readAhead(preDelayTaps, x, m);
            preDelay.write(in, m);
        }
        else
            for (int k = 0; k < m; ++k)
            {
                preDelay.push(in[k]);
                x[k] = preDelay.read(preDelayRead);
            }

        // Each line's length wobbles by +-6 samples at its own rate, which smears the modal ringing.
        float delay[kLines][kChunk];
        sweep.sweep(delay, centre, 6.0f, m);
        for (int j = 0; j < kLines; ++j)
            lines[std::size_t(j)].readAhead(delay[j], tap[j], m);

        // The eight damping filters are the only state that runs from sample to sample: one step of eight
        // lanes per sample. Mixing, feeding back and the output then work on whole arrays.
        for (int k = 0; k < m; ++k)
            for (int j = 0; j < kLines; ++j)
            {
                d[j] += (gain[j] * tap[j][k] - d[j]) * coefficient;
                state[j][k] = d[j];
            }

        int loud[kChunk];
        for (int k = 0; k < m; ++k)
            loud[k] = int(in[k] != 0.0f) | int(x[k] != 0.0f) | int(state[0][k] != 0.0f) | int(state[1][k] != 0.0f)
                      | int(state[2][k] != 0.0f) | int(state[3][k] != 0.0f) | int(state[4][k] != 0.0f)
                      | int(state[5][k] != 0.0f) | int(state[6][k] != 0.0f) | int(state[7][k] != 0.0f);
        int lastLoud = m - 1;
        while (lastLoud >= 0 && loud[lastLoud] == 0)
            --lastLoud;
        run = lastLoud < 0 ? std::min(run + m, quietNeeded) : std::min(m - 1 - lastLoud, quietNeeded);

        for (int k = 0; k < m; ++k)
        {
            float mixed[kLines];
            for (int j = 0; j < kLines; ++j)
                mixed[j] = state[j][k];
            hadamard8(mixed);
            // What goes back into the lines becomes exactly zero once it has decayed far below hearing, so
            // the loop dies out to zeros and the silent shortcut comes back. Settled here rather than in the
            // damping step, where it would lengthen the chain each sample waits on.
            for (int j = 0; j < kLines; ++j)
                feed[j][k] = settle(kNorm * mixed[j] + kInputSign[j] * x[k]);

            const float* s0 = state[0];
            const float* s1 = state[1];
            const float* s2 = state[2];
            const float* s3 = state[3];
            const float* s4 = state[4];
            const float* s5 = state[5];
            const float* s6 = state[6];
            const float* s7 = state[7];
            const float wetL = kNorm * (s0[k] + s1[k] - s2[k] + s3[k] - s4[k] + s5[k] + s6[k] - s7[k]);
            const float wetR = kNorm * (s0[k] - s1[k] + s2[k] + s3[k] + s4[k] - s5[k] + s6[k] - s7[k]);
            L[k] = L[k] * dry + wetL * wetGain;
            R[k] = R[k] * dry + wetR * wetGain;
        }

        for (int j = 0; j < kLines; ++j)
            lines[std::size_t(j)].write(feed[j], m);
        // Once the lines hold only zeros the damping states fall away by half every sample; settled every
        // 64 samples they become exact zeros long before they could reach the denormal range.
        if (clock.count(m))
            for (int j = 0; j < kLines; ++j)
                d[j] = settle(d[j]);
    }

    lfo = sweep;
    settleClock = clock;
    for (int j = 0; j < kLines; ++j)
        damp[std::size_t(j)] = d[j];
    quietRun = run;
}
} // namespace VX
