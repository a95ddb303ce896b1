#include "sound/ToneSynth.h"
#include "dsp/FastSine.h"
#include "dsp/SpanMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace VX
{
namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr double kTwoPiD = 6.283185307179586;

// Level below which a voice has faded out.
constexpr float kSilentLevel = 0.0002f;

// Envelope levels this small no longer change a cutoff or an FM index in float; stopping them at zero
// keeps them out of the slow denormal range on long notes.
constexpr float kEnvelopeFloor = 1e-20f;

// Phases stay in 0..1 by their fractional part, so even an increment of a cycle or more cannot run away.
inline void wrapPhase(double& phase)
{
    if (phase >= 1.0 || phase < 0.0)
        phase -= std::floor(phase);
}

// std::round (halves away from zero, the sign of a zero kept) without the library call, which cannot be
// inlined without SSE4.1: exact for |v| < 2^23, and the quantiser never goes beyond 2^15.
inline float roundHalfAway(float v)
{
    if (!(std::fabs(v) < 8388608.0f))
        return std::round(v);
    const float whole = float(int(v));
    const float frac = v - whole;
    return std::copysign(whole + float(frac >= 0.5f) - float(frac <= -0.5f), v);
}

// At most 0.45 cycles per sample: a choice rather than a conditional store, so that the loop it sits in
// vectorises (a NaN stays NaN either way).
inline double limitIncrement(double inc)
{
    return 0.45 < inc ? 0.45 : inc;
}
} // namespace

struct ToneSynth::Block
{
    double dt = 0.0;
    float dtf = 0.0f;

    bool glide = false;
    float glideCoef = 0.0f;

    bool vibrato = false;
    float vibRate = 0.0f, vibDepth = 0.0f, vibDelay = 0.0f;

    float pulseWidth = 0.5f;
    bool detuned = false;
    double detuneRatio = 1.0;
    bool layered = false;
    float octaveUp = 0.0f;
    float bar16 = 0.0f, bar8 = 0.0f, bar4 = 0.0f, bar223 = 0.0f;
    double fmRatio = 1.0;
    float fmIndex = 0.0f;
    bool noisy = false;
    float noise = 0.0f;

    float attackStep = 0.0f;
    float sustain = 0.0f;
    float decayCoef = 0.0f;
    float releaseCoef = 0.0f;
    float filterEnvCoef = 0.0f;
    float fmEnvCoef = 0.0f;

    float cutoff = 0.0f, keyTrack = 0.0f, filterEnv = 0.0f, maxCutoff = 0.0f;
    bool filterMoves = false;
    float k = 0.0f;

    float gainL = 0.0f, gainR = 0.0f;
};

ToneSynth::ToneSynth(int voiceCount)
    : voices((std::size_t) std::max(0, voiceCount)), fixedFilter((std::size_t) std::max(0, voiceCount)),
      spans((std::size_t) std::max(0, voiceCount))
{
    tone.name.reserve(kNameCapacity);
}

void ToneSynth::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto& v : voices)
    {
        v.active = false;
        v.amp = 0.0f;
        v.svf[0] = v.svf[1] = 0.0f;
    }
    holdValue = 0.0f;
    holdPhase = 0.0f;
}

void ToneSynth::setTone(const ToneDef& def)
{
    // The name goes into the capacity reserved at construction: assign never reallocates when it fits.
    tone.name.assign(def.name, 0, std::min(def.name.size(), tone.name.capacity()));
    tone.wave = def.wave;
    tone.pulseWidth = def.pulseWidth;
    tone.detune = def.detune;
    tone.bar16 = def.bar16;
    tone.bar8 = def.bar8;
    tone.bar4 = def.bar4;
    tone.bar223 = def.bar223;
    tone.fmRatio = def.fmRatio;
    tone.fmIndex = def.fmIndex;
    tone.fmDecay = def.fmDecay;
    tone.noise = def.noise;
    tone.attack = def.attack;
    tone.decay = def.decay;
    tone.sustain = def.sustain;
    tone.release = def.release;
    tone.cutoff = def.cutoff;
    tone.keyTrack = def.keyTrack;
    tone.filterEnv = def.filterEnv;
    tone.filterDecay = def.filterDecay;
    tone.resonance = def.resonance;
    tone.vibRate = def.vibRate;
    tone.vibDepth = def.vibDepth;
    tone.vibDelay = def.vibDelay;
    tone.romRate = def.romRate;
    tone.bits = def.bits;
    tone.octave = def.octave;
    tone.gain = def.gain;
    tone.glide = def.glide;
    tone.chorus = def.chorus;
    tone.ensemble = def.ensemble;
    tone.octaveUp = def.octaveUp;
}

