#include "sound/DrumPlayer.h"
#include "sound/KitSynthesis.h"
#include "sound/Kits.h"

#include <benchmark/benchmark.h>

#include <vector>

// What prepare pays: all six factory kits, made side by side.
static void BM_SynthesiseAllKits(benchmark::State& state)
{
    const auto& kits = VX::factoryKits();
    for (auto _ : state)
    {
        auto roms = VX::synthesiseKits(kits);
        benchmark::DoNotOptimize(roms.data());
    }
    state.SetLabel("six kits");
}
BENCHMARK(BM_SynthesiseAllKits)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same six kits, one call per kit (no sharing between kits).
static void BM_SynthesiseKitsOneByOne(benchmark::State& state)
{
    const auto& kits = VX::factoryKits();
    for (auto _ : state)
        for (const auto& kit : kits)
        {
            auto rom = VX::synthesiseKit(kit);
            benchmark::DoNotOptimize(rom.samples[0].data());
        }
}
BENCHMARK(BM_SynthesiseKitsOneByOne)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Render cost with a given number of voices sounding, 256-sample blocks at 48 kHz, output low-pass on.
// Items are output samples, so the rate reads as samples per second for the whole pool.
static void BM_DrumPlayerRender(benchmark::State& state)
{
    static const std::vector<VX::KitRom> roms = VX::synthesiseKits(VX::factoryKits());
    const auto& rom = roms[5]; // "Studio Lo": the longest samples
    const int voices = int(state.range(0));
    VX::DrumPlayer player;
    player.prepare(48000.0);
    player.setKit(&rom);
    player.setLowpass(true, VX::DrumPlayer::lowpassCoefficient(48000.0, rom.rate));
    std::vector<float> L(256), R(256);
    for (auto _ : state)
    {
        // Keep the pool at the wanted size: re-trigger long sounds (crash and ride alternate so that
        // same-drum fades do not thin it out) whenever voices have ended.
        int active = 0;
        for (const auto& v : player.voices)
            active += v.active ? 1 : 0;
        for (int k = active; k < voices; ++k)
            player.trigger(k % 2 ? 10 : 11, 0.8f, float(k % 7) - 3.0f);
        player.render(L.data(), R.data(), 256);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_DrumPlayerRender)->Arg(0)->Arg(1)->Arg(8)->Arg(32);
