#include "effects/Chorus.h"
#include "effects/Ensemble.h"
#include "effects/Limiter.h"
#include "effects/Reverb.h"
#include "effects/SoloEcho.h"
#include "effects/Speaker.h"

#include "AllocationCounter.h"
#include "AudioMeasure.h"
#include "FloatModes.h"
#include "RestCheck.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

double dB(double ratio) { return 20.0 * std::log10(ratio); }

double rmsBetween(const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    const auto from = std::size_t(fromSeconds * kRate), to = std::size_t(toSeconds * kRate);
    return VXTest::rms(x.data() + from, to - from);
}

template <typename Stage>
void renderInBlocks(Stage&& process, std::vector<float>& L, std::vector<float>& R, int block = 512)
{
    for (std::size_t o = 0; o < L.size(); o += std::size_t(block))
        process(L.data() + o, R.data() + o, int(std::min<std::size_t>(std::size_t(block), L.size() - o)));
}
} // namespace

// ---- Chorus ----

TEST(Chorus, MixBalancesDryAndWetAtEqualPower)
{
    // A click shows the dry gain alone (the shortest tap is 9 ms away); a steady level, once the lines are
    // full, shows dry plus wet, the wet raised by 1.25.
    struct Case { float mix; float dry; float wet; };
    const Case cases[] = {{0.0f, 1.0f, 0.0f}, {0.45f, 0.7604f, 0.6494f}, {1.0f, 0.0f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mix);
        VX::FxSettings settings;
        settings.mix = c.mix;
        VX::Chorus chorus;
        chorus.prepare(kRate);
        std::vector<float> L(4800, 0.0f), R(4800, 0.0f);
        L[0] = R[0] = 1.0f;
        chorus.process(L.data(), R.data(), 4800, settings);
        EXPECT_NEAR(L[0], c.dry, 1e-4f);
        EXPECT_NEAR(R[0], c.dry, 1e-4f);
        if (c.wet > 0.0f)
        {
            EXPECT_GE(VXTest::firstAbove(L.data() + 1, 4799, 1e-6f) + 1, long(0.009 * kRate)) << "no tap before 9 ms";
        }

        std::vector<float> dcL(9600, 1.0f), dcR(9600, 1.0f);
        chorus.reset();
        chorus.process(dcL.data(), dcR.data(), 9600, settings);
        EXPECT_NEAR(dcL.back(), c.dry + c.wet * 1.25f, 2e-4f);
        EXPECT_NEAR(dcR.back(), c.dry + c.wet * 1.25f, 2e-4f);
    }
}

TEST(Chorus, WidthZeroMakesTheWetPartMono)
{
    const std::vector<float> input = VXTest::noise(24000, 0.5f);
    for (float width : {0.0f, 0.8f})
    {
        SCOPED_TRACE(width);
        VX::FxSettings settings;
        settings.width = width;
        VX::Chorus chorus;
        chorus.prepare(kRate);
        std::vector<float> L = input, R(input.size(), 0.0f); // hard left
        renderInBlocks([&](float* l, float* r, int n) { chorus.process(l, r, n, settings); }, L, R);

        // What differs between the channels beyond the dry part is the wet side signal.
        const float dry = 0.7604f;
        std::vector<float> side(L.size());
        for (std::size_t i = 0; i < L.size(); ++i)
            side[i] = L[i] - R[i] - dry * input[i];
        const double sideLevel = VXTest::rms(side.data() + 4800, side.size() - 4800);
        if (width == 0.0f)
            EXPECT_LT(sideLevel, 1e-4);
        else
            EXPECT_GT(sideLevel, 0.05);
    }
}

// ---- Ensemble ----

TEST(Ensemble, TurnsAHardLeftInputIntoStereo)
{
    VX::Ensemble ensemble;
    ensemble.prepare(kRate);
    std::vector<float> L = VXTest::sine(48000, 440.0, kRate, 0.5f), R(48000, 0.0f);
    renderInBlocks([&](float* l, float* r, int n) { ensemble.process(l, r, n, 0.0f); }, L, R);
    const double left = rmsBetween(L, 0.2, 1.0), right = rmsBetween(R, 0.2, 1.0);
    EXPECT_GT(right, 0.5 * left);
    EXPECT_GT(right, 0.1);
    // The two sides come from different taps, so they are not the same signal.
    std::vector<float> difference(L.size());
    for (std::size_t i = 0; i < L.size(); ++i)
        difference[i] = L[i] - R[i];
    EXPECT_GT(rmsBetween(difference, 0.2, 1.0), 0.1 * left);
}