float ToneSynth::notePitch(int note, int octave)
{
    return 440.0f * std::exp2(float(note + 12 * octave - 69) / 12.0f);
}

void ToneSynth::noteOn(int note, float velocity, int holdSamples)
{
    if (voices.empty())
        return;

    const float pitch = notePitch(note, tone.octave);
    Voice* chosen = nullptr;
    bool restart = false;

    if (mono)
    {
        chosen = &voices[0];
        chosen->targetFreq = pitch;
        chosen->slide = 0.0f;
        // With glide the new note starts from the pitch that is sounding.
        if (!(glideTime > 0.0f && chosen->active))
        {
            chosen->freq = pitch;
            restart = !chosen->active;
        }
    }
    else
    {
        // A sounding voice of the note comes before one that is letting go of it: restarting the releasing
        // one would leave two held voices on one note, and a harmony glide moves only one of them away.
        for (auto& v : voices)
            if (v.active && v.note == note && v.stage != kRelease)
            {
                chosen = &v;
                break;
            }
        if (chosen == nullptr)
            for (auto& v : voices)
                if (v.active && v.note == note)
                {
                    chosen = &v;
                    break;
                }
        if (chosen == nullptr)
            for (auto& v : voices)
                if (!v.active)
                {
                    chosen = &v;
                    break;
                }
        if (chosen == nullptr)
            for (auto& v : voices)
                if (v.stage == kRelease && (chosen == nullptr || v.serial < chosen->serial))
                    chosen = &v;
        if (chosen == nullptr)
            for (auto& v : voices)
                if (chosen == nullptr || v.serial < chosen->serial)
                    chosen = &v;
        restart = !chosen->active;
        chosen->targetFreq = chosen->freq = pitch;
        chosen->slide = 0.0f;
    }

    Voice& v = *chosen;
    // A voice taken over while it sounds keeps its level and phases: its attack starts from where it is.
    if (restart)
    {
        v.amp = 0.0f;
        v.svf[0] = v.svf[1] = 0.0f;
        v.phase1 = v.phase2 = v.phase3 = 0.0;
        v.fmPhase[0] = v.fmPhase[1] = v.fmPhase[2] = 0.0;
    }
    v.note = note;
    v.velocity = velocity;
    v.holdSamples = holdSamples;
    v.held = holdSamples < 0;
    v.stage = kAttack;
    v.filterEnvLevel = 1.0f;
    v.time = 0.0;
    v.fmEnvLevel = 1.0f;
    v.active = true;
    v.serial = ++serialCounter;
}

namespace
{
float cutoffHz(const ToneSynth::Block& b, int note, float filterEnvLevel)
{
    float fc = b.cutoff * std::exp2(b.keyTrack * float(note - 60) / 12.0f + filterEnvLevel * b.filterEnv);
    fc = std::min(fc, b.maxCutoff);
    if (fc < 30.0f)
        fc = 30.0f;
    return fc;
}

// Two-sample polynomial correction of a unit step at phase 0, for an oscillator advancing inc per sample.
// Both sides are worked out and the right one chosen, so that a loop over it vectorises.
inline float blep(float x, float inc)
{
    const float u = x / inc;
    const float rising = 2.0f * u - u * u - 1.0f;
    const float w = (x - 1.0f) / inc;
    const float falling = w * w + 2.0f * w + 1.0f;
    return SpanMath::choose(x < inc, rising, SpanMath::choose(x > 1.0f - inc, falling, 0.0f));
}

// Pulse, saw and triangle of wave W over an array of phases (as floats) and increments.
template <int W>
void waveSpan(const ToneSynth::Block& b, const float* phase, const float* inc, float* out, int m)
{
    for (int k = 0; k < m; ++k)
    {
        const float p = phase[k];
        if constexpr (W == kWavePulse)
        {
            float q = p - b.pulseWidth;
            q = SpanMath::choose(q < 0.0f, q + 1.0f, q);
            out[k] = SpanMath::choose(p < b.pulseWidth, 1.0f, -1.0f) + blep(p, inc[k]) - blep(q, inc[k])
                     - (2.0f * b.pulseWidth - 1.0f);
        }
        else if constexpr (W == kWaveSaw)
            out[k] = 2.0f * p - 1.0f - blep(p, inc[k]);
        else if constexpr (W == kWaveTri)
            out[k] = 4.0f * std::fabs(p - 0.5f) - 1.0f;
        else
            out[k] = 0.0f;
    }
}
} // namespace

