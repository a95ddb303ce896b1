#include "sound/KitSynthesis.h"

#include "dsp/Biquad.h"
#include "dsp/Xorshift.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace VX
{
namespace
{
constexpr float kRate = float(kSynthesisRate);
constexpr double kTwoPi = 6.283185307179586;

enum Drum
{
    kKick, kSnare, kRim, kClap, kClosedHat, kPedalHat, kOpenHat, kLowTom, kMidTom, kHighTom,
    kCrash, kRide, kCowbell, kClave, kShaker, kConga
};

// Time of sample k, rounded to float like every other sound-making value.
inline float timeAt(int k) noexcept { return float(double(k) / kSynthesisRate); }

// The product stays in float before it is widened: that rounding decides the last sample of a length.
inline int lengthOf(float seconds) noexcept { return int(double(seconds) * kSynthesisRate); }

// exp(-t/T): the decay shape every recipe is built from.
inline float e(float t, float T) noexcept { return std::exp(-t / T); }

inline float attack(float t, float rise) noexcept { return std::min(1.0f, t / rise); }

inline float clampHz(float f) noexcept { return std::clamp(f, 10.0f, 21600.0f); }

// Square wave with a float phase that is advanced before it is read.
struct Square
{
    float phase = 0.0f;
    float inc = 0.0f;

    void setFrequency(float hz) noexcept { inc = hz / kRate; }

    float next() noexcept
    {
        phase += inc;
        if (phase >= 1.0f)
            phase -= 1.0f;
        return phase < 0.5f ? 1.0f : -1.0f;
    }
};

// Six squares at inharmonic ratios: the "metal" of hats and cymbals.
struct Metal
{
    std::array<Square, 6> osc;

    void setFrequencies(float tune, const std::array<float, 6>& hz) noexcept
    {
        for (size_t i = 0; i < osc.size(); ++i)
            osc[i].setFrequency(tune * hz[i]);
    }

    float next() noexcept
    {
        float sum = 0.0f;
        for (auto& o : osc)
            sum += o.next();
        return sum / 6.0f;
    }
};

constexpr std::array<float, 6> kHatHz   { 328.48f,  487.04f, 591.36f, 836.32f,  1280.0f, 864.0f  };
constexpr std::array<float, 6> kCrashHz { 256.625f, 380.5f,  462.0f,  653.375f, 1000.0f, 675.0f  };
constexpr std::array<float, 6> kRideHz  { 390.07f,  578.36f, 702.24f, 993.13f,  1520.0f, 1026.0f };

Biquad fixed(float b0, float b1, float b2, float a1, float a2) noexcept
{
    Biquad f;
    f.setCoefficients(b0, b1, b2, a1, a2);
    return f;
}

// A sample at 48 kHz is a fixed length or its recipe's seconds times the kit's decay.
int recipeLength(int instrument, float decay) noexcept
{
    switch (instrument)
    {
        case kKick:      return lengthOf(decay * 0.55f);
        case kSnare:     return lengthOf(decay * 0.4f);
        case kRim:       return 3360;
        case kClap:      return lengthOf(decay * 0.35f);
        case kClosedHat: return 6720;
        case kPedalHat:  return 6720;
        case kOpenHat:   return lengthOf(decay * 0.9f);
        case kLowTom:
        case kMidTom:
        case kHighTom:   return lengthOf(decay * 0.26f * 3.0f);
        case kCrash:     return lengthOf(decay * 1.9f);
        case kRide:      return lengthOf(decay * 1.5f);
        case kCowbell:   return lengthOf(decay * 0.45f);
        case kClave:     return 5759; // 0.12 s, truncated in float
        case kShaker:    return lengthOf(decay * 0.16f);
        case kConga:     return lengthOf(decay * 0.15f * 3.0f);
        default:         return 0;
    }
}

// One instrument of several kits, synthesised side by side ("lanes"). Every instrument draws the same noise
// in every kit, so a lane's noise value is shared; values that depend on a kit's settings are evaluated once
// per group of lanes with equal settings and copied to the rest, which gives each lane exactly the result it
// would get alone. The lanes' independent filters also overlap instead of waiting on each other.
constexpr int kMaxLanes = 8;
using LaneFloats = std::array<float, kMaxLanes>;
using LaneIndex = std::array<int, kMaxLanes>;

struct Lanes
{
    int count = 0;
    int length = 0; // of the longest lane
    LaneIndex n {};
    LaneFloats tune {}, decay {}, noise {};
    std::array<float*, kMaxLanes> out {};
};

// For each lane the first lane that same() calls equal: that lane evaluates, the others copy it.
template <class Same>
LaneIndex sharing(int count, Same same)
{
    LaneIndex src {};
    for (int j = 0; j < count; ++j)
    {
        src[size_t(j)] = j;
        for (int m = 0; m < j; ++m)
            if (same(m, j))
            {
                src[size_t(j)] = m;
                break;
            }
    }
    return src;
}

LaneIndex byValue(const Lanes& L, const LaneFloats& v)
{
    return sharing(L.count, [&](int a, int b) { return v[size_t(a)] == v[size_t(b)]; });
}

LaneIndex byTuneAndNoise(const Lanes& L)
{
    return sharing(L.count, [&](int a, int b) {
        return L.tune[size_t(a)] == L.tune[size_t(b)] && L.noise[size_t(a)] == L.noise[size_t(b)];
    });
}

// One per-sample value of each lane, evaluated once per sharing group.
struct Shared
{
    LaneIndex src {};
    LaneFloats value {};

    template <class F>
    void eval(int count, F f)
    {
        for (int j = 0; j < count; ++j)
        {
            const int s = src[size_t(j)];
            value[size_t(j)] = s == j ? f(size_t(j)) : value[size_t(s)];
        }
    }

    float operator[](size_t j) const noexcept { return value[j]; }
};

// Calls write(j) for every lane that still has samples at k.
template <class F>
inline void forLive(const Lanes& L, int k, F write)
{
    for (int j = 0; j < L.count; ++j)
        if (k < L.n[size_t(j)])
            write(size_t(j));
}

void kick(const Lanes& L, Xorshift& rng)
{
    Shared sine { byValue(L, L.tune), {} }, env { byValue(L, L.decay), {} };
    std::array<double, kMaxLanes> phase {};
    bool clicking = true;
    for (int k = 0; k < L.length; ++k)
    {
        const float t = timeAt(k);
        const float sweep = e(t, 0.03f);
        // The click's envelope reaches exactly 0 long before the kick ends; after that it adds nothing.
        float clickEnv = 0.0f, r = 0.0f;
        if (clicking)
        {
            clickEnv = e(t, 0.0018f);
            clicking = clickEnv > 0.0f;
            r = rng.nextBipolar();
        }
        sine.eval(L.count, [&](size_t j) {
            const float f = L.tune[j] * 120.0f * sweep + L.tune[j] * 48.0f;
            phase[j] += double(f) / kSynthesisRate;
            return float(std::sin(kTwoPi * phase[j]));
        });
        env.eval(L.count, [&](size_t j) { return e(t, 0.2f * L.decay[j]); });
        forLive(L, k, [&](size_t j) {
            const float body = sine[j] * env[j];
            const float click = r * 0.35f * L.noise[j] * clickEnv;
            L.out[j][k] = std::tanh(1.6f * (click + body));
        });
    }
}

void snare(const Lanes& L, Xorshift& rng)
{
    Biquad hp = fixed(0.8866074f, -1.7732148f, 0.8866074f, -1.7603155f, 0.7861141f);
    std::array<Biquad, kMaxLanes> lp;
    for (int j = 0; j < L.count; ++j)
        lp[size_t(j)].setLowPass(kSynthesisRate, clampHz(6500.0f * L.noise[size_t(j)]), 1.4142);
    Shared nz { byValue(L, L.noise), {} }, tone { byValue(L, L.tune), {} }, env { byValue(L, L.decay), {} };
    for (int k = 0; k < L.length; ++k)
    {
        const float t = timeAt(k);
        const float h = hp.process(rng.nextBipolar());
        nz.eval(L.count, [&](size_t j) { return lp[j].process(h); });
        tone.eval(L.count, [&](size_t j) {
            return 0.55f * std::sin(1143.5398f * L.tune[j] * t) + 0.35f * std::sin(2079.7344f * L.tune[j] * t);
        });
        env.eval(L.count, [&](size_t j) { return e(t, 0.11f * L.decay[j]); });
        const float toneEnv = e(t, 0.05f);
        forLive(L, k, [&](size_t j) { L.out[j][k] = toneEnv * tone[j] + env[j] * 1.3f * nz[j]; });
    }
}

void rim(const Lanes& L, Xorshift& rng)
{
    Shared value { byValue(L, L.tune), {} };
    for (int k = 0; k < L.length; ++k)
    {
        const float t = timeAt(k);
        const float r = rng.nextBipolar();
        const float e1 = e(t, 0.008f), e2 = e(t, 0.012f), e3 = e(t, 0.001f);
        value.eval(L.count, [&](size_t j) {
            return 0.7f * std::sin(10618.583f * L.tune[j] * t) * e1 + 0.5f * std::sin(2953.0972f * L.tune[j] * t) * e2
                 + 0.3f * r * e3;
        });
        forLive(L, k, [&](size_t j) { L.out[j][k] = value[j]; });
    }
}

void clap(const Lanes& L, Xorshift& rng)
{
    std::array<Biquad, kMaxLanes> bp;
    for (int j = 0; j < L.count; ++j)
        bp[size_t(j)].setBandPass(kSynthesisRate, clampHz(1150.0f * L.tune[size_t(j)]), 3.2);
    Shared y { byValue(L, L.tune), {} }, tail { byValue(L, L.decay), {} };
    for (int k = 0; k < L.length; ++k)
    {
        const float t = timeAt(k);
        const float r = rng.nextBipolar();
        y.eval(L.count, [&](size_t j) { return bp[j].process(r); });
        // Three hand claps 11 and 12 ms apart, then the room.
        float env = e(t, 0.005f);
        if (t >= 0.011f)
            env += e(t - 0.011f, 0.005f);
        if (t >= 0.023f)
            env += e(t - 0.023f, 0.005f);
        const bool room = t >= 0.03f;
        tail.eval(L.count, [&](size_t j) { return room ? 0.7f * e(t - 0.03f, 0.1f * L.decay[j]) : 0.0f; });
        forLive(L, k, [&](size_t j) { L.out[j][k] = y[j] * (room ? env + tail[j] : env) * 2.5f; });
    }
}

void hat(const Lanes& L, Xorshift& rng, int instrument)
{
    const bool pedal = instrument == kPedalHat;
    std::array<Metal, kMaxLanes> metal;
    std::array<Biquad, kMaxLanes> hp1, hp2, lp;
    LaneFloats ring {};
    for (size_t j = 0; j < size_t(L.count); ++j)
    {
        metal[j].setFrequencies(L.tune[j], kHatHz);
        hp1[j] = hp2[j] = fixed(0.54169053f, -1.08338106f, 0.54169053f, -0.86096913f, 0.30579311f);
        lp[j] = fixed(0.12531738f, 0.25063476f, 0.12531738f, -0.7799679f, 0.28123742f);
        ring[j] = instrument == kClosedHat ? 0.032f : pedal ? 0.02f : 0.32f * L.decay[j];
    }
    Shared m { byValue(L, L.tune), {} }, v { byTuneAndNoise(L), {} }, env { byValue(L, ring), {} };
    for (int k = 0; k < L.length; ++k)
    {
        const float t = timeAt(k);
        const float r = rng.nextBipolar();
        m.eval(L.count, [&](size_t j) { return metal[j].next(); });
        v.eval(L.count, [&](size_t j) {
            const float x = hp2[j].process(hp1[j].process(m[j] + r * 0.45f * L.noise[j]));
            return pedal ? lp[j].process(x) : x;
        });
        env.eval(L.count, [&](size_t j) { return e(t, ring[j]); });
        const float a = attack(t, 0.0005f);
        forLive(L, k, [&](size_t j) { L.out[j][k] = v[j] * a * env[j]; });
    }
}

// Toms and conga: a sine swept down onto its pitch, with a band-passed noise stick click.
void tom(const Lanes& L, Xorshift& rng, float hz, float dk, float depth, float clickLevel)
{
    Biquad bp = fixed(0.12434914f, 0.0f, -0.12434914f, -1.6791826f, 0.7513016f);
    Shared sine { byValue(L, L.tune), {} }, env { byValue(L, L.decay), {} };
    std::array<double, kMaxLanes> phase {};
    bool clicking = true;
    for (int k = 0; k < L.length; ++k)
    {
        const float t = timeAt(k);
        const float sweep = e(t, 0.04f);
        // The click's envelope reaches exactly 0 after about 0.42 s; after that it adds nothing.
        float click = 0.0f, clickEnv = 0.0f;
        if (clicking)
        {
            clickEnv = e(t, 0.004f);
            clicking = clickEnv > 0.0f;
            click = bp.process(rng.nextBipolar());
        }
        sine.eval(L.count, [&](size_t j) {
            const float f = L.tune[j] * hz * (1.0f + depth * sweep);
            phase[j] += double(f) / kSynthesisRate;
            return float(std::sin(kTwoPi * phase[j]));
        });
        env.eval(L.count, [&](size_t j) { return e(t, dk * L.decay[j]); });
        forLive(L, k, [&](size_t j) {
            const float body = sine[j] * env[j];
            L.out[j][k] = body + click * clickLevel * L.noise[j] * clickEnv;
        });
    }
}

void crash(const Lanes& L, Xorshift& rng)
{
    std::array<Metal, kMaxLanes> metal;
    std::array<Biquad, kMaxLanes> hp, lp;
    for (size_t j = 0; j < size_t(L.count); ++j)
    {
        metal[j].setFrequencies(L.tune[j], kCrashHz);
        hp[j] = fixed(0.70241117f, -1.40482235f, 0.70241117f, -1.31421196f, 0.49543282f);
        lp[j] = fixed(0.33229974f, 0.66459948f, 0.33229974f, 0.15346433f, 0.17573464f);
    }
    Shared m { byValue(L, L.tune), {} }, v { byTuneAndNoise(L), {} }, env { byValue(L, L.decay), {} };
    for (int k = 0; k < L.length; ++k)
    {
        const float t = timeAt(k);
        const float r = rng.nextBipolar();
        m.eval(L.count, [&](size_t j) { return metal[j].next(); });
        v.eval(L.count, [&](size_t j) { return lp[j].process(hp[j].process(m[j] * 0.8f + r * 0.9f * L.noise[j])); });
        env.eval(L.count, [&](size_t j) { return e(t, 0.75f * L.decay[j]); });
        const float a = attack(t, 0.001f);
        forLive(L, k, [&](size_t j) { L.out[j][k] = v[j] * a * env[j]; });
    }
}

void ride(const Lanes& L, Xorshift& rng)
{
    std::array<Metal, kMaxLanes> metal;
    std::array<Biquad, kMaxLanes> hp;
    for (size_t j = 0; j < size_t(L.count); ++j)
    {
        metal[j].setFrequencies(L.tune[j], kRideHz);
        hp[j] = fixed(0.75707477f, -1.51414955f, 0.75707477f, -1.45424056f, 0.57405865f);
    }
    Shared m { byValue(L, L.tune), {} }, v { byTuneAndNoise(L), {} }, ping { byValue(L, L.tune), {} },
        env { byValue(L, L.decay), {} };
    for (int k = 0; k < L.length; ++k)
    {
        const float t = timeAt(k);
        const float r = rng.nextBipolar();
        const float pingEnv = std::exp(-4.0f * t);
        m.eval(L.count, [&](size_t j) { return metal[j].next(); });
        v.eval(L.count, [&](size_t j) { return hp[j].process(m[j] + r * 0.15f * L.noise[j]); });
        // The bell of the ride: one clear partial over the wash.
        ping.eval(L.count, [&](size_t j) { return 0.35f * std::sin(19792.035f * L.tune[j] * t) * pingEnv; });
        env.eval(L.count, [&](size_t j) { return e(t, 0.6f * L.decay[j]); });
        const float a = attack(t, 0.0005f);
        forLive(L, k, [&](size_t j) { L.out[j][k] = (v[j] + ping[j]) * a * env[j]; });
    }
}

void cowbell(const Lanes& L)
{
    std::array<Square, kMaxLanes> hi, lo;
    std::array<Biquad, kMaxLanes> bp;
    for (size_t j = 0; j < size_t(L.count); ++j)
    {
        hi[j].setFrequency(L.tune[j] * 800.0f);
        lo[j].setFrequency(L.tune[j] * 540.0f);
        bp[j].setBandPass(kSynthesisRate, clampHz(2600.0f * L.tune[j]), 5.0);
    }
    Shared y { byValue(L, L.tune), {} }, env { byValue(L, L.decay), {} };
    for (int k = 0; k < L.length; ++k)
    {
        const float t = timeAt(k);
        y.eval(L.count, [&](size_t j) { return bp[j].process(hi[j].next() + lo[j].next()); });
        const float strike = e(t, 0.012f);
        env.eval(L.count, [&](size_t j) { return 0.6f * strike + 0.4f * e(t, 0.15f * L.decay[j]); });
        forLive(L, k, [&](size_t j) { L.out[j][k] = y[j] * env[j]; });
    }
}

void clave(const Lanes& L)
{
    Shared value { byValue(L, L.tune), {} };
    for (int k = 0; k < L.length; ++k)
    {
        const float t = timeAt(k);
        const float env = e(t, 0.03f);
        value.eval(L.count, [&](size_t j) { return std::sin(15582.3f * L.tune[j] * t) * env; });
        forLive(L, k, [&](size_t j) { L.out[j][k] = value[j]; });
    }
}

void shaker(const Lanes& L, Xorshift& rng)
{
    std::array<Biquad, kMaxLanes> hp, lp;
    for (size_t j = 0; j < size_t(L.count); ++j)
    {
        hp[j] = fixed(0.63894373f, -1.27788746f, 0.63894373f, -1.14297724f, 0.4127976f);
        lp[j] = fixed(0.25556764f, 0.51113528f, 0.25556764f, -0.15346409f, 0.17573461f);
    }
    Shared v { byValue(L, L.noise), {} }, env { byValue(L, L.decay), {} };
    for (int k = 0; k < L.length; ++k)
    {
        const float t = timeAt(k);
        const float r = rng.nextBipolar();
        v.eval(L.count, [&](size_t j) { return lp[j].process(hp[j].process(r * L.noise[j])); });
        env.eval(L.count, [&](size_t j) { return e(t, 0.045f * L.decay[j]); });
        const float a = attack(t, 0.008f);
        forLive(L, k, [&](size_t j) { L.out[j][k] = v[j] * a * env[j]; });
    }
}

void renderLanes(const Lanes& L, int instrument)
{
    // Each instrument has its own seed, so it hears the same noise in every kit.
    Xorshift rng(std::uint32_t(instrument) * 7919u + 2654435769u);
    switch (instrument)
    {
        case kKick:      kick(L, rng); break;
        case kSnare:     snare(L, rng); break;
        case kRim:       rim(L, rng); break;
        case kClap:      clap(L, rng); break;
        case kClosedHat:
        case kPedalHat:
        case kOpenHat:   hat(L, rng, instrument); break;
        case kLowTom:    tom(L, rng, 96.0f, 0.26f, 0.6f, 0.15f); break;
        case kMidTom:    tom(L, rng, 138.0f, 0.26f, 0.6f, 0.15f); break;
        case kHighTom:   tom(L, rng, 188.0f, 0.26f, 0.6f, 0.15f); break;
        case kCrash:     crash(L, rng); break;
        case kRide:      ride(L, rng); break;
        case kCowbell:   cowbell(L); break;
        case kClave:     clave(L); break;
        case kShaker:    shaker(L, rng); break;
        case kConga:     tom(L, rng, 330.0f, 0.15f, 0.25f, 0.5f); break;
        default:         break;
    }
}

Lanes lanesFor(const KitDef* const* kits, int count, int instrument)
{
    Lanes L;
    L.count = count;
    const auto i = size_t(instrument);
    for (size_t j = 0; j < size_t(count); ++j)
    {
        L.tune[j] = kits[j]->tune[i];
        L.decay[j] = kits[j]->decay[i];
        L.noise[j] = kits[j]->noise;
        L.n[j] = std::max(0, recipeLength(instrument, L.decay[j]));
        L.length = std::max(L.length, L.n[j]);
    }
    return L;
}

// Round half away from zero, as the chip's converter did; never to even. Exact for |v| < 2^23, far beyond
// any level that reaches it.
inline float nearest(float v) noexcept
{
    const float whole = float(int(v));
    const float frac = v - whole;
    // Branch-free: which way a sample rounds is as good as random.
    return whole + float(frac >= 0.5f) - float(frac <= -0.5f);
}

void quantise(std::vector<float>& s, int bits, bool mulaw)
{
    const int b = std::clamp(bits, 2, 16);
    const int steps = (1 << (b - 1)) - 1;
    const float q = float(steps);
    if (!mulaw)
    {
        for (float& v : s)
            v = nearest(v * q) / q;
        return;
    }
    // Mu-law keeps fine steps near silence, so quiet tails survive a low bit depth. The expanded level of
    // each code is tabled once: it depends on nothing but the code.
    std::vector<float> level(size_t(steps) + 1);
    for (int c = 0; c <= steps; ++c)
        level[size_t(c)] = (std::exp2(8.0f * (float(c) / q)) - 1.0f) / 255.0f;
    const float logBase = std::log(256.0f);
    for (float& v : s)
    {
        const float y = std::log(1.0f + 255.0f * std::fabs(v)) / logBase;
        const float code = nearest(y * q);
        // A filter overshoot can carry a peak a little past full scale, beyond the table.
        const float m = code <= q ? level[size_t(code)] : (std::exp2(8.0f * (code / q)) - 1.0f) / 255.0f;
        v = v > 0.0f ? m : v < 0.0f ? -m : 0.0f;
    }
}

// Largest magnitude; eight running maxima so the loop does not wait on one comparison chain.
float peakOf(const float* x, int n) noexcept
{
    std::array<float, 8> acc {};
    int k = 0;
    for (; k + 8 <= n; k += 8)
        for (int j = 0; j < 8; ++j)
        {
            const float a = std::fabs(x[k + j]);
            acc[size_t(j)] = acc[size_t(j)] < a ? a : acc[size_t(j)];
        }
    float peak = 0.0f;
    for (; k < n; ++k)
        peak = std::max(peak, std::fabs(x[k]));
    for (float a : acc)
        peak = std::max(peak, a);
    return peak;
}

// The chip's samples end on a short ramp to exactly 0, so the end of a sample never clicks.
void fadeEnd(std::vector<float>& s, float romRate) noexcept
{
    const int m = int(s.size());
    const int f = std::min(int(romRate * 0.004f) + 1, m);
    for (int k = 0; k < f; ++k)
        s[size_t(m - 1 - k)] *= float(k) / float(f);
}

// Normalises, anti-aliases, resamples and quantises one instrument of every lane into its kit.
void finishLanes(const Lanes& L, const KitDef* const* kits, KitRom* roms, int instrument)
{
    const auto i = size_t(instrument);
    std::array<Biquad, kMaxLanes> lp1, lp2;
    LaneFloats gain {};
    for (size_t j = 0; j < size_t(L.count); ++j)
    {
        const float peak = peakOf(L.out[j], L.n[j]);
        gain[j] = peak > 0.0f ? kSlotGain[i] * kits[j]->level[i] / peak : 0.0f;
        lp1[j].setLowPass(kSynthesisRate, clampHz(0.45f * kits[j]->romRate), 1.4142);
        lp2[j] = lp1[j];
    }

    // Two cascaded low-passes per lane. Two lanes run in one loop on local filter copies, so their four
    // recursions overlap and the filter states stay in registers.
    for (size_t j = 0; j < size_t(L.count); j += 2)
    {
        Biquad a1 = lp1[j], a2 = lp2[j];
        float* x = L.out[j];
        const float ga = gain[j];
        int k = 0;
        if (j + 1 < size_t(L.count))
        {
            Biquad b1 = lp1[j + 1], b2 = lp2[j + 1];
            float* y = L.out[j + 1];
            const float gb = gain[j + 1];
            const int both = std::min(L.n[j], L.n[j + 1]);
            for (; k < both; ++k)
            {
                x[k] = a2.process(a1.process(x[k] * ga));
                y[k] = b2.process(b1.process(y[k] * gb));
            }
            for (int r = k; r < L.n[j + 1]; ++r)
                y[r] = b2.process(b1.process(y[r] * gb));
        }
        for (; k < L.n[j]; ++k)
            x[k] = a2.process(a1.process(x[k] * ga));
    }

    for (size_t j = 0; j < size_t(L.count); ++j)
    {
        const int n = L.n[j];
        auto& out = roms[j].samples[i];
        out.clear();
        if (n == 0)
            continue;
        const float* x = L.out[j];
        const double ratio = kSynthesisRate / double(kits[j]->romRate);
        const int m = int(double(n) / ratio);
        out.resize(size_t(m));
        for (int k = 0; k < m; ++k)
        {
            const double p = double(k) * ratio;
            const int idx = int(p);
            out[size_t(k)] = idx + 1 < n ? x[idx] + (x[idx + 1] - x[idx]) * float(p - double(idx)) : x[idx];
        }
        quantise(out, kits[j]->bits, kits[j]->mulaw);
        fadeEnd(out, kits[j]->romRate);
    }
}

void synthesiseLanes(const KitDef* const* kits, int count, KitRom* roms, std::vector<float>& work)
{
    int stride = 0;
    for (int i = 0; i < kDrumCount; ++i)
        stride = std::max(stride, lanesFor(kits, count, i).length);
    work.resize(size_t(stride) * size_t(count));

    for (int j = 0; j < count; ++j)
        roms[j].rate = kits[j]->romRate;
    for (int i = 0; i < kDrumCount; ++i)
    {
        Lanes L = lanesFor(kits, count, i);
        for (size_t j = 0; j < size_t(count); ++j)
            L.out[j] = work.data() + j * size_t(stride);
        renderLanes(L, i);
        finishLanes(L, kits, roms, i);
    }
}
} // namespace

KitRom synthesiseKit(const KitDef& kit)
{
    KitRom rom;
    const KitDef* one = &kit;
    std::vector<float> work;
    synthesiseLanes(&one, 1, &rom, work);
    return rom;
}

std::vector<KitRom> synthesiseKits(const std::vector<KitDef>& kits)
{
    std::vector<KitRom> roms(kits.size());
    std::vector<const KitDef*> order;
    for (const auto& k : kits)
        order.push_back(&k);
    std::vector<float> work;
    for (size_t first = 0; first < kits.size(); first += kMaxLanes)
    {
        const int count = int(std::min(kits.size() - first, size_t(kMaxLanes)));
        synthesiseLanes(order.data() + first, count, roms.data() + first, work);
    }
    return roms;
}

void renderDrumRecipe(const KitDef& kit, int instrument, std::vector<float>& out)
{
    out.clear();
    if (instrument < 0 || instrument >= kDrumCount)
        return;
    const KitDef* one = &kit;
    Lanes L = lanesFor(&one, 1, instrument);
    out.resize(size_t(L.length));
    L.out[0] = out.data();
    renderLanes(L, instrument);
}
} // namespace VX
