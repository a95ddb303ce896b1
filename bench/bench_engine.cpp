#include "arranger/Engine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// Real-time factor of the whole engine at 48 kHz in 512-sample blocks: the counter "realtime" is
// seconds of audio rendered per second of CPU time on one core.
namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

std::unique_ptr<VX::Engine> prepared(const VX::EngineSettings& s)
{
    auto e = std::make_unique<VX::Engine>();
    e->setSettings(s);
    e->prepare(kRate, kBlock);
    return e;
}

void holdChord(VX::Engine& e)
{
    for (int n : { 48, 52, 55 })
        e.chordKeys[n] = true;
    e.detectCountdown = 1;
}

// The processor renders with denormals flushed to zero (as every plug-in host thread should); measure
// the engine the same way.
void flushDenormals()
{
#if defined(__SSE__)
    _mm_setcsr(_mm_getcsr() | 0x8040); // FTZ and DAZ
#endif
}

void run(benchmark::State& state, VX::Engine& e)
{
    flushDenormals();
    std::vector<float> l(kBlock), r(kBlock);
    for (int i = 0; i < 200; ++i) // past the first steps and attacks
        e.process(l.data(), r.data(), kBlock);
    for (auto _ : state)
    {
        e.process(l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
    }
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}

void BM_AccompanimentHeldChord(benchmark::State& state)
{
    auto e = prepared(VX::EngineSettings {});
    holdChord(*e);
    e->action(VX::StartStop, 0);
    run(state, *e);
}

void BM_AccompanimentSoloHarmonyEcho(benchmark::State& state)
{
    VX::EngineSettings s;
    s.harmony = 2;
    s.echo = true;
    auto e = prepared(s);
    holdChord(*e);
    e->action(VX::StartStop, 0);
    std::vector<float> l(kBlock), r(kBlock);
    e->process(l.data(), r.data(), kBlock); // recognise the chord so the harmony has one
    for (int n : { 67, 69, 71, 72, 74, 76, 77, 79 })
    {
        e->soloKeys[n] = true;
        e->soloKeyOn(n, 0.8f);
    }
    run(state, *e);
}

void BM_Silence(benchmark::State& state)
{
    auto e = prepared(VX::EngineSettings {});
    run(state, *e);
}

// A host preparing again (new block size, transport reset): the kits made the first time are kept.
void BM_Prepare(benchmark::State& state)
{
    auto e = std::make_unique<VX::Engine>();
    e->setSettings(VX::EngineSettings {});
    for (auto _ : state)
        e->prepare(kRate, kBlock);
}

// The first preparation of a new engine, kit synthesis included.
void BM_PrepareFirst(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto e = std::make_unique<VX::Engine>();
        e->setSettings(VX::EngineSettings {});
        e->prepare(kRate, kBlock);
        benchmark::DoNotOptimize(e.get());
    }
}
} // namespace

BENCHMARK(BM_AccompanimentHeldChord);
BENCHMARK(BM_AccompanimentSoloHarmonyEcho);
BENCHMARK(BM_Silence);
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareFirst)->Unit(benchmark::kMillisecond);
