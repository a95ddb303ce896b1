// The processor's audio block at 48 kHz as a host drives it, and the cost of a new instance.
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Running accompaniment on a held chord, with a melody of one note per beat at 112 BPM and
// two harmony notes under each, echo on. The real-time factor is seconds of audio per second.
void processBlockWithAccompanimentChordAndMelody(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    VexolinProcessor p;
    p.setRateAndBufferSizeDetails(kRate, kBlock);
    p.prepareToPlay(kRate, kBlock);
    auto set = [&p](const char* id, float v) {
        auto* param = p.parameters.getParameter(id);
        param->setValueNotifyingHost(param->convertTo0to1(v));
    };
    set("harmony", 2.0f);
    set("echo", 1.0f);

    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer chord;
    for (int note : { 48, 52, 55 })
        chord.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 0);
    p.processBlock(buffer, chord);
    p.pushAction(VX::StartStop, 0);

    // One beat at 112 BPM is about 50 blocks of 512 samples.
    const int melody[] = { 64, 67, 72, 71, 69, 67, 65, 64 };
    std::vector<juce::MidiBuffer> blocks(400);
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        if (b % 50 == 0)
            blocks[b].addEvent(juce::MidiMessage::noteOn(1, melody[(b / 50) % 8], (juce::uint8) 90), 37);
        if (b % 50 == 40)
            blocks[b].addEvent(juce::MidiMessage::noteOff(1, melody[(b / 50) % 8]), 211);
    }

    juce::MidiBuffer midi;
    size_t i = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        midi = blocks[i++ % blocks.size()];
        state.ResumeTiming();
        p.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[0]);
    }
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate,
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(processBlockWithAccompanimentChordAndMelody)->Unit(benchmark::kMicrosecond);

void createAndPrepare(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    for (auto _ : state)
    {
        auto p = std::make_unique<VexolinProcessor>();
        p->setRateAndBufferSizeDetails(kRate, kBlock);
        p->prepareToPlay(kRate, kBlock);
        benchmark::DoNotOptimize(p->getLatencySamples());
    }
}
BENCHMARK(createAndPrepare)->Unit(benchmark::kMillisecond);
} // namespace
