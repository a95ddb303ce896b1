// Restoring song states on the message thread: a plain one, and the slowest ones the reader's bounds
// let through (4 MB of edit and loop elements, values at the length bound full of entities). A host
// waits for the restore on its message thread.
#include "PluginProcessor.h"
#include "SongState.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// The state block a host would hand back for this XML.
juce::MemoryBlock wrapped(const std::string& xml)
{
    juce::MemoryBlock block;
    VX::writeStateBlock(*juce::parseXML(juce::String(xml)), block);
    return block;
}

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string s;
    s.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}

void restore(benchmark::State& state, const juce::MemoryBlock& block)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    VexolinProcessor p;
    for (auto _ : state)
        p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.getSize()));
}

void restorePlainSong(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    VexolinProcessor source;
    juce::MemoryBlock block;
    source.getStateInformation(block);
    restore(state, block);
}

// Edit and loop elements by turns, as many as the size bound allows.
void restoreManyEditAndLoopElements(benchmark::State& state)
{
    restore(state, wrapped("<Vexolin>" + repeated("<Custom/><Loop/>", 262000) + "</Vexolin>"));
}

// Tone names at the value bound, every character an entity, as many as the size bound allows.
void restoreValuesFullOfEntities(benchmark::State& state)
{
    const std::string tone = "<Tone part='solo' key='1' name='" + repeated("&amp;", 3270) + "'/>";
    restore(state, wrapped("<Vexolin><Custom>" + repeated(tone, 4 * 1024 * 1024 / tone.size() - 1) + "</Custom></Vexolin>"));
}
} // namespace

BENCHMARK(restorePlainSong)->Unit(benchmark::kMillisecond);
BENCHMARK(restoreManyEditAndLoopElements)->Unit(benchmark::kMillisecond);
BENCHMARK(restoreValuesFullOfEntities)->Unit(benchmark::kMillisecond);
