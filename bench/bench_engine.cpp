#include "arranger/Engine.h"
#include "content/Tones.h"

#include "../tests/support/EngineHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// Real-time factor of the whole engine at 48 kHz in 512-sample blocks: the counter "realtime" is
// seconds of audio rendered per second of CPU time on one core. Each benchmark checks that the voices it
// means to time are sounding and fails when they are not, so a silent part cannot flatter a figure.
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

// Solo voices sounding and not in release.
int soloVoicesOn(const VX::Engine& e)
{
    int n = 0;
    for (const auto& v : e.soloSynth.voices)
        n += v.active && v.stage != VX::ToneSynth::kRelease ? 1 : 0;
    return n;
}

// The processor renders with denormals flushed to zero (as every plug-in host thread should); measure
// the engine the same way.
void flushDenormals()
{
#if defined(__SSE__)
    _mm_setcsr(_mm_getcsr() | 0x8040); // FTZ and DAZ
#endif
}

void realtimeCounter(benchmark::State& state, double samples)
{
    state.counters["realtime"] = benchmark::Counter(samples / kRate, benchmark::Counter::kIsRate);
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
    realtimeCounter(state, double(state.iterations()) * kBlock);
}

// A sustaining solo tone with vibrato and a filter envelope.
constexpr int kBrassy = 4;

void BM_AccompanimentHeldChord(benchmark::State& state)
{
    auto e = prepared(VX::EngineSettings {});
    holdChord(*e);
    e->action(VX::StartStop, 0);
    run(state, *e);
}

// Eight held solo keys with two harmony notes each, echo on.
void BM_AccompanimentSoloHarmonyEcho(benchmark::State& state)
{
    VX::EngineSettings s;
    s.harmony = 2;
    s.echo = true;
    s.soloTone = kBrassy;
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
    // Harmony notes shared by neighbouring keys sound once: at least the eight keys' own notes.
    if (soloVoicesOn(*e) < 8)
        state.SkipWithError("the solo voices are not all sounding");
}

// Accompaniment on a held chord and 16 held solo notes: the whole solo pool sounding, no harmony.
void BM_AccompanimentSixteenHeldSoloNotes(benchmark::State& state)
{
    VX::EngineSettings s;
    s.soloTone = kBrassy;
    auto e = prepared(s);
    holdChord(*e);
    e->action(VX::StartStop, 0);
    std::vector<float> l(kBlock), r(kBlock);
    e->process(l.data(), r.data(), kBlock);
    for (int i = 0; i < 16; ++i)
        VXTest::soloDown(*e, 62 + 2 * i, 0.8f);
    run(state, *e);
    if (soloVoicesOn(*e) != 16)
        state.SkipWithError("the 16 solo notes are not all sounding");
}

// A player's song: the 8-beat groove at 120 BPM over C, Am, F, G (a bar each), a melody of one note per
// beat held for 80 % of it with two harmony notes under each, echo and reverb on. Keys go down and up at
// their sample positions, as the processor cuts the host's blocks at MIDI events.
class Song
{
public:
    explicit Song(VX::Engine& engine) : e(engine) {}

    void renderBlock(float* l, float* r)
    {
        for (int done = 0; done < kBlock;)
        {
            const long toEvent = nextEvent - now;
            if (toEvent == 0)
            {
                fire();
                continue;
            }
            const int m = int(std::min<long>(kBlock - done, toEvent));
            e.process(l + done, r + done, m);
            done += m;
            now += m;
        }
    }

private:
    static constexpr long kBeat = 24000; // samples at 120 BPM
    static constexpr long kHeld = kBeat * 4 / 5;

    void fire()
    {
        static const int chords[4][3] = { { 48, 52, 55 }, { 45, 48, 52 }, { 41, 45, 48 }, { 43, 47, 50 } };
        static const int melody[16] = { 72, 76, 79, 76, 72, 76, 81, 79, 77, 76, 74, 72, 71, 74, 79, 74 };
        if (keyDown)
        {
            VXTest::soloUp(e, melody[beat % 16]);
            keyDown = false;
            ++beat;
            nextEvent = beat * kBeat;
            return;
        }
        if (beat % 4 == 0)
        {
            const int* next = chords[(beat / 4) % 4];
            const int* before = chords[(beat / 4 + 3) % 4];
            VXTest::chordKeysUp(e, { before[0], before[1], before[2] });
            VXTest::chordKeysDown(e, { next[0], next[1], next[2] });
        }
        VXTest::soloDown(e, melody[beat % 16], 0.8f);
        keyDown = true;
        nextEvent = beat * kBeat + kHeld;
    }

    VX::Engine& e;
    long now = 0;
    long nextEvent = 0;
    long beat = 0;
    bool keyDown = false;
};

