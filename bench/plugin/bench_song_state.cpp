// Restoring and saving song states on the message thread: a plain one, and the slowest ones the
// reader's bounds let through (4 MB of edit and loop elements, values at the length bound full of
// entities, states that hand over as much as they can for the next save). A host waits for both on
// its message thread, and saves at every save of its project.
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

// The same block around the text exactly as given, as a hand-made or damaged file would hold it.
juce::MemoryBlock asGiven(const std::string& xml)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out(block, false);
        out.writeInt(0x21324356);
        out.writeInt(static_cast<int>(xml.size()));
        out.write(xml.data(), xml.size());
        out.writeByte(0);
    }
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
// Saving after a restore: the state is read once, then every save of the host is timed.
void saveAfterRestoring(benchmark::State& state, const juce::MemoryBlock& block)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    VexolinProcessor p;
    p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    juce::MemoryBlock saved;
    for (auto _ : state)
    {
        p.getStateInformation(saved);
        benchmark::DoNotOptimize(saved.getData());
    }
    state.counters["bytes"] = static_cast<double>(saved.getSize());
}

// The accepted state with the largest save: every edit a song can hold, every text in it at its
// longest and made of quotes (which the writer escapes into six bytes each, more than any other
// character), and a loop of every event the looper stores. Anything else a state brings is dropped.
std::string worstAcceptedSong()
{
    const std::string quotes(64, '"');
    std::string custom;
    for (int r = 0; r < 16; ++r)
    {
        custom += "<Rhythm index='" + std::to_string(r) + "' kit='0' swing='0.5' tune='" + repeated("-11.75,", 16) + "'>";
        for (int which = 0; which < 6; ++which)
        {
            custom += "<Section which='" + std::to_string(which) + "' bars='4'";
            for (int i = 0; i < 16; ++i)
                custom += " s" + std::to_string(i) + "='" + quotes + "'";
            custom += "/>";
        }
        custom += "</Rhythm>";
    }
    for (int selection : { 1, 2, 3, 4, 5, 6, 7, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113,
                           114, 115 })
    {
        for (int twelve = 0; twelve < 2; ++twelve)
            for (const char* part : { "bass", "chords" })
                custom += std::string("<Part part='") + part + "' key='" + std::to_string(selection * 2 + twelve)
                          + "' voicing='3' var0='" + quotes + "' var1='" + quotes + "' var2='" + quotes + "' var3='"
                          + quotes + "'/>";
        for (const char* part : { "bass", "chords" })
            custom += std::string("<Tone part='") + part + "' key='" + std::to_string(selection) + "' name='" + quotes + "'/>";
    }
    for (int key = 0; key < 16; ++key)
        custom += "<Tone part='solo' key='" + std::to_string(key) + "' name='" + quotes + "'/>";
    std::string loop = "<Loop play='0' length='256'>";
    for (int i = 0; i < 4096; ++i)
        loop += "<E bar='" + std::to_string(i / 16) + "' step='" + std::to_string(i % 16)
                + "' type='0' root='11' chord='18' bass='10'/>";
    return "<Vexolin><Custom>" + custom + "</Custom>" + loop + "</Loop></Vexolin>";
}

void saveWorstAcceptedSong(benchmark::State& state) { saveAfterRestoring(state, asGiven(worstAcceptedSong())); }

// 80,000 attributes on the root element (870 kB), which the framework's writer once took 20 s over.
void saveAfterManyRootAttributes(benchmark::State& state)
{
    std::string root = "<Vexolin";
    for (int i = 0; i < 80000; ++i)
        root += " a" + std::to_string(i) + "='1'";
    saveAfterRestoring(state, asGiven(root + "/>"));
}

// Unknown elements full of quotes beside the parameters, up to the size bound: once saved sixfold.
void saveAfterJunkElementsOfQuotes(benchmark::State& state)
{
    const std::string junk = "<J v='" + std::string(16000, '"') + "'/>";
    saveAfterRestoring(state, asGiven("<Vexolin>" + repeated(junk, 4 * 1024 * 1024 / junk.size() - 1) + "</Vexolin>"));
}
} // namespace

BENCHMARK(restorePlainSong)->Unit(benchmark::kMillisecond);
BENCHMARK(restoreManyEditAndLoopElements)->Unit(benchmark::kMillisecond);
BENCHMARK(restoreValuesFullOfEntities)->Unit(benchmark::kMillisecond);
BENCHMARK(saveWorstAcceptedSong)->Unit(benchmark::kMillisecond);
BENCHMARK(saveAfterManyRootAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK(saveAfterJunkElementsOfQuotes)->Unit(benchmark::kMillisecond);