// The pitch of a voice over a span: time, glide and slide sample by sample, then the vibrato and the
// increments over whole arrays, which the compiler turns into vector code. Leaves the voice's time, pitch
// and slide where the span ends.
void ToneSynth::pitchSpan(Voice& v, const Block& b, int m, double* inc)
{
    double time[kSpan];
    float freq[kSpan];
    {
        double t = v.time;
        float f = v.freq, slide = v.slide;
        const float target = v.targetFreq;
        for (int k = 0; k < m; ++k)
        {
            t += b.dt;
            if (b.glide)
            {
                f += (target - f) * b.glideCoef;
            }
            else if (slide > 0.0f)
            {
                f += (target - f) * slide;
                if (std::fabs(target - f) < 0.01f)
                {
                    f = target;
                    slide = 0.0f;
                }
            }
            time[k] = t;
            freq[k] = f;
        }
        v.time = t;
        v.freq = f;
        v.slide = slide;
    }

    // Before its delay the vibrato's exponent is 0 and its power of two exactly 1: a span that ends before
    // the vibrato sets in has the increments of a tone without one.
    if (!b.vibrato || time[m - 1] <= double(b.vibDelay))
    {
        for (int k = 0; k < m; ++k)
            inc[k] = limitIncrement(double(freq[k]) * b.dt);
        return;
    }

    // Depth fades in over 0.3 s after the delay; the sine's argument stays in double so the rate holds on
    // long notes. Before the delay the exponent is 0, whose power of two is exactly 1.
    const double delay = double(b.vibDelay);
    const double omega = kTwoPiD * double(b.vibRate);
    double argument[kSpan], sine[kSpan];
    for (int k = 0; k < m; ++k)
        argument[k] = omega * time[k];
    // Time only grows, so the last argument is the largest; a NaN or infinite rate shows there too.
    if (std::fabs(argument[m - 1]) <= SpanMath::kSinRange)
        for (int k = 0; k < m; ++k)
            sine[k] = SpanMath::sinReduced(argument[k]);
    else
        for (int k = 0; k < m; ++k)
            sine[k] = SpanMath::sin(argument[k]);

    // Time only grows, and so does the ramp: past the delay and the ramp the depth is the tone's for the
    // whole span; only a span where the vibrato sets in needs the sample-by-sample choice.
    float exponent[kSpan];
    if (time[0] > delay && (time[0] - delay) / 0.3 > 1.0)
        for (int k = 0; k < m; ++k)
            exponent[k] = float(sine[k]) * b.vibDepth / 12.0f;
    else
        for (int k = 0; k < m; ++k)
        {
            const float depth = b.vibDepth * float(std::min(1.0, (time[k] - delay) / 0.3));
            const float semitones = float(sine[k]) * depth;
            exponent[k] = time[k] > delay ? semitones / 12.0f : 0.0f;
        }
    // |sine| <= 1 and the depth ramp is at most 1: the exponent is at most vibDepth / 12.
    float ratio[kSpan];
    if (b.vibDepth / 12.0f <= float(SpanMath::kExp2SmallRange))
        for (int k = 0; k < m; ++k)
            ratio[k] = float(SpanMath::exp2Small(double(exponent[k])));
    else if (b.vibDepth / 12.0f <= float(SpanMath::kExp2Range))
        for (int k = 0; k < m; ++k)
            ratio[k] = float(SpanMath::exp2Reduced(double(exponent[k])));
    else
        for (int k = 0; k < m; ++k)
            ratio[k] = std::exp2(exponent[k]);
    for (int k = 0; k < m; ++k)
        inc[k] = limitIncrement(double(freq[k] * ratio[k]) * b.dt);
}