TEST(Ensemble, FloatArgumentChangesNothing)
{
    VX::Ensemble a, b;
    a.prepare(kRate);
    b.prepare(kRate);
    std::vector<float> L1 = VXTest::noise(9600, 0.5f, 1u), R1 = VXTest::noise(9600, 0.5f, 2u);
    std::vector<float> L2 = L1, R2 = R1;
    a.process(L1.data(), R1.data(), 9600, 0.0f);
    b.process(L2.data(), R2.data(), 9600, 0.9f);
    EXPECT_EQ(L1, L2);
    EXPECT_EQ(R1, R2);
}

// ---- Reverb ----

TEST(Reverb, TailRingsOnAfterTheSendStopsAndDiesAway)
{
    VX::Reverb reverb;
    reverb.prepare(kRate, 512);
    // 100 ms of noise into the send, then nothing for 3 s.
    std::vector<float> L(std::size_t(3.1 * kRate), 0.0f);
    const std::vector<float> burst = VXTest::noise(4800, 0.5f);
    std::copy(burst.begin(), burst.end(), L.begin());
    std::vector<float> R = L;
    renderInBlocks([&](float* l, float* r, int n) { reverb.process(l, r, n); }, L, R);

    // Nothing but a trace of the dry send (cos 90 degrees in floating point) during the 10 ms pre-delay.
    EXPECT_LT(VXTest::peak(L.data(), 479), 1e-12f);
    EXPECT_GT(VXTest::peak(L.data(), 4800), 0.01f);

    const double early = rmsBetween(L, 0.3, 0.4), late = rmsBetween(L, 0.8, 0.9);
    EXPECT_GT(early, 1e-3) << "the tail continues with nothing sent";
    // A room of about one second: between 45 and 100 dB per second of decay.
    const double decayPerSecond = dB(early / late) / 0.5;
    EXPECT_GT(decayPerSecond, 45.0);
    EXPECT_LT(decayPerSecond, 100.0);
    EXPECT_LT(VXTest::peak(L.data() + std::size_t(2.5 * kRate), std::size_t(0.6 * kRate)), 1e-6f);
}

TEST(Reverb, MonoSendComesBackAsDecorrelatedStereo)
{
    VX::Reverb reverb;
    reverb.prepare(kRate, 512);
    std::vector<float> L = VXTest::noise(48000, 0.3f), R = L;
    renderInBlocks([&](float* l, float* r, int n) { reverb.process(l, r, n); }, L, R);
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (std::size_t i = 9600; i < L.size(); ++i)
    {
        lr += double(L[i]) * R[i];
        ll += double(L[i]) * L[i];
        rr += double(R[i]) * R[i];
    }
    EXPECT_LT(std::fabs(lr / std::sqrt(ll * rr)), 0.5);
    EXPECT_NEAR(dB(std::sqrt(ll / rr)), 0.0, 1.5) << "both sides equally loud";
}

// ---- Speaker ----

TEST(Speaker, ShapesTheSpectrumLikeASmallCabinet)
{
    // High-pass at 110 Hz (Q 0.7, so -3 dB at its corner), +3.5 dB presence peak at 1900 Hz, low-pass at
    // 7 kHz (Q 0.7). Quiet sines stay in the linear part of the saturation.
    struct Case { double hz; double expectedDb; };
    const Case cases[] = {{30.0, -22.6}, {110.0, -3.1}, {300.0, 0.0}, {1900.0, 3.47}, {7000.0, -2.85}, {16000.0, -21.85}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hz);
        VX::Speaker speaker;
        speaker.prepare(kRate);
        const std::vector<float> in = VXTest::sine(48000, c.hz, kRate, 0.01f);
        std::vector<float> L = in, R = in;
        renderInBlocks([&](float* l, float* r, int n) { speaker.process(l, r, n); }, L, R);
        EXPECT_NEAR(dB(rmsBetween(L, 0.5, 1.0) / rmsBetween(in, 0.5, 1.0)), c.expectedDb, 0.15);
        EXPECT_EQ(L, R);
    }
}

