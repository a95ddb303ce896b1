#include "effects/Limiter.h"

#include "AudioMeasure.h"
#include "ReferenceLimiter.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Runs the limiter over a stereo signal in blocks of the given size; returns the outputs.
struct Stereo
{
    std::vector<float> L, R;
};

Stereo limit(VX::Limiter& limiter, std::vector<float> L, std::vector<float> R, int block = 512)
{
    for (std::size_t o = 0; o < L.size(); o += std::size_t(block))
    {
        const int n = int(std::min<std::size_t>(std::size_t(block), L.size() - o));
        limiter.process(L.data() + o, R.data() + o, n);
    }
    return {std::move(L), std::move(R)};
}
} // namespace

TEST(Limiter, LookaheadIsOnePointFiveMillisecondsAndAtLeastEight)
{
    struct Case { double rate; int expected; };
    const Case cases[] = {{44100.0, 66}, {48000.0, 72}, {96000.0, 144}, {4000.0, 8}, {22050.0, 33}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(VX::Limiter::lookaheadFor(c.rate), c.expected);
        VX::Limiter limiter;
        limiter.prepare(c.rate);
        EXPECT_EQ(limiter.lookahead(), c.expected);
    }
}

TEST(Limiter, QuietSignalComesOutUnchangedExactlyOneLookaheadLater)
{
    for (double rate : {44100.0, 48000.0, 96000.0, 4000.0})
    {
        SCOPED_TRACE(rate);
        VX::Limiter limiter;
        limiter.prepare(rate);
        const int lookahead = limiter.lookahead();
        std::vector<float> L = VXTest::sine(4000, 440.0, rate, 0.8f), R(4000, 0.0f);
        R[1000] = -0.5f; // a click on the other channel
        const Stereo out = limit(limiter, L, R, 100);
        for (int i = 0; i < lookahead; ++i)
            ASSERT_EQ(out.L[std::size_t(i)], 0.0f) << i;
        for (std::size_t i = std::size_t(lookahead); i < L.size(); ++i)
        {
            ASSERT_EQ(out.L[i], L[i - std::size_t(lookahead)]) << i;
            ASSERT_EQ(out.R[i], R[i - std::size_t(lookahead)]) << i;
        }
    }
}

TEST(Limiter, FullScaleSineSettlesAtTheThreshold)
{
    VX::Limiter limiter;
    limiter.prepare(48000.0);
    const Stereo out = limit(limiter, VXTest::sine(48000, 1000.0, 48000.0), VXTest::sine(48000, 1000.0, 48000.0));
    const float settled = VXTest::peak(out.L.data() + 24000, 24000);
    EXPECT_NEAR(settled, 0.891f, 0.002f);
    EXPECT_NEAR(VXTest::peak(out.R.data() + 24000, 24000), settled, 1e-6f);
}

TEST(Limiter, HotInputNeverPassesTheCeiling)
{
    // A sudden jump from silence gives the gain one look-ahead to fall: it gets within e^-5 of its target,
    // so the first peak may overshoot 0.891 by that small fraction, and nothing is ever above full scale.
    const float levels[] = {1.0f, 2.0f, 4.0f, 30.0f, 1.0e6f};
    for (float level : levels)
    {
        SCOPED_TRACE(level);
        VX::Limiter limiter;
        limiter.prepare(48000.0);
        std::vector<float> L(2000, 0.0f);
        const std::vector<float> hot = VXTest::noise(46000, level, 7u);
        L.insert(L.end(), hot.begin(), hot.end());
        std::vector<float> R = L;
        std::reverse(R.begin() + 2000, R.end());
        const Stereo out = limit(limiter, L, R);

        const float transientBound = std::min(1.0f, 0.891f + (level - 0.891f) * float(std::exp(-5.0)) + 1e-3f);
        EXPECT_LE(std::max(VXTest::peak(out.L), VXTest::peak(out.R)), transientBound);
        const std::size_t settledFrom = 2000 + 10 * 72; // the gain error is down by e^-50 by then
        EXPECT_LE(VXTest::peak(out.L.data() + settledFrom, out.L.size() - settledFrom), 0.8911f);
        EXPECT_LE(VXTest::peak(out.R.data() + settledFrom, out.R.size() - settledFrom), 0.8911f);
    }
}

TEST(Limiter, NonFiniteInputNeverReachesTheOutput)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    VX::Limiter limiter;
    limiter.prepare(48000.0);
    const int lookahead = limiter.lookahead();

    std::vector<float> L = VXTest::sine(96000, 440.0, 48000.0, 0.5f), R = L;
    L[1000] = nan;
    R[30000] = inf;
    L[30010] = -inf;
    const Stereo out = limit(limiter, L, R);

    for (std::size_t i = 0; i < out.L.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(out.L[i]) && std::fabs(out.L[i]) <= 1.0f) << i;
        ASSERT_TRUE(std::isfinite(out.R[i]) && std::fabs(out.R[i]) <= 1.0f) << i;
    }
    // The NaN becomes one silent sample and leaves the gain alone.
    EXPECT_EQ(out.L[std::size_t(1000 + lookahead)], 0.0f);
    EXPECT_EQ(out.L[std::size_t(999 + lookahead)], L[999]);
    EXPECT_EQ(out.R[std::size_t(1000 + lookahead)], R[1000]);
    EXPECT_EQ(out.L[std::size_t(1001 + lookahead)], L[1001]);
    // The infinity ducks the gain, which then recovers at the release rate.
    EXPECT_EQ(out.R[std::size_t(30000 + lookahead)], 0.0f);
    EXPECT_NEAR(VXTest::peak(out.L.data() + 86000, 10000), 0.5f, 0.005f);
}