void BM_FullArrangement(benchmark::State& state)
{
    VX::EngineSettings s;
    s.tempo = 120.0;
    s.harmony = 2;
    s.echo = true;
    s.reverb = 0.3f;
    s.speaker = true;
    s.soloTone = kBrassy;
    auto e = prepared(s);
    e->action(VX::StartStop, 0);
    Song song(*e);
    flushDenormals();
    std::vector<float> l(kBlock), r(kBlock);
    for (int i = 0; i < 200; ++i)
        song.renderBlock(l.data(), r.data());
    long voiceBlocks = 0;
    for (auto _ : state)
    {
        song.renderBlock(l.data(), r.data());
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
        voiceBlocks += soloVoicesOn(*e);
    }
    realtimeCounter(state, double(state.iterations()) * kBlock);
    // A melody note and its two harmony notes sound 80 % of the time.
    const double meanVoices = double(voiceBlocks) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["soloVoices"] = meanVoices;
    if (state.iterations() > 100 && meanVoices < 2.0)
        state.SkipWithError("the melody is not sounding");
}

// The first demo song from its start to the end of its last pass, on a freshly prepared engine.
void BM_DemoSong(benchmark::State& state)
{
    flushDenormals();
    std::vector<float> l(kBlock), r(kBlock);
    double samples = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto e = prepared(VX::EngineSettings {});
        e->demoCommand(0);
        state.ResumeTiming();
        long soloBlocks = 0, blocks = 0;
        while (e->demoIndex == 0 && (e->running || e->demoNextCountdown < 0) && blocks < 60000)
        {
            e->process(l.data(), r.data(), kBlock);
            benchmark::DoNotOptimize(l.data());
            soloBlocks += soloVoicesOn(*e) > 0 ? 1 : 0;
            ++blocks;
        }
        samples += double(blocks) * kBlock;
        state.PauseTiming();
        if (blocks >= 60000 || soloBlocks < blocks / 2)
        {
            state.SkipWithError("the demo song did not play its melody to an end");
            break;
        }
        e.reset();
        state.ResumeTiming();
    }
    realtimeCounter(state, samples);
    state.counters["songSeconds"] = samples / kRate / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void BM_Silence(benchmark::State& state)
{
    auto e = prepared(VX::EngineSettings {});
    run(state, *e);
}

// Silence on an engine left open after playing, with every stage that keeps a tail on (echo, reverb, speaker)
// and the volume high enough for the limiter to work: four seconds of playing, then a minute of silence,
// both outside the timing. Every stage must be back at rest by then, so this should cost what BM_Silence
// costs; "never" times the same settings on an engine that has not played.
enum class Played { Never, AccompanimentAndSolo, DrumPads };

void BM_SilenceAfterPlaying(benchmark::State& state, Played played)
{
    flushDenormals();
    VX::EngineSettings s;
    s.echo = true;
    s.reverb = 0.3f;
    s.speaker = true;
    s.volume = 1.0f;
    s.soloTone = kBrassy;
    auto e = prepared(s);
    std::vector<float> l(kBlock), r(kBlock);
    float loudest = 0.0f;
    auto play = [&](int blocks) {
        for (int i = 0; i < blocks; ++i)
        {
            e->process(l.data(), r.data(), kBlock);
            for (int k = 0; k < kBlock; ++k)
                loudest = std::max({ loudest, std::fabs(l[std::size_t(k)]), std::fabs(r[std::size_t(k)]) });
        }
    };
    constexpr int kSecond = int(kRate) / kBlock;
    if (played == Played::AccompanimentAndSolo)
    {
        holdChord(*e);
        e->action(VX::StartStop, 0);
        for (int n : { 67, 71, 74, 79 })
            VXTest::soloDown(*e, n, 1.0f);
        play(4 * kSecond);
        for (int n : { 67, 71, 74, 79 })
            VXTest::soloUp(*e, n);
        e->action(VX::StartStop, 0);
    }
    else if (played == Played::DrumPads)
        for (int hit = 0; hit < 32; ++hit)
        {
            e->action(VX::DrumPad, hit % VX::kDrumCount);
            play(kSecond / 8);
        }
    play(60 * kSecond);
    if (played != Played::Never && loudest < 0.5f)
    {
        state.SkipWithError("the engine did not play before the silence");
        return;
    }
    for (auto _ : state)
    {
        e->process(l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
    }
    realtimeCounter(state, double(state.iterations()) * kBlock);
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

BENCHMARK(BM_FullArrangement);
BENCHMARK(BM_AccompanimentSixteenHeldSoloNotes);
BENCHMARK(BM_AccompanimentHeldChord);
BENCHMARK(BM_AccompanimentSoloHarmonyEcho);
BENCHMARK(BM_DemoSong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Silence);
BENCHMARK_CAPTURE(BM_SilenceAfterPlaying, never, Played::Never);
BENCHMARK_CAPTURE(BM_SilenceAfterPlaying, accompaniment_and_solo, Played::AccompanimentAndSolo);
BENCHMARK_CAPTURE(BM_SilenceAfterPlaying, drum_pads, Played::DrumPads);
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareFirst)->Unit(benchmark::kMillisecond);