TEST(Speaker, SaturatesLoudSignalsSoftlyBelowOneOverOnePointTwo)
{
    VX::Speaker speaker;
    speaker.prepare(kRate);
    std::vector<float> L = VXTest::sine(24000, 1000.0, kRate, 4.0f), R = L;
    speaker.process(L.data(), R.data(), 24000);
    const float p = VXTest::peak(L.data() + 4800, 19200);
    EXPECT_LE(p, 1.0f / 1.2f);
    EXPECT_GT(p, 0.8f);
}

TEST(Speaker, StaysStableAtLowSampleRates)
{
    // At 8 kHz the 7 kHz low-pass would sit above Nyquist; it is held at 0.45 x the rate instead.
    VX::Speaker speaker;
    speaker.prepare(8000.0);
    std::vector<float> L = VXTest::noise(16000, 0.5f), R = L;
    speaker.process(L.data(), R.data(), 16000);
    for (float v : L)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_LT(VXTest::peak(L), 1.0f);
}

// ---- All stages on the audio thread ----

namespace
{
// One of each stage, prepared, with the echo at its longest-ringing setting.
struct Stages
{
    explicit Stages(double rate = kRate)
    {
        chorus.prepare(rate);
        ensemble.prepare(rate);
        echo.prepare(rate, 512);
        reverb.prepare(rate, 512);
        speaker.prepare(rate);
        limiter.prepare(rate);
        echoParams.on = true;
        echoParams.sync = false;
        echoParams.timeMs = 100.0f;
        echoParams.repeats = 0.9f;
        echoParams.level = 1.0f;
    }

    VX::FxSettings fx;
    VX::EchoParams echoParams;
    VX::Chorus chorus;
    VX::Ensemble ensemble;
    VX::SoloEcho echo;
    VX::Reverb reverb;
    VX::Speaker speaker;
    VX::Limiter limiter;
};
} // namespace

TEST(EffectStages, ProcessingAllocatesNothing)
{
    Stages s;
    std::vector<float> L = VXTest::noise(512, 2.0f, 5u), R = VXTest::noise(512, 2.0f, 6u);

    VXTest::AllocationCounter counter;
    for (int block = 0; block < 400; ++block)
    {
        s.echoParams.on = (block / 50) % 2 == 0;
        s.echoParams.sync = (block / 100) % 2 == 0;
        s.chorus.process(L.data(), R.data(), 512, s.fx);
        s.ensemble.process(L.data(), R.data(), 512, 0.0f);
        s.echo.process(L.data(), R.data(), 512, s.echoParams);
        s.reverb.process(L.data(), R.data(), 512);
        s.speaker.process(L.data(), R.data(), 512);
        s.limiter.process(L.data(), R.data(), 512);
    }
    EXPECT_EQ(counter.count(), 0u);
}

// ---- Every stage after playing ----

namespace
{
struct RestCase
{
    const char* name;
    float loudness; // peak of the noise played through the stage
    // Where the stage decays (rather than only delaying), its last sound before rest must be far below
    // hearing: nothing audible is cut off. 0 for pure delays, whose output ends with their input.
    float tailEndsBelow;
    std::function<void(Stages&, float*, float*, int)> process;
    std::function<bool(const Stages&)> atRest; // the stage's own account of its state, where it keeps one
};

// Each stage as it runs on a bus, with the way it tells that it is at rest.
const std::vector<RestCase>& stageCases()
{
    static const std::vector<RestCase> cases = {
        { "chorus", 1.0f, 0.0f, [](Stages& s, float* l, float* r, int n) { s.chorus.process(l, r, n, s.fx); }, nullptr },
        { "ensemble", 1.0f, 1e-8f, [](Stages& s, float* l, float* r, int n) { s.ensemble.process(l, r, n, 0.0f); }, nullptr },
        { "echo", 1.0f, 1e-8f, [](Stages& s, float* l, float* r, int n) { s.echo.process(l, r, n, s.echoParams); },
          [](const Stages& s) { return s.echo.atRest(); } },
        { "reverb", 1.0f, 1e-8f, [](Stages& s, float* l, float* r, int n) { s.reverb.process(l, r, n); },
          [](const Stages& s) { return s.reverb.atRest(); } },
        { "speaker", 1.0f, 1e-8f, [](Stages& s, float* l, float* r, int n) { s.speaker.process(l, r, n); },
          [](const Stages& s) { return s.speaker.atRest(); } },
        // Four times over full scale, so the gain comes down a long way and has all of its release to go.
        { "limiter", 4.0f, 0.0f, [](Stages& s, float* l, float* r, int n) { s.limiter.process(l, r, n); },
          [](const Stages& s) { return s.limiter.currentGain() == 1.0f; } },
    };
    return cases;
}
} // namespace