TEST(Limiter, MatchesTheFullWindowScanSampleForSample)
{
    struct Case { double rate; int block; };
    const Case cases[] = {{48000.0, 512}, {44100.0, 1}, {96000.0, 37}, {4000.0, 64}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, blocks of " << c.block);
        // Noise under a slowly swelling and falling envelope, with bursts far above full scale and an infinity,
        // so the gain attacks, holds and releases, and the window maximum changes in every way.
        const std::size_t n = 60000;
        std::vector<float> L = VXTest::noise(n, 1.0f, 3u), R = VXTest::noise(n, 1.0f, 4u);
        for (std::size_t i = 0; i < n; ++i)
        {
            const float envelope = 3.0f * float(std::sin(3.14159 * double(i) / 20000.0) * std::sin(3.14159 * double(i) / 20000.0));
            L[i] *= envelope;
            R[i] *= (i / 3000) % 2 ? envelope * 4.0f : 0.1f;
        }
        L[40000] = std::numeric_limits<float>::infinity();

        VX::Limiter shipped;
        shipped.prepare(c.rate);
        VXTest::ReferenceLimiter reference(c.rate);
        ASSERT_EQ(shipped.lookahead(), reference.lookahead());
        const Stereo fast = limit(shipped, L, R, c.block);
        reference.process(L.data(), R.data(), int(n));
        for (std::size_t i = 0; i < n; ++i)
        {
            ASSERT_EQ(fast.L[i], L[i]) << i;
            ASSERT_EQ(fast.R[i], R[i]) << i;
        }
    }
}

TEST(Limiter, ResetClearsTheLookaheadAndTheGain)
{
    VX::Limiter limiter;
    limiter.prepare(48000.0);
    std::vector<float> hot = VXTest::noise(1000, 8.0f), copy = hot;
    limiter.process(hot.data(), copy.data(), 1000);
    limiter.reset();
    std::vector<float> L(200, 0.25f), R(200, 0.25f);
    limiter.process(L.data(), R.data(), 200);
    EXPECT_EQ(L[71], 0.0f);
    EXPECT_EQ(L[72], 0.25f);
}

TEST(Limiter, ReleaseFollowsItsCurveAllTheWayBackToExactlyOne)
{
    // After a burst four times over full scale, a quiet sine. Once the burst has left the look-ahead window the
    // gain's distance below 1 falls by e every 120 ms, also where a float gain just under 1 could no longer
    // take the step (1.7e-4 short at 48 kHz, 6.9e-4 at 192 kHz); within 1e-6 it is exactly 1, and the sine
    // passes unchanged again.
    for (double rate : {48000.0, 192000.0})
    {
        SCOPED_TRACE(rate);
        VX::Limiter limiter;
        limiter.prepare(rate);
        const int lookahead = limiter.lookahead();
        const int burst = int(0.25 * rate);
        const int total = burst + int(3.0 * rate);
        std::vector<float> L = VXTest::noise(std::size_t(burst), 4.0f, 9u), R = VXTest::noise(std::size_t(burst), 4.0f, 10u);
        const std::vector<float> quiet = VXTest::sine(std::size_t(total - burst), 440.0, rate, 0.5f);
        L.insert(L.end(), quiet.begin(), quiet.end());
        R.insert(R.end(), quiet.begin(), quiet.end());
        const std::vector<float> inL = L;

        const int released = burst + lookahead + 10; // from here on the window holds only the sine
        const int period = int(std::lround(0.12 * rate));
        const double step = double(float(std::exp(-1.0 / (0.12 * rate))));
        double start = 0.0;
        float previous = 0.0f;
        int unity = -1;
        for (int i = 0; i < total; ++i)
        {
            limiter.process(&L[std::size_t(i)], &R[std::size_t(i)], 1);
            const float gain = limiter.currentGain();
            if (i < released)
                continue;
            if (i == released)
                start = 1.0 - double(gain);
            ASSERT_GE(gain, previous) << i;
            previous = gain;
            if (unity < 0 && gain == 1.0f)
                unity = i;
            const int k = (i - released) / period;
            if ((i - released) % period == 0 && k >= 1 && k <= 11)
            {
                const double expected = start * std::pow(step, double(i - released));
                EXPECT_NEAR(1.0 - double(gain), expected, 1e-7 + 1e-3 * expected) << k << " release times on";
            }
        }
        ASSERT_GT(start, 0.5);
        ASSERT_GE(unity, 0) << "the gain never came back to 1";
        // The float product drifts a little from the exact curve over so many steps: 1 % of a release time.
        EXPECT_LE(unity - released, int(std::log(start / 1e-6) / -std::log(step)) + period / 100);
        for (int i = unity + 1; i < total; ++i)
            ASSERT_EQ(L[std::size_t(i)], inL[std::size_t(i - lookahead)]) << i;
    }
}
