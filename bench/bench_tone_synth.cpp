#include "sound/ToneSynth.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kBlock = 512;
constexpr int kVoices = 16;

VX::ToneDef benchTone(int wave, bool busy)
{
    VX::ToneDef t;
    t.name = "Bench";
    t.wave = wave;
    t.sustain = 1.0f;
    t.release = 1.0f;
    t.bar16 = 0.6f;
    t.bar4 = 0.5f;
    t.bar223 = 0.3f;
    t.fmIndex = 1.5f;
    t.fmDecay = 1000.0f;
    if (busy)
    {
        // Everything per sample at once: moving cutoff, vibrato, second oscillator, layer, noise, ROM stage.
        t.detune = 7.0f;
        t.octaveUp = 0.5f;
        t.noise = 0.03f;
        t.filterEnv = 2.0f;
        t.filterDecay = 1000.0f;
        t.vibDepth = 0.2f;
        t.vibDelay = 0.0f;
        t.romRate = 22050.0f;
        t.bits = 10;
    }
    return t;
}

void sixteenVoices(benchmark::State& state, bool busy)
{
    VX::ToneSynth synth(kVoices);
    synth.setTone(benchTone(int(state.range(0)), busy));
    for (int i = 0; i < kVoices; ++i)
        synth.noteOn(48 + 2 * i, 0.8f, -1);
    std::vector<float> l(kBlock, 0.0f), r(kBlock, 0.0f);
    for (auto _ : state)
    {
        synth.process(l.data(), r.data(), kBlock, 0.12f);
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(busy ? "all stages" : "plain");
    // Time per sample per voice: inverted rate over voice-samples, shown in seconds (n = nanoseconds).
    state.counters["perVoiceSample"] = benchmark::Counter(double(state.iterations()) * kBlock * kVoices,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ToneSynth16Voices(benchmark::State& state) { sixteenVoices(state, false); }
void BM_ToneSynth16VoicesAllStages(benchmark::State& state) { sixteenVoices(state, true); }

// Waves 0..5: pulse, saw, tri, sine, organ, FM.
BENCHMARK(BM_ToneSynth16Voices)->DenseRange(0, 5);
BENCHMARK(BM_ToneSynth16VoicesAllStages)->DenseRange(0, 5);

void BM_ToneSynthSilent(benchmark::State& state)
{
    VX::ToneSynth synth(kVoices);
    synth.setTone(benchTone(VX::kWaveSaw, true));
    std::vector<float> l(kBlock, 0.0f), r(kBlock, 0.0f);
    for (auto _ : state)
    {
        synth.process(l.data(), r.data(), kBlock, 0.0f);
        benchmark::DoNotOptimize(l.data());
    }
    state.counters["perSample"] = benchmark::Counter(double(state.iterations()) * kBlock,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ToneSynthSilent);
} // namespace

namespace
{
// One voice of each factory solo tone (0..15) on one note, as the solo synth plays it: the cost of a voice
// in nanoseconds per sample. Tones that decay to nothing are struck again every second, after a second
// for the attack and the vibrato delay.
void BM_FactorySoloToneVoice(benchmark::State& state)
{
    const VX::ToneDef& tone = VX::factoryTones()[std::size_t(state.range(0))];
    VX::ToneSynth synth(kVoices);
    synth.setTone(tone);
    synth.noteOn(69, 0.8f, -1);
    std::vector<float> l(kBlock, 0.0f), r(kBlock, 0.0f);
    constexpr int kSecond = 48000 / kBlock;
    for (int i = 0; i < kSecond; ++i)
        synth.process(l.data(), r.data(), kBlock, 0.12f);
    int blocks = 0;
    bool silent = false;
    for (auto _ : state)
    {
        if (tone.sustain <= 0.0f && ++blocks % kSecond == 0)
            synth.noteOn(69, 0.8f, -1);
        synth.process(l.data(), r.data(), kBlock, 0.12f);
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
        silent = silent || !synth.voices[0].active;
    }
    if (silent)
        state.SkipWithError("the voice fell silent");
    state.SetLabel(tone.name);
    state.counters["perSample"] = benchmark::Counter(double(state.iterations()) * kBlock,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FactorySoloToneVoice)->DenseRange(0, 15);
} // namespace