TEST(EffectStages, ReturnToRestAfterLoudPlayingAndSilence)
{
    constexpr int kBlock = 512;
    constexpr int kSecond = int(kRate) / kBlock;
    for (const auto& mode : VXTest::floatModes())
        for (const auto& c : stageCases())
        {
            SCOPED_TRACE(std::string(c.name) + ", " + mode.name);
            const VXTest::ScopedFloatMode scopedMode(mode);
            auto stages = std::make_unique<Stages>();
            auto process = [&](float* l, float* r, int n) { c.process(*stages, l, r, n); };
            auto atRest = [&] { return c.atRest == nullptr || c.atRest(*stages); };

            std::vector<float> L = VXTest::noise(std::size_t(2 * kRate), c.loudness, 1u);
            std::vector<float> R = VXTest::noise(std::size_t(2 * kRate), c.loudness, 2u);
            renderInBlocks(process, L, R, kBlock);

            // Silence until a whole block comes out exactly silent with the stage at rest.
            auto silence = [&](float* l, float* r, int n) {
                std::fill(l, l + n, 0.0f);
                std::fill(r, r + n, 0.0f);
                process(l, r, n);
            };
            const auto outcome = VXTest::renderUntilAtRest(silence, atRest, kBlock, 40 * kSecond);
            if (!outcome.rested)
            {
                ADD_FAILURE() << "not at rest after 40 s of silence";
                continue;
            }
            if (c.tailEndsBelow > 0.0f)
            {
                EXPECT_LT(outcome.lastSound, c.tailEndsBelow);
            }

            // And it stays there.
            const int away = VXTest::firstBlockAwayFromRest(silence, atRest, kBlock, kSecond);
            EXPECT_EQ(away, -1) << "left its rest " << away << " blocks later";
        }
}

TEST(EffectStages, CallsCutAnywhereGiveTheSameSamples)
{
    // Sound that comes and goes and then dies away to rest: on the way every state a stage settles passes
    // its rest level, and where the caller cuts its calls must not move the moment it is settled.
    const double rates[] = { 44100.0, 96000.0 };
    const std::vector<int> cuttings[] = { { 1 }, { 7 }, { 1, 7, 100, 513, 33, 64, 5, 2048 } };
    for (const auto& mode : VXTest::floatModes())
        for (const double rate : rates)
            for (const auto& c : stageCases())
            {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(int(rate)) + " Hz, " + mode.name);
                const VXTest::ScopedFloatMode scopedMode(mode);
                // Two bursts of noise with a gap, then silence until the slowest tail (the echo at its
                // longest ringing) is back at rest.
                const auto second = std::size_t(rate);
                std::vector<float> L(24 * second, 0.0f), R(24 * second, 0.0f);
                const std::vector<float> a = VXTest::noise(second / 2, c.loudness, 3u);
                const std::vector<float> b = VXTest::noise(second / 4, 0.3f * c.loudness, 4u);
                std::copy(a.begin(), a.end(), L.begin());
                std::copy(a.rbegin(), a.rend(), R.begin());
                std::copy(b.begin(), b.end(), L.begin() + std::ptrdiff_t(second));
                std::copy(b.begin(), b.end(), R.begin() + std::ptrdiff_t(second));

                auto whole = std::make_unique<Stages>(rate);
                std::vector<float> wholeL = L, wholeR = R;
                c.process(*whole, wholeL.data(), wholeR.data(), int(L.size()));
                ASSERT_TRUE(c.atRest == nullptr || c.atRest(*whole)) << "the tail outlasts the test";

                for (const auto& pieces : cuttings)
                {
                    SCOPED_TRACE(pieces.size() == 1 ? pieces[0] : -1);
                    auto cut = std::make_unique<Stages>(rate);
                    std::vector<float> cutL = L, cutR = R;
                    for (std::size_t done = 0, i = 0; done < L.size(); ++i)
                    {
                        const auto m = std::min(std::size_t(pieces[i % pieces.size()]), L.size() - done);
                        c.process(*cut, cutL.data() + done, cutR.data() + done, int(m));
                        done += m;
                    }
                    const long first = VXTest::firstDifference(wholeL, wholeR, cutL, cutR);
                    EXPECT_EQ(first, -1) << "differs from " << double(first) / rate << " s on";
                }
            }
}
