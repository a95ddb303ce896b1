#include "effects/SoloEcho.h"

#include "AudioMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

// Renders an echo that has been switched on long enough for its send to be fully open, then a unit click
// on the left solo channel; the returned buffers start at the click.
struct EchoRun
{
    VX::SoloEcho echo;
    VX::EchoParams params;
    std::vector<float> L, R;

    explicit EchoRun(const VX::EchoParams& p) : params(p)
    {
        echo.prepare(kRate, 512);
        std::vector<float> silence(12000, 0.0f), silenceR(12000, 0.0f); // 250 ms: the 40 Hz fade is complete
        echo.process(silence.data(), silenceR.data(), 12000, params);
    }

    void render(std::size_t n, std::size_t switchOffAt = std::size_t(-1))
    {
        L.assign(n, 0.0f);
        R.assign(n, 0.0f);
        L[0] = 1.0f;
        for (std::size_t o = 0; o < n; o += 512)
        {
            if (o >= switchOffAt)
                params.on = false;
            const int m = int(std::min<std::size_t>(512, n - o));
            echo.process(L.data() + o, R.data() + o, m, params);
        }
    }
};

double area(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double s = 0.0;
    for (std::size_t i = from; i < to && i < x.size(); ++i)
        s += x[i];
    return s;
}

VX::EchoParams synced(double tempo, float beats)
{
    VX::EchoParams p;
    p.on = true;
    p.sync = true;
    p.tempo = tempo;
    p.beats = beats;
    return p;
}
} // namespace

TEST(SoloEcho, RepeatsAlternateLeftRightAndFallByTheFeedback)
{
    EchoRun run(synced(120.0, 0.75f)); // 375 ms
    const std::size_t D = 18000;
    run.render(5 * D + 1000);

    // The click enters the left line as the mid of the two channels and comes back at e = level x 0.9.
    const double firstRepeat = 0.5 * 1.1 * (0.35 * 0.9);
    const double feedback = 0.95 * 0.35;
    for (std::size_t n = 1; n <= 4; ++n)
    {
        SCOPED_TRACE(testing::Message() << "repeat " << n);
        const auto& sounding = n % 2 ? run.L : run.R;
        const auto& quiet = n % 2 ? run.R : run.L;
        const std::size_t from = n * D - D / 2, to = n * D + D / 2;

        EXPECT_EQ(VXTest::firstAbove(sounding.data() + from, to - from, 0.0f), long(D / 2)) << "starts at n x D";
        EXPECT_EQ(VXTest::peak(quiet.data() + from, to - from), 0.0f) << "the other side is silent";
        // The damping filter has unity gain at DC, so each pass keeps the area and scales it by the feedback.
        EXPECT_NEAR(area(sounding, from, to), firstRepeat * std::pow(feedback, double(n - 1)),
                    1e-4 * firstRepeat * std::pow(feedback, double(n - 1)));
    }
    // The first repeat is the click itself; later ones are smeared by the damping, so darker.
    EXPECT_NEAR(run.L[D], firstRepeat, 1e-6);
    EXPECT_LT(VXTest::peak(run.R.data() + 2 * D, 1000), 0.5 * area(run.R, 2 * D, 3 * D));
}

TEST(SoloEcho, DelayTimeFollowsTempoOrMillisecondsWithinLimits)
{
    struct Case { const char* name; bool sync; double tempo; float beats; float timeMs; std::size_t samples; };
    const Case cases[] = {
        {"120 BPM x 0.75 beats = 375 ms",            true,  120.0, 0.75f, 375.0f,   18000},
        {"40 BPM x 2 beats = 3 s, limited to 2.5 s", true,  40.0,  2.0f,  375.0f,   120000},
        {"tempo below 20 counts as 20",              true,  5.0,   0.25f, 375.0f,   36000},
        {"free 250 ms",                              false, 120.0, 0.75f, 250.0f,   12000},
        {"free time above 2000 ms is 2000 ms",       false, 120.0, 0.75f, 9000.0f,  96000},
        {"free time below 10 ms is 10 ms",           false, 120.0, 0.75f, 1.0f,     480},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VX::EchoParams p = synced(c.tempo, c.beats);
        p.sync = c.sync;
        p.timeMs = c.timeMs;
        EchoRun run(p);
        run.render(c.samples + 100);
        EXPECT_EQ(VXTest::firstAbove(run.L.data() + 1, run.L.size() - 1, 0.0f) + 1, long(c.samples));
    }
}

TEST(SoloEcho, RepeatsRingOutAfterTheEchoIsSwitchedOff)
{
    EchoRun run(synced(120.0, 0.75f));
    const std::size_t D = 18000;
    // Switch off just after the first repeat; send a second click once the send has faded.
    run.render(4 * D + 1000, D + 512);
    const double feedback = 0.95 * 0.35, firstRepeat = 0.5 * 1.1 * (0.35 * 0.9);
    EXPECT_NEAR(area(run.R, 2 * D - 100, 2 * D + 1000), firstRepeat * feedback, 1e-4 * firstRepeat);
    EXPECT_NEAR(area(run.L, 3 * D - 100, 3 * D + 1000), firstRepeat * feedback * feedback, 1e-4 * firstRepeat);

    VX::EchoParams off = run.params;
    std::vector<float> L(2 * D, 0.0f), R(2 * D, 0.0f);
    L[0] = 1.0f;
    run.echo.process(L.data(), R.data(), int(2 * D), off);
    // The new click is not echoed; only the old tail is left (repeat 5, at 5D, i.e. D - 1000 into this buffer).
    EXPECT_EQ(L[0], 1.0f);
    EXPECT_LT(VXTest::peak(L.data() + 1, D - 1001), 1e-12f);
    EXPECT_GT(VXTest::peak(L.data() + D - 1000, 1000), 1e-6f);
}

TEST(SoloEcho, SwitchedOffFromTheStartAddsNothing)
{
    VX::SoloEcho echo;
    echo.prepare(kRate, 512);
    VX::EchoParams p; // off by default
    std::vector<float> L(40000, 0.0f), R(40000, 0.0f);
    L[10] = 1.0f;
    R[20] = -1.0f;
    echo.process(L.data(), R.data(), 40000, p);
    EXPECT_EQ(L[10], 1.0f);
    EXPECT_EQ(R[20], -1.0f);
    EXPECT_EQ(VXTest::peak(L.data() + 11, 39989), 0.0f);
    EXPECT_EQ(VXTest::peak(R.data() + 21, 39979), 0.0f);
}
