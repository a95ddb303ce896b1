/*
 * Times each effect stage and two limiters on the same block of noise: the engine's own limiter
 * and a reference limiter from the test support code. Each benchmark prepares its stage and hands
 * a lambda to run. Before every call, run copies the fixed noise back into the stereo buffers, so
 * each in-place pass starts from the same input. DoNotOptimize and ClobberMemory stop the compiler
 * from discarding the processed output.
 */
#include "dsp/Xorshift.h"
#include "effects/Chorus.h"
#include "effects/Ensemble.h"
#include "effects/Limiter.h"
#include "effects/Reverb.h"
#include "effects/SoloEcho.h"
#include "effects/Speaker.h"

#include "../tests/support/ReferenceLimiter.h"

#include <benchmark/benchmark.h>

#include <vector>

// Every output stage at 48 kHz on 512-sample blocks; items processed are samples, so the report gives
// the cost of one stereo sample.
namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

struct Block
{
    std::vector<float> L, R, sourceL, sourceR;
    Block() : L(kBlock), R(kBlock), sourceL(kBlock), sourceR(kBlock)
    {
        // The fixed seed gives the same noise on every run, so timings of different stages and
        // builds compare like for like.
        VX::Xorshift rng(99u);
        for (int i = 0; i < kBlock; ++i)
        {
            sourceL[std::size_t(i)] = 1.5f * rng.nextBipolar();
            sourceR[std::size_t(i)] = 1.5f * rng.nextBipolar();
        }
    }
    // Fresh input each block so feedback stages do not settle into silence or blow up.
    void refill()
    {
        L = sourceL;
        R = sourceR;
    }
};

template <typename Process>
void run(benchmark::State& state, Process&& process)
{
    Block block;
    for (auto _ : state)
    {
        // The copy back from the source buffers happens inside the timed loop, so its cost is part
        // of every figure.
        block.refill();
        process(block.L.data(), block.R.data());
        benchmark::DoNotOptimize(block.L.data());
        benchmark::DoNotOptimize(block.R.data());
        benchmark::ClobberMemory();
    }
    // One item per sample position (512 per iteration), not per channel, so the rate reads as
    // stereo samples per second.
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void Chorus(benchmark::State& state)
{
    VX::Chorus chorus;
    chorus.prepare(kRate);
    const VX::FxSettings fx;
    run(state, [&](float* L, float* R) { chorus.process(L, R, kBlock, fx); });
}

void Ensemble(benchmark::State& state)
{
    VX::Ensemble ensemble;
    ensemble.prepare(kRate);
    run(state, [&](float* L, float* R) { ensemble.process(L, R, kBlock, 0.0f); });
}

void SoloEcho(benchmark::State& state)
{
    VX::SoloEcho echo;
    echo.prepare(kRate, kBlock);
    VX::EchoParams p;
    // Switched on so that the stage is timed with its echo enabled.
    p.on = true;
    run(state, [&](float* L, float* R) { echo.process(L, R, kBlock, p); });
}

void Reverb(benchmark::State& state)
{
    VX::Reverb reverb;
    reverb.prepare(kRate, kBlock);
    run(state, [&](float* L, float* R) { reverb.process(L, R, kBlock); });
}

void Speaker(benchmark::State& state)
{
    VX::Speaker speaker;
    speaker.prepare(kRate);
    run(state, [&](float* L, float* R) { speaker.process(L, R, kBlock); });
}

void Limiter(benchmark::State& state)
{
    VX::Limiter limiter;
    limiter.prepare(kRate);
    run(state, [&](float* L, float* R) { limiter.process(L, R, kBlock); });
}

void LimiterFullWindowScan(benchmark::State& state)
{
    VXTest::ReferenceLimiter limiter(kRate);
    run(state, [&](float* L, float* R) { limiter.process(L, R, kBlock); });
}
} // namespace

BENCHMARK(Chorus);
BENCHMARK(Ensemble);
BENCHMARK(SoloEcho);
BENCHMARK(Reverb);
BENCHMARK(Speaker);
BENCHMARK(Limiter);
BENCHMARK(LimiterFullWindowScan);