// The oscillator of a voice over a span, before noise: pitch and phases move on to the span's end.
// Sine, organ and FM voices write the arguments of their sines sample by sample, then take the sines over
// whole arrays.
template <int W>
void ToneSynth::oscillatorSpan(Voice& voice, const Block& b, int m, float* osc)
{
    double inc[kSpan];
    // A local copy, which the stores into the arrays cannot alias, lets the phases stay in registers.
    Voice v = voice;
    pitchSpan(v, b, m, inc);

    if constexpr (W == kWaveSine || W == kWaveOrgan || W == kWaveFm)
    {
        SineSpan span;
        float fmEnvLevel = v.fmEnvLevel;
        for (int k = 0; k < m; ++k)
        {
            if constexpr (W == kWaveOrgan)
            {
                const float p = float(v.phase1);
                const float p2 = float(v.phase2);
                span.argument[0][k] = kTwoPi * p2;
                span.argument[1][k] = kTwoPi * p;
                span.argument[2][k] = 2.0f * kTwoPi * p;
                span.argument[3][k] = 3.0f * kTwoPi * p;
                v.phase1 += inc[k];
                wrapPhase(v.phase1);
                v.phase2 += inc[k] * 0.5;
                wrapPhase(v.phase2);
            }
            else
            {
                // The FM depth follows the FM envelope as the voice's envelope pass will move it.
                if constexpr (W == kWaveFm)
                {
                    span.depth[k] = b.fmIndex * (0.33f + 0.67f * fmEnvLevel);
                    fmEnvLevel *= b.fmEnvCoef;
                    if (fmEnvLevel < kEnvelopeFloor)
                        fmEnvLevel = 0.0f;
                }
                auto oscillator = [&b, &span, k](int o, double& phase, double& fmPhase, double oscInc) {
                    if constexpr (W == kWaveFm)
                    {
                        fmPhase += b.fmRatio * oscInc;
                        wrapPhase(fmPhase);
                        span.modulator[o][k] = kTwoPi * float(fmPhase);
                    }
                    span.argument[o][k] = kTwoPi * float(phase);
                    phase += oscInc;
                    wrapPhase(phase);
                };
                oscillator(0, v.phase1, v.fmPhase[0], inc[k]);
                if (b.detuned)
                    oscillator(1, v.phase2, v.fmPhase[1], inc[k] * b.detuneRatio);
                if (b.layered)
                    oscillator(2, v.phase3, v.fmPhase[2], std::min(2.0 * inc[k], 0.45));
            }
        }

        for (int o = 0; o < 4; ++o)
        {
            if (W != kWaveOrgan && (o == 3 || (o == 1 && !b.detuned) || (o == 2 && !b.layered)))
                continue;
            if constexpr (W == kWaveFm)
            {
                FastSine::sin(span.modulator[o], span.value[o], m);
                for (int k = 0; k < m; ++k)
                    span.argument[o][k] += span.depth[k] * span.value[o][k];
            }
            FastSine::sin(span.argument[o], span.value[o], m);
        }

        for (int k = 0; k < m; ++k)
        {
            if constexpr (W == kWaveOrgan)
            {
                osc[k] = 0.5f * (b.bar16 * span.value[0][k] + b.bar8 * span.value[1][k] + b.bar4 * span.value[2][k]
                                 + b.bar223 * span.value[3][k]);
            }
            else
            {
                float value = span.value[0][k];
                if (b.detuned)
                    value = (value + span.value[1][k]) * 0.6f;
                if (b.layered)
                    value += b.octaveUp * span.value[2][k];
                osc[k] = value;
            }
        }
    }
    else
    {
        // The phases sample by sample, in double; the waves and their step corrections over whole arrays.
        float phase[3][kSpan], step[3][kSpan], wave[3][kSpan];
        for (int k = 0; k < m; ++k)
        {
            auto advance = [&phase, &step, k](int o, double& p, double oscInc) {
                phase[o][k] = float(p);
                step[o][k] = float(oscInc);
                p += oscInc;
                wrapPhase(p);
            };
            advance(0, v.phase1, inc[k]);
            if (b.detuned)
                advance(1, v.phase2, inc[k] * b.detuneRatio);
            if (b.layered)
                advance(2, v.phase3, std::min(2.0 * inc[k], 0.45));
        }
        for (int o = 0; o < 3; ++o)
            if (o == 0 || (o == 1 && b.detuned) || (o == 2 && b.layered))
                waveSpan<W>(b, phase[o], step[o], wave[o], m);
        for (int k = 0; k < m; ++k)
        {
            float value = wave[0][k];
            if (b.detuned)
                value = (value + wave[1][k]) * 0.6f;
            if (b.layered)
                value += b.octaveUp * wave[2][k];
            osc[k] = value;
        }
    }
    voice = v;
}

