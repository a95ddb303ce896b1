#pragma once
#include "content/Tones.h"
#include "dsp/Xorshift.h"

#include <cstdint>
#include <vector>

namespace VX
{
// A small polyphonic synthesiser playing one tone, imitating a cheap tone chip: band-limited oscillators
// through a key-tracked low-pass, summed, then held at the tone's ROM rate and quantised to its bit depth.
// Voices are plain state that the engine and the processor read and write directly (release, harmony glide).
class ToneSynth
{
public:
    enum Stage : int
    {
        kAttack = 0,
        kDecay = 1, // decay towards sustain, then sustain
        kRelease = 2
    };

    struct Voice
    {
        int note = -1;          // -1 when never used
        bool active = false;
        bool held = false;      // started without a length: sounds until released
        int holdSamples = -1;   // samples left until automatic release; <= 0 none
        float velocity = 0.0f;
        double phase1 = 0.0;    // main oscillator, cycles
        double phase2 = 0.0;    // detuned oscillator, or the organ's sub-octave
        double phase3 = 0.0;    // octave-up layer
        // One FM modulator per oscillator, so every oscillator keeps the modulator ratio.
        double fmPhase[3] = { 0.0, 0.0, 0.0 };
        float freq = 440.0f;       // Hz
        float targetFreq = 440.0f; // Hz, where glide or slide is heading
        float slide = 0.0f;        // per-sample harmony slide coefficient, 0 = none
        int stage = kAttack;
        float amp = 0.0f;
        float filterEnvLevel = 0.0f;
        // Seconds since note start, in double: a float stops advancing by 1/48000 at 512 s.
        double time = 0.0;
        float fmEnvLevel = 1.0f;
        float svf[2] = { 0.0f, 0.0f }; // ic1eq, ic2eq
        std::uint32_t serial = 0;
    };

    explicit ToneSynth(int voiceCount);

    // Audio stopped: set the rate and silence every voice. Leaves mono and glideTime alone.
    void prepare(double newSampleRate);

    // Copies a tone into the synth's own storage without allocating; names longer than the reserved
    // capacity are cut. Sounding voices carry on with the new settings.
    void setTone(const ToneDef& def);

    // holdSamples < 0: sounds until released; otherwise releases itself after that many samples.
    void noteOn(int note, float velocity, int holdSamples);

    // Renders n samples and adds them into L and R; pan -1..+1.
    void process(float* L, float* R, int n, float pan);

    // Frequency of a note on a tone transposed by octave.
    static float notePitch(int note, int octave);

    static constexpr int kNameCapacity = 64;

    struct Block; // what stays fixed for one process call, worked out once from the tone

    std::vector<Voice> voices;
    ToneDef tone;
    double sampleRate = 48000.0;
    bool mono = false;
    float glideTime = 0.0f;       // s; mono glide time constant
    std::uint32_t serialCounter = 0;
    Xorshift noiseState { 0x1234567u }; // shared by all voices
    float holdValue = 0.0f;
    float holdPhase = 0.0f;

private:
    struct FilterCoefficients
    {
        float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    };

    // Voices are rendered over spans of this many samples.
    static constexpr int kSpan = 128;

    // Sine arguments and values of a voice over a span: per oscillator (main, detuned, octave-up), or per
    // drawbar for the organ; FM adds its modulator arguments and depths.
    struct SineSpan
    {
        float argument[4][kSpan];
        float value[4][kSpan];
        float modulator[3][kSpan];
        float depth[kSpan];
    };

    // One voice's oscillator and low-pass coefficients over a span, worked out before its envelope runs.
    struct VoiceSpan
    {
        Voice start; // the voice as the span found it
        float osc[kSpan];
        float a1[kSpan], a2[kSpan], a3[kSpan]; // only while a filter envelope moves the cutoff
    };

    void pitchSpan(Voice& v, const Block& b, int m, double* inc);
    template <int W>
    void oscillatorSpan(Voice& v, const Block& b, int m, float* osc);
    void filterSpan(const Voice& v, const Block& b, int m, VoiceSpan& s);
    float finishVoice(Voice& v, float osc, const FilterCoefficients& c, const Block& b);
    template <int W>
    void stopAt(Voice& v, const Voice& start, const Block& b, int k);
    template <int W>
    void render(const Block& b, float* L, float* R, int n);

    // Per-voice filter coefficients for a block in which no filter envelope moves the cutoff.
    std::vector<FilterCoefficients> fixedFilter;
    std::vector<VoiceSpan> spans; // one per voice
};
} // namespace VX
