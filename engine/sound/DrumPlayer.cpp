#include "sound/DrumPlayer.h"
#include "dsp/Silence.h"

#include <algorithm>
#include <cmath>

namespace VX
{
namespace
{
constexpr int kOpenHat = 6;
constexpr int kCrash = 10;
constexpr int kRide = 11;

// Constant-power pan that is unity (within rounding of the constant) in the centre.
constexpr float kPanNorm = 1.4142f;
} // namespace

void DrumPlayer::prepare(double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    for (auto& v : voices)
        v.active = false;
    lowpassState.fill(0.0f);
}

float DrumPlayer::lowpassCoefficient(double outputRate, float romRate) noexcept
{
    const float sr = float(outputRate);
    const float fc = std::min(0.4f * sr, 0.42f * romRate);
    return 1.0f - std::exp(-2.0f * 3.14159265f * fc / sr);
}

void DrumPlayer::trigger(int instrument, float velocity, float tune) noexcept
{
    if (rom == nullptr || instrument < 0 || instrument >= kDrumCount)
        return;
    const auto& sample = rom->samples[size_t(instrument)];
    if (sample.empty())
        return;

    // A closed or pedal hat closes the cymbals that an open hat left ringing.
    if (instrument == 4 || instrument == 5)
    {
        const float step = float(1.0 / std::max(1.0, 0.01 * sampleRate));
        for (auto& v : voices)
            if (v.active && v.instrument == kOpenHat && v.fadeStep <= 0.0f)
                v.fadeStep = step;
    }

    // A drum hit again damps its previous hit quickly; cymbals a little slower so they do not choke audibly.
    const double fadeTime = (instrument == kCrash || instrument == kRide) ? 0.025 : 0.004;
    const float sameStep = float(1.0 / std::max(1.0, fadeTime * sampleRate));
    for (auto& v : voices)
        if (v.active && v.instrument == instrument && v.fadeStep <= 0.0f)
            v.fadeStep = sameStep;

    // Search from a rotating start; with every voice busy the one at the start is cut.
    int chosen = nextVoice;
    for (int k = 0; k < kVoiceCount; ++k)
    {
        const int candidate = (nextVoice + k) % kVoiceCount;
        if (!voices[size_t(candidate)].active)
        {
            chosen = candidate;
            break;
        }
    }
    nextVoice = (chosen + 1) % kVoiceCount;

    Voice& v = voices[size_t(chosen)];
    v.sample = &sample;
    v.pos = 0.0;
    v.rate = double(rom->rate) / sampleRate;
    if (std::fabs(tune) > 0.0001f)
        v.rate *= std::pow(2.0, double(std::clamp(tune, -24.0f, 24.0f)) / 12.0);
    v.gain = velocity;
    const float p = kPan[size_t(instrument)];
    v.gainL = std::sqrt((1.0f - p) / 2.0f) * kPanNorm;
    v.gainR = std::sqrt((1.0f + p) / 2.0f) * kPanNorm;
    v.env = 1.0f;
    v.fadeStep = 0.0f;
    v.instrument = instrument;
    v.active = true;
}

void DrumPlayer::render(float* L, float* R, int n) noexcept
{
    bool anyVoice = false;
    for (auto& v : voices)
    {
        if (!v.active)
            continue;
        anyVoice = true;
        // Locals: the bus writes could otherwise alias the voice's members and force reloads every sample.
        const float* data = v.sample->data();
        const double length = double(v.sample->size());
        const float gain = v.gain, gainL = v.gainL, gainR = v.gainR, fadeStep = v.fadeStep;
        const double rate = v.rate;
        double pos = v.pos;
        float env = v.env;
        bool active = true;
        for (int k = 0; k < n; ++k)
        {
            if (pos >= length)
            {
                active = false;
                break;
            }
            const float s = data[size_t(pos)] * gain * env;
            L[k] += s * gainL;
            R[k] += s * gainR;
            pos += rate;
            if (fadeStep > 0.0f)
            {
                env -= fadeStep;
                if (env <= 0.0f)
                {
                    active = false;
                    break;
                }
            }
        }
        v.pos = pos;
        v.env = env;
        v.active = active;
    }

    if (!lowpass)
        return;
    if (!anyVoice)
    {
        // Zero in and zero state give exactly zero out: nothing to filter.
        bool still = true;
        for (float y : lowpassState)
            still = still && y == 0.0f;
        if (still && isSilent(L, R, n))
        {
            for (int k = 0; k < n; ++k)
                L[k] = R[k] = 0.0f;
            return;
        }
    }
    const float c = lowpassCoef;
    float* channels[2] = { L, R };
    for (int ch = 0; ch < 2; ++ch)
    {
        float y1 = lowpassState[size_t(2 * ch)], y2 = lowpassState[size_t(2 * ch + 1)];
        float* x = channels[ch];
        for (int k = 0; k < n; ++k)
        {
            y1 += c * (x[k] - y1);
            y2 += c * (y1 - y2);
            // Exactly zero once decayed far below hearing, so that the silent shortcut above comes back.
            y1 = settle(y1);
            y2 = settle(y2);
            x[k] = y2;
        }
        lowpassState[size_t(2 * ch)] = y1;
        lowpassState[size_t(2 * ch + 1)] = y2;
    }
}
} // namespace VX
