#include "DelayLine.h"
#include "SineLfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The phasor must follow the sine of the float phase accumulator it replaces, for as long as a song plays,
// and give the stages the very float sines they had from the library.
TEST(SineLfo, FollowsTheSineOfItsFloatPhaseForTenMinutes)
{
    struct Case
    {
        const char* name;
        double hz;
        float offset;
        double changeTo; // a new rate halfway, 0 = none
    };
    const Case cases[] = {
        { "reverb sweep", 0.7067, 7.0f, 0.0 },
        { "chorus", 0.2, 0.0f, 0.0 },
        { "ensemble fast", 6.1, 0.0f, 0.0 },
        { "rate change", 0.63, 2.0f, 3.9 },
    };
    const double rate = 48000.0;
    const double quarterSin = std::sin(double(1.5708f)), quarterCos = std::cos(double(1.5708f));
    const long samples = long(600.0 * rate);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VX::SineLfo lfo;
        float increment = float(c.hz / rate);
        lfo.setIncrement(increment);
        lfo.setOffset(c.offset);
        lfo.reset();
        float phase = 0.0f; // the accumulator as the stages always ran it
        double worst = 0.0;
        long plain = 0; // angles whose library sine is certain without asking the library
        for (long k = 0; k < samples; ++k)
        {
            if (c.changeTo > 0.0 && k == samples / 2)
            {
                increment = float(c.changeTo / rate);
                lfo.setIncrement(increment);
            }
            const double angle = double(VX::SineLfo::kTwoPi) * double(phase) + double(c.offset);
            worst = std::max({ worst, std::fabs(lfo.sine() - std::sin(angle)), std::fabs(lfo.cosine() - std::cos(angle)) });
            ASSERT_EQ(lfo.currentPhase(), phase) << "sample " << k;
            // The stages' own float angles, straight and a quarter cycle on: exactly the library's sines.
            // The stages' own float angles, straight and a quarter cycle on: the library's float sine is one
            // of the two candidates, and the nearest one unless the candidates differ.
            const float own = VX::SineLfo::kTwoPi * phase + c.offset;
            const float quarter = own + 1.5708f;
            const VX::SineLfo::Sine candidates[2] = {
                lfo.sineAt(own), lfo.sineAt(quarter, double(1.5708f), quarterSin, quarterCos)
            };
            const float library[2] = { std::sin(own), std::sin(quarter) };
            for (int i = 0; i < 2; ++i)
            {
                const auto& s = candidates[i];
                ASSERT_TRUE(library[i] == s.nearest || library[i] == s.other) << "sample " << k;
                if (s.other == s.nearest)
                    ++plain;
            }
            lfo.advance();
            phase += increment;
            if (phase >= 1.0f)
                phase -= 1.0f;
        }
        EXPECT_LT(worst, 1e-6);
        EXPECT_GT(double(plain) / double(2 * samples), 0.7);
    }
}

// Reading a run ahead and writing it afterwards gives exactly what reading and writing sample by sample gives.
TEST(DelayLine, RunsMatchSampleBySampleReadThenWrite)
{
    const int size = 300, run = 40;
    VX::DelayLine single, runs;
    single.setSize(size);
    runs.setSize(size);
    std::vector<float> expected, got;
    float x[run], delay[run], out[run];
    for (int start = 0; start < 2000; start += run)
    {
        for (int k = 0; k < run; ++k)
        {
            const int t = start + k;
            x[k] = std::sin(0.05f * float(t)) + 0.001f * float(t % 7);
            delay[k] = float(run) + 100.0f + 100.0f * std::sin(0.003f * float(t)) + 0.37f * float(t % 3);
            expected.push_back(single.read(delay[k]));
            single.push(x[k]);
        }
        runs.readAhead(delay, out, run);
        runs.write(x, run);
        got.insert(got.end(), out, out + run);
    }
    ASSERT_EQ(expected.size(), got.size());
    for (std::size_t k = 0; k < got.size(); ++k)
        ASSERT_EQ(got[k], expected[k]) << "sample " << k;
}