// Low-pass coefficients of a voice over a span while the filter envelope moves its cutoff: the envelope
// sample by sample as the voice's envelope pass will move it, then cutoff and coefficients over whole arrays.
void ToneSynth::filterSpan(const Voice& v, const Block& b, int m, VoiceSpan& s)
{
    float level[kSpan];
    float envelope = v.filterEnvLevel;
    for (int k = 0; k < m; ++k)
    {
        envelope *= b.filterEnvCoef;
        if (envelope < kEnvelopeFloor)
            envelope = 0.0f;
        level[k] = envelope;
    }

    const float tracked = b.keyTrack * float(v.note - 60) / 12.0f;
    float octaves[kSpan];
    for (int k = 0; k < m; ++k)
        octaves[k] = tracked + level[k] * b.filterEnv;
    // The envelope stays within 0..1, which bounds the octaves; with a finite cutoff the limited frequency
    // then keeps the filter's angle below pi x 0.42, inside the range of the span tangent. The coefficients
    // feed no running phase, so float accuracy is enough here.
    const bool bounded = std::fabs(tracked) + std::fabs(b.filterEnv) <= SpanMath::kExp2FloatRange
                         && std::isfinite(b.cutoff) && b.maxCutoff * b.dtf < 0.44f;
    float power[kSpan];
    if (bounded)
        for (int k = 0; k < m; ++k)
            power[k] = SpanMath::exp2Float(octaves[k]);
    else
        for (int k = 0; k < m; ++k)
            power[k] = std::exp2(octaves[k]);

    float angle[kSpan];
    for (int k = 0; k < m; ++k)
    {
        float fc = b.cutoff * power[k];
        fc = SpanMath::choose(b.maxCutoff < fc, b.maxCutoff, fc);
        fc = SpanMath::choose(fc < 30.0f, 30.0f, fc);
        angle[k] = kPi * fc * b.dtf;
    }
    float g[kSpan];
    if (bounded)
        for (int k = 0; k < m; ++k)
            g[k] = SpanMath::tanFloat(angle[k]);
    else
        for (int k = 0; k < m; ++k)
            g[k] = std::tan(angle[k]);

    for (int k = 0; k < m; ++k)
    {
        s.a1[k] = 1.0f / (1.0f + g[k] * (g[k] + b.k));
        s.a2[k] = g[k] * s.a1[k];
        s.a3[k] = g[k] * s.a2[k];
    }
}

// Everything after the oscillator: automatic release, envelopes and the low-pass. Returns the voice's sample.
inline float ToneSynth::finishVoice(Voice& v, float osc, const FilterCoefficients& c, const Block& b)
{
    if (v.holdSamples > 0 && --v.holdSamples == 0)
        v.stage = kRelease;

    bool ended = false;
    if (v.stage == kAttack)
    {
        v.amp += b.attackStep;
        if (v.amp >= 1.0f)
        {
            v.amp = 1.0f;
            v.stage = kDecay;
        }
    }
    else if (v.stage == kDecay)
    {
        v.amp = b.sustain + (v.amp - b.sustain) * b.decayCoef;
        ended = b.sustain <= 0.0f && v.amp < kSilentLevel;
    }
    else
    {
        v.amp *= b.releaseCoef;
        ended = v.amp < kSilentLevel;
    }
    if (ended)
    {
        v.active = false;
        v.amp = 0.0f;
        return 0.0f;
    }

    v.filterEnvLevel *= b.filterEnvCoef;
    if (v.filterEnvLevel < kEnvelopeFloor)
        v.filterEnvLevel = 0.0f;
    v.fmEnvLevel *= b.fmEnvCoef;
    if (v.fmEnvLevel < kEnvelopeFloor)
        v.fmEnvLevel = 0.0f;

    // Trapezoidal state-variable low-pass.
    float& ic1eq = v.svf[0];
    float& ic2eq = v.svf[1];
    const float d = osc - ic2eq;
    const float band = c.a1 * ic1eq + c.a2 * d;
    const float low = ic2eq + c.a2 * ic1eq + c.a3 * d;
    ic1eq = 2.0f * band - ic1eq;
    ic2eq = 2.0f * low - ic2eq;

    return v.amp * low * v.velocity;
}

