#include "dsp/DelayLine.h"
#include "dsp/SineLfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The phasor must follow the sine of the float phase accumulator it replaces for as long as a song plays,
// without drifting away from it.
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
    const long samples = long(600.0 * rate);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VX::SineLfo lfo;
        float increment = float(c.hz / rate);
        lfo.setIncrement(0, increment);
        lfo.setOffset(0, c.offset);
        lfo.reset();
        float phase = 0.0f; // the accumulator as the stages always ran it
        double worst = 0.0, worstLastMinute = 0.0;
        for (long k = 0; k < samples; ++k)
        {
            if (c.changeTo > 0.0 && k == samples / 2)
            {
                increment = float(c.changeTo / rate);
                lfo.setIncrement(0, increment);
            }
            ASSERT_EQ(lfo.currentPhase(), phase) << "sample " << k;
            const double angle = double(VX::SineLfo::kTwoPi) * double(phase) + double(c.offset);
            const double error = std::max(std::fabs(lfo.sine() - std::sin(angle)), std::fabs(lfo.cosine() - std::cos(angle)));
            worst = std::max(worst, error);
            if (k >= samples - long(60.0 * rate))
                worstLastMinute = std::max(worstLastMinute, error);
            lfo.advance();
            phase += increment;
            if (phase >= 1.0f)
                phase -= 1.0f;
        }
        EXPECT_LT(worst, 1e-6);
        // Far below a float's resolution at the end as at the start: nothing accumulates.
        EXPECT_LT(worstLastMinute, 1e-9);
    }
}

// Lanes of one bank run independently, each exactly like a bank of its own.
TEST(SineLfo, LanesOfABankMatchSingleLfos)
{
    VX::SineLfoBank<3> bank;
    VX::SineLfo single[3];
    for (int j = 0; j < 3; ++j)
    {
        bank.setIncrement(j, float((0.37 + 0.0481 * j) / 48000.0));
        bank.setOffset(j, float(j));
        single[j].setIncrement(0, float((0.37 + 0.0481 * j) / 48000.0));
        single[j].setOffset(0, float(j));
    }
    for (long k = 0; k < 200000; ++k)
    {
        for (int j = 0; j < 3; ++j)
        {
            ASSERT_EQ(bank.sine(j), single[j].sine()) << "sample " << k;
            ASSERT_EQ(bank.cosine(j), single[j].cosine()) << "sample " << k;
        }
        bank.advance();
        for (auto& s : single)
            s.advance();
    }
}

// Skipping silent stretches of any length leaves every lane exactly where advancing sample by sample does.
TEST(SineLfo, SkippingMatchesAdvancing)
{
    VX::SineLfoBank<2> skipped, stepped;
    for (auto* bank : { &skipped, &stepped })
    {
        bank->setIncrement(0, float(0.37 / 48000.0));
        bank->setIncrement(1, float(30.0 / 48000.0)); // wraps often
        bank->setOffset(1, 3.0f);
    }
    const int runs[] = { 1, 7, 63, 64, 65, 200, 512, 3 };
    for (int round = 0; round < 300; ++round)
    {
        const int run = runs[round % 8];
        if (round == 150)
            for (auto* bank : { &skipped, &stepped })
                bank->setIncrement(0, float(2.5 / 48000.0));
        if (round % 3 == 0)
            skipped.skip(run);
        else
            for (int k = 0; k < run; ++k)
                skipped.advance();
        for (int k = 0; k < run; ++k)
            stepped.advance();
        for (int j = 0; j < 2; ++j)
        {
            ASSERT_EQ(skipped.currentPhase(j), stepped.currentPhase(j)) << "round " << round;
            ASSERT_EQ(skipped.sine(j), stepped.sine(j)) << "round " << round;
            ASSERT_EQ(skipped.cosine(j), stepped.cosine(j)) << "round " << round;
        }
    }
}

// A swept run gives the very values of sine() and advance() sample by sample: across the restart grid, wraps,
// the phase crossing powers of two and a new increment, in runs of every length up to the grid's.
TEST(SineLfo, SweepsMatchAdvancing)
{
    VX::SineLfoBank<8> swept, stepped;
    for (auto* bank : { &swept, &stepped })
        for (int j = 0; j < 8; ++j)
        {
            // Lane 7 wraps every 160 samples; the others are the reverb's slow sweeps.
            bank->setIncrement(j, float((j == 7 ? 300.0 : 0.37 + 0.0481 * j) / 48000.0));
            bank->setOffset(j, float(j));
        }
    const float centre[8] = { 1000.0f, 1100.0f, 1200.0f, 1300.0f, 1400.0f, 1500.0f, 1600.0f, 1700.0f };
    float out[8][64];
    long samples = 0;
    for (int round = 0; round < 6000; ++round)
    {
        const int run = 1 + (round * 37) % 64;
        if (round == 3000)
            for (auto* bank : { &swept, &stepped })
                bank->setIncrement(2, float(5.0 / 48000.0));
        swept.sweep(out, centre, 6.0f, run);
        for (int k = 0; k < run; ++k)
        {
            for (int j = 0; j < 8; ++j)
                ASSERT_EQ(out[j][k], centre[j] + 6.0f * float(stepped.sine(j)))
                    << "sample " << samples + k << " lane " << j;
            stepped.advance();
        }
        samples += run;
        for (int j = 0; j < 8; ++j)
        {
            ASSERT_EQ(swept.currentPhase(j), stepped.currentPhase(j)) << "round " << round;
            ASSERT_EQ(swept.sine(j), stepped.sine(j)) << "round " << round;
            ASSERT_EQ(swept.cosine(j), stepped.cosine(j)) << "round " << round;
        }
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

// The same for delays that move slowly, as the reverb's and the echo's do, so that a run's taps mostly lie side
// by side: whole delays, runs in which the whole part changes, and runs across the end of the buffer.
TEST(DelayLine, SlowlyMovingRunsMatchSampleBySample)
{
    struct Case
    {
        const char* name;
        float (*delayAt)(int t);
    };
    const Case cases[] = {
        { "whole", [](int) { return 150.0f; } },
        { "fractional", [](int) { return 150.25f; } },
        { "slow sweep", [](int t) { return 150.0f + 6.0f * std::sin(0.0005f * float(t)); } },
        { "step every 97 samples", [](int t) { return 120.0f + float(t / 97) * 0.5f; } },
    };
    const int size = 300, run = 64;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VX::DelayLine single, runs;
        single.setSize(size);
        runs.setSize(size);
        float x[run], delay[run], out[run];
        for (int start = 0; start < 20000; start += run)
        {
            float expected[run];
            for (int k = 0; k < run; ++k)
            {
                const int t = start + k;
                x[k] = std::sin(0.05f * float(t)) + 0.001f * float(t % 7);
                delay[k] = c.delayAt(t);
                expected[k] = single.read(delay[k]);
                single.push(x[k]);
            }
            runs.readAhead(delay, out, run);
            runs.write(x, run);
            for (int k = 0; k < run; ++k)
                ASSERT_EQ(out[k], expected[k]) << "sample " << start + k;
        }
    }
}