// A voice ended on sample k of a span: its pitch and phases stop there, as they would have sample by sample.
template <int W>
void ToneSynth::stopAt(Voice& v, const Voice& start, const Block& b, int k)
{
    Voice replay = start;
    float osc[kSpan];
    oscillatorSpan<W>(replay, b, k + 1, osc);
    v.time = replay.time;
    v.freq = replay.freq;
    v.slide = replay.slide;
    v.phase1 = replay.phase1;
    v.phase2 = replay.phase2;
    v.phase3 = replay.phase3;
    for (int o = 0; o < 3; ++o)
        v.fmPhase[o] = replay.fmPhase[o];
}

template <int W>
void ToneSynth::render(const Block& b, float* L, float* R, int n)
{
    // Without a filter envelope the cutoff of a voice cannot change within the call.
    if (!b.filterMoves)
        for (std::size_t i = 0; i < voices.size(); ++i)
            if (voices[i].active)
            {
                const float g = std::tan(kPi * cutoffHz(b, voices[i].note, 0.0f) * b.dtf);
                FilterCoefficients& c = fixedFilter[i];
                c.a1 = 1.0f / (1.0f + g * (g + b.k));
                c.a2 = g * c.a1;
                c.a3 = g * c.a2;
            }

    const bool hold = tone.romRate > 0.0f;
    const float holdStep = hold ? float(double(tone.romRate) / sampleRate) : 0.0f;
    const bool quantise = tone.bits < 16;
    // The step only for depths the quantiser uses: 2..15 bits; below that three levels.
    const float q = quantise && tone.bits >= 2 ? float((1 << (tone.bits - 1)) - 1) : 1.0f;
    const float gain = tone.gain;
    const float gL = b.gainL, gR = b.gainR;

    const std::size_t count = voices.size();
    float sum[kSpan];
    for (int start = 0; start < n; start += kSpan)
    {
        const int m = std::min(kSpan, n - start);
        std::fill(sum, sum + m, 0.0f);
        auto coefficients = [&b](const VoiceSpan& s, const FilterCoefficients& fixed, int k) {
            return b.filterMoves ? FilterCoefficients { s.a1[k], s.a2[k], s.a3[k] } : fixed;
        };
        if (b.noisy)
        {
            // The voices draw from one noise source in turn, sample by sample: their oscillators and filters
            // are worked out first, the noise and the envelopes after.
            for (std::size_t i = 0; i < count; ++i)
                if (voices[i].active)
                {
                    VoiceSpan& s = spans[i];
                    s.start = voices[i];
                    oscillatorSpan<W>(voices[i], b, m, s.osc);
                    if (b.filterMoves)
                        filterSpan(voices[i], b, m, s);
                }
            for (int k = 0; k < m; ++k)
                for (std::size_t i = 0; i < count; ++i)
                {
                    Voice& v = voices[i];
                    if (!v.active)
                        continue;
                    const VoiceSpan& s = spans[i];
                    const float osc = s.osc[k] + b.noise * noiseState.nextBipolar() * 3.0f;
                    sum[k] += finishVoice(v, osc, coefficients(s, fixedFilter[i], k), b);
                    if (!v.active)
                        stopAt<W>(v, s.start, b, k);
                }
        }
        else
        {
            // Voice by voice, each on a local copy: the samples of one voice depend on each other only
            // through a few states, so the work of successive samples overlaps. The sums are added in the
            // same voice order as sample by sample.
            for (std::size_t i = 0; i < count; ++i)
            {
                if (!voices[i].active)
                    continue;
                VoiceSpan& s = spans[i];
                s.start = voices[i];
                Voice v = voices[i];
                oscillatorSpan<W>(v, b, m, s.osc);
                if (b.filterMoves)
                    filterSpan(v, b, m, s);
                // The choice of coefficients outside the loop, so that it is not made again every sample.
                auto finish = [&](auto coefficientsAt) {
                    for (int k = 0; k < m; ++k)
                    {
                        sum[k] += finishVoice(v, s.osc[k], coefficientsAt(k), b);
                        if (!v.active)
                        {
                            stopAt<W>(v, s.start, b, k);
                            break;
                        }
                    }
                };
                if (b.filterMoves)
                    finish([&s](int k) { return FilterCoefficients { s.a1[k], s.a2[k], s.a3[k] }; });
                else
                {
                    const FilterCoefficients fixed = fixedFilter[i];
                    finish([fixed](int) { return fixed; });
                }
                voices[i] = v;
            }
        }

        for (int k = 0; k < m; ++k)
        {
            const float s = sum[k] * gain * 0.22f;
            float value = s;
            if (hold)
            {
                holdPhase += holdStep;
                if (holdPhase >= 1.0f)
                {
                    holdPhase -= 1.0f;
                    holdValue = s;
                }
                value = holdValue;
            }
            if (quantise)
                value = roundHalfAway(std::clamp(value, -1.0f, 1.0f) * q) / q;
            L[start + k] += value * gL;
            R[start + k] += value * gR;
        }
    }
}

void ToneSynth::process(float* L, float* R, int n, float pan)
{
    bool anyActive = false;
    for (const auto& v : voices)
        anyActive = anyActive || v.active;
    if (!anyActive && holdValue == 0.0f)
        return;

    Block b;
    // Constant power, unity in the centre.
    const float angle = (pan + 1.0f) * kPi / 4.0f;
    b.gainL = 1.4142f * std::cos(angle);
    b.gainR = 1.4142f * std::sin(angle);
    b.dt = 1.0 / sampleRate;
    b.dtf = float(b.dt);
    b.glide = glideTime > 0.0f;
    b.glideCoef = b.glide ? float(1.0 - std::exp(-b.dt / double(glideTime))) : 0.0f;
    b.vibrato = tone.vibDepth > 0.0f;
    b.vibRate = tone.vibRate;
    b.vibDepth = tone.vibDepth;
    b.vibDelay = tone.vibDelay;
    // Widths from a song state are taken as written; outside 0..1 the step correction would explode.
    b.pulseWidth = std::clamp(tone.pulseWidth, 0.0f, 1.0f);
    b.detuned = tone.detune != 0.0f;
    b.detuneRatio = double(std::exp2(tone.detune / 1200.0f));
    b.layered = tone.octaveUp > 0.0f;
    b.octaveUp = tone.octaveUp;
    b.bar16 = tone.bar16;
    b.bar8 = tone.bar8;
    b.bar4 = tone.bar4;
    b.bar223 = tone.bar223;
    b.fmRatio = double(tone.fmRatio);
    b.fmIndex = tone.fmIndex;
    b.noisy = tone.noise > 0.0f;
    b.noise = tone.noise;
    b.attackStep = b.dtf / std::max(tone.attack, 0.001f);
    b.sustain = tone.sustain;
    b.decayCoef = float(std::exp(-b.dt / double(std::max(0.4f * tone.decay, 0.005f))));
    b.releaseCoef = float(std::exp(-b.dt / double(std::max(0.35f * tone.release, 0.005f))));
    b.filterEnvCoef = float(std::exp(-b.dt / double(std::max(tone.filterDecay, 0.005f))));
    b.fmEnvCoef = float(std::exp(-b.dt / double(std::max(tone.fmDecay, 0.005f))));
    b.cutoff = tone.cutoff;
    b.keyTrack = tone.keyTrack;
    b.filterEnv = tone.filterEnv;
    b.maxCutoff = float(0.42 * sampleRate);
    b.filterMoves = tone.filterEnv != 0.0f;
    b.k = 2.0f - 1.9f * std::clamp(tone.resonance, 0.0f, 0.95f);

    switch (tone.wave)
    {
        case kWavePulse: render<kWavePulse>(b, L, R, n); break;
        case kWaveSaw:   render<kWaveSaw>(b, L, R, n); break;
        case kWaveTri:   render<kWaveTri>(b, L, R, n); break;
        case kWaveSine:  render<kWaveSine>(b, L, R, n); break;
        case kWaveOrgan: render<kWaveOrgan>(b, L, R, n); break;
        case kWaveFm:    render<kWaveFm>(b, L, R, n); break;
        default:         render<-1>(b, L, R, n); break;
    }

    // The last held value stays until the hold's next step takes the silence, wherever the call ends. Once
    // the synth is quiet the hold starts again from phase 0 with the next note, so its timing never depends
    // on how the host cut the blocks in between.
    bool stillActive = false;
    for (const auto& v : voices)
        stillActive = stillActive || v.active;
    if (!stillActive && !(tone.romRate > 0.0f))
        holdValue = 0.0f;
    if (!stillActive && holdValue == 0.0f)
        holdPhase = 0.0f;
}
} // namespace VX
