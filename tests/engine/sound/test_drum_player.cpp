/*
 * Tests DrumPlayer by rendering hits from synthetic kits whose samples hold one constant level, so
 * each output sample shows gain, pan and fade directly. constantKit builds such a ROM, and
 * playerFor prepares a player, points it at the ROM and turns the output low-pass off, so later
 * tests see the raw sum of the voices. render fills fresh zeroed buffers in one call, while some
 * tests call DrumPlayer::render in chunks to check that state carries over. The tests cover pan
 * and velocity gains, resampling length and reads, choke and re-hit fades, voice stealing and
 * search order, the low-pass, prepare, and allocation-free rendering.
 */
#include "sound/DrumPlayer.h"
#include "sound/KitSynthesis.h"
#include "sound/Kits.h"

#include "AllocationCounter.h"
#include "AudioMeasure.h"
#include "FloatModes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Instrument slot numbers, which index both KitRom::samples and kPan. Only the slots these tests
// name are listed; the others appear as bare numbers.
enum : int
{
    kKick = 0, kSnare = 1, kRim = 2, kClosedHat = 4, kPedalHat = 5, kOpenHat = 6, kCrash = 10, kRide = 11, kClave = 13
};

// A kit whose every instrument is a constant level, so a rendered sample shows gain, pan and fade directly.
VX::KitRom constantKit(float rate, size_t length, float level = 0.5f)
{
    VX::KitRom rom;
    // The ROM's own sample rate. Playback length comes from this rate compared with the player's
    // output rate.
    rom.rate = rate;
    for (auto& s : rom.samples)
        s.assign(length, level);
    return rom;
}

struct Render
{
    std::vector<float> L, R;
};

Render render(VX::DrumPlayer& player, int n)
{
    // Both channels start at exactly zero. The allocation test restores the same state with
    // std::fill before each block it renders.
    Render out { std::vector<float>(size_t(n), 0.0f), std::vector<float>(size_t(n), 0.0f) };
    player.render(out.L.data(), out.R.data(), n);
    return out;
}

VX::DrumPlayer playerFor(const VX::KitRom& rom, double sampleRate)
{
    VX::DrumPlayer player;
    player.prepare(sampleRate);
    // The player keeps only a pointer, so the ROM must outlive every render. Every test here keeps
    // its rom alive for the whole test.
    player.setKit(&rom);
    // Low-pass off gives the unfiltered voice sum, which the gain, pan and length checks need.
    player.setLowpass(false, 1.0f);
    return player;
}

// Index of the last non-zero sample, or -1.
long lastSounding(const std::vector<float>& x)
{
    // Uses a signed index so that k can reach -1 and end the loop on an all-zero buffer.
    for (long k = long(x.size()) - 1; k >= 0; --k)
        if (x[size_t(k)] != 0.0f)
            return k;
    return -1;
}

// Expected channel gain for pan p: the left channel uses p and the right uses -p. For p = 0 it is
// sqrt(0.5) x 1.4142 ≈ 0.99999, just under 1; for p = 1 it is 0, and for p = -1 it is 1.4142.
float panGain(float p) { return std::sqrt((1.0f - p) / 2.0f) * 1.4142f; }
} // namespace

TEST(DrumPlayer, SilentWithoutAKit)
{
    VX::DrumPlayer player;
    player.prepare(48000.0);
    // With no kit set, triggering every instrument must still render exact zeros.
    for (int i = 0; i < VX::kDrumCount; ++i)
        player.trigger(i, 1.0f, 0.0f);
    const Render out = render(player, 512);
    EXPECT_EQ(VXTest::peak(out.L), 0.0f);
    EXPECT_EQ(VXTest::peak(out.R), 0.0f);
}

TEST(DrumPlayer, IgnoresBadInstrumentsAndEmptySamples)
{
    VX::KitRom rom = constantKit(48000.0f, 1000);
    // An emptied slot is one of the three triggers that must all come out silent, with -1 and 16
    // as the other two.
    rom.samples[kRim].clear();
    VX::DrumPlayer player = playerFor(rom, 48000.0);
    player.trigger(-1, 1.0f, 0.0f);
    player.trigger(16, 1.0f, 0.0f);
    player.trigger(kRim, 1.0f, 0.0f);
    EXPECT_EQ(VXTest::peak(render(player, 256).L), 0.0f);
}

TEST(DrumPlayer, PanTableGains)
{
    // A level of 1 makes each output sample equal to the pan gain alone.
    const VX::KitRom rom = constantKit(48000.0f, 100, 1.0f);
    for (int i = 0; i < VX::kDrumCount; ++i)
    {
        SCOPED_TRACE("instrument " + std::to_string(i));
        VX::DrumPlayer player = playerFor(rom, 48000.0);
        player.trigger(i, 1.0f, 0.0f);
        const Render out = render(player, 10);
        const float p = VX::kPan[size_t(i)];
        // Sample 5 lies well inside the 100-sample ROM, so no fade is involved.
        EXPECT_NEAR(out.L[5], panGain(p), 1e-6f);
        EXPECT_NEAR(out.R[5], panGain(-p), 1e-6f);
    }
    // The centre is unity only within the rounding of 1.4142.
    VX::DrumPlayer player = playerFor(rom, 48000.0);
    player.trigger(kKick, 1.0f, 0.0f);
    const Render out = render(player, 4);
    EXPECT_NEAR(out.L[0], 1.0f, 2e-5f);
    EXPECT_LT(out.L[0], 1.0f);
    // Left and right must match bit for bit at the centre, not just within tolerance.
    EXPECT_EQ(out.L[0], out.R[0]);
}

TEST(DrumPlayer, VelocityScalesLinearly)
{
    const VX::KitRom rom = constantKit(48000.0f, 100, 1.0f);
    VX::DrumPlayer player = playerFor(rom, 48000.0);
    player.trigger(kKick, 0.25f, 0.0f);
    // Velocity 0.25 on a unit ROM: 0.25 x 0.99999 ≈ 0.2499975.
    EXPECT_NEAR(render(player, 4).L[0], 0.25f * panGain(0.0f), 1e-7f);
}

TEST(DrumPlayer, PlaybackLengthFollowsRomRateOutputRateAndTune)
{
    // Lengths are chosen so that no read position lands exactly on the sample's end.
    struct Case { float romRate; double outRate; size_t length; float tune; long outputSamples; } cases[] = {
        { 10000.0f, 44100.0, 1401, 0.0f,     6179 }, // 1401 x 4.41 = 6178.4
        { 10000.0f, 48000.0, 1401, 0.0f,     6725 }, // advances 0.2083 per output sample
        { 10000.0f, 48000.0, 1401, 0.00005f, 6725 }, // below the tune threshold: plain ratio
        { 10000.0f, 48000.0, 1401, 12.0f,    3363 }, // an octave up
        { 10000.0f, 48000.0, 1401, 30.0f,    1682 }, // clamped to two octaves
        { 10000.0f, 48000.0, 1401, -12.0f,   13450 }, // 1401 x 9.6 = 13449.6
        { 32000.0f, 44100.0, 1001, 0.0f,     1380 }, // 1001 x 1.378 = 1379.5
        { 25000.0f, 44100.0, 999,  0.0f,     1763 }, // 999 x 1.764 = 1762.2
    };
    // Each case's count is the output index just past the last read position below the ROM length.
    // For 10000 Hz into 48000 Hz the step is 0.20833, so 1401 samples last 1401 x 4.8 = 6724.8,
    // giving 6725 samples. Tune +12 doubles the step and -12 halves it, and +30 acts as +24: 1401
    // x 1.2 = 1681.2, giving 1682.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.romRate) + " Hz at " + std::to_string(c.outRate) + " tune " +
                     std::to_string(c.tune));
        const VX::KitRom rom = constantKit(c.romRate, c.length);
        VX::DrumPlayer player = playerFor(rom, c.outRate);
        player.trigger(kSnare, 1.0f, c.tune);
        const Render out = render(player, 20000);
        // Adding 1 turns the last sounding index into a count. The second check expects the hit to
        // sound from output sample 0, with no start delay.
        EXPECT_EQ(lastSounding(out.L) + 1, c.outputSamples);
        EXPECT_EQ(VXTest::firstAbove(out.L, 0.0f), 0);
    }
}

TEST(DrumPlayer, ReadsRomSamplesWithoutInterpolation)
{
    VX::KitRom rom = constantKit(10000.0f, 200);
    for (size_t k = 0; k < 200; ++k)
        rom.samples[kKick][k] = float(k) / 200.0f;
    VX::DrumPlayer player = playerFor(rom, 48000.0);
    player.trigger(kKick, 1.0f, 0.0f);
    const Render out = render(player, 900);
    const float g = panGain(0.0f);
    // The position is accumulated in double, and the expected value truncates it, so each output
    // repeats the ROM sample below it. For example, k = 5 gives pos 1.0417, which reads ROM sample
    // 1. After 900 outputs pos is about 187.3, still inside the 200 samples.
    double pos = 0.0;
    for (size_t k = 0; k < 900; ++k, pos += 10000.0 / 48000.0)
        ASSERT_EQ(out.L[k], rom.samples[kKick][size_t(pos)] * g) << "sample " << k;
}

TEST(DrumPlayer, ChokeAndSameDrumFades)
{
    // The first hit sounds at a constant level; the second is silent (velocity 0), so what remains audible
    // after it is the first hit fading out.
    struct Case { const char* name; int first; int second; double rate; long fadeSamples; } cases[] = {
        { "closed hat chokes open hat",  kOpenHat,   kClosedHat, 48000.0, 480 },
        { "pedal hat chokes open hat",   kOpenHat,   kPedalHat,  48000.0, 480 },
        { "choke at 44.1 kHz",           kOpenHat,   kClosedHat, 44100.0, 441 },
        { "closed hat re-hit",           kClosedHat, kClosedHat, 48000.0, 192 },
        { "snare re-hit",                kSnare,     kSnare,     48000.0, 192 },
        { "open hat re-hit",             kOpenHat,   kOpenHat,   48000.0, 192 },
        { "crash re-hit",                kCrash,     kCrash,     48000.0, 1200 },
        { "ride re-hit",                 kRide,      kRide,      48000.0, 1200 },
        { "kick leaves open hat alone",  kOpenHat,   kKick,      48000.0, -1 },
        { "closed hat leaves crash",     kCrash,     kClosedHat, 48000.0, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const VX::KitRom rom = constantKit(float(c.rate), 48000);
        VX::DrumPlayer player = playerFor(rom, c.rate);
        player.trigger(c.first, 1.0f, 0.0f);
        // Lets the first hit run for 100 samples before the second trigger; this output is
        // discarded.
        render(player, 100);
        player.trigger(c.second, 0.0f, 0.0f);
        const Render out = render(player, 4000);
        // The level of the first hit on the left channel before any fade.
        const float full = 0.5f * panGain(VX::kPan[size_t(c.first)]);
        if (c.fadeSamples < 0)
        {
            EXPECT_NEAR(out.L[3999], full, 1e-6f);
            continue;
        }
        // Accumulated float steps may end the fade one sample either side.
        EXPECT_NEAR(double(lastSounding(out.L)), double(c.fadeSamples), 1.0);
        EXPECT_NEAR(out.L[0], full, 1e-6f);
        const size_t half = size_t(c.fadeSamples / 2);
        // The fade must be linear. At half = 240 of 480 the level is full x 0.5.
        EXPECT_NEAR(out.L[half], full * (1.0f - float(half) / float(c.fadeSamples)), 1e-4f);
    }
}

TEST(DrumPlayer, ReHitOverlapsTheFadingHit)
{
    // Two crashes in quick succession: for 25 ms both sound.
    const VX::KitRom rom = constantKit(48000.0f, 48000);
    VX::DrumPlayer player = playerFor(rom, 48000.0);
    // The two crashes are 10 samples apart. The first fades over 1200 samples while the second
    // plays at full level.
    player.trigger(kCrash, 1.0f, 0.0f);
    render(player, 10);
    player.trigger(kCrash, 1.0f, 0.0f);
    const Render out = render(player, 2000);
    const float one = 0.5f * panGain(VX::kPan[kCrash]);
    // Sample 0 holds both hits at full level. At 600 the first hit is halfway through its fade
    // (1.5 x one), and by 1500 only the new hit remains.
    EXPECT_NEAR(out.L[0], 2.0f * one, 1e-5f);
    EXPECT_NEAR(out.L[600], 1.5f * one, 1e-3f);
    EXPECT_NEAR(out.L[1500], one, 1e-6f);
}

TEST(DrumPlayer, ThirtyThirdHitStealsRotatingVoice)
{
    // Every slot is silent except kick (0.5) and clave (0.25), so only the first two voices can be
    // heard.
    VX::KitRom rom = constantKit(48000.0f, 48000, 0.0f);
    rom.samples[kKick].assign(48000, 0.5f);
    rom.samples[kClave].assign(48000, 0.25f);
    const int silent[] = { kSnare, kRim, 3, 7, 8, 9, 11, 12, 14, 15 };

    auto playHits = [&](VX::DrumPlayer& player, int count) {
        player.trigger(kKick, 1.0f, 0.0f);  // voice 0
        player.trigger(kClave, 1.0f, 0.0f); // voice 1
        // Cycles through silent slots to fill the remaining voices; their contribution is exactly
        // zero.
        for (int h = 2; h < count; ++h)
            player.trigger(silent[h % 10], 1.0f, 0.0f);
    };
    const float kick = 0.5f * panGain(0.0f), clave = 0.25f * panGain(VX::kPan[kClave]);

    VX::DrumPlayer full = playerFor(rom, 48000.0);
    playHits(full, 32);
    // Thirty-two hits leave kick and clave both sounding, so every hit fits without stealing.
    EXPECT_NEAR(render(full, 8).L[4], kick + clave, 1e-6f);

    VX::DrumPlayer stolen = playerFor(rom, 48000.0);
    playHits(stolen, 33);
    EXPECT_NEAR(render(stolen, 8).L[4], clave, 1e-6f) << "the 33rd hit cuts the first, loud or not";

    VX::DrumPlayer twice = playerFor(rom, 48000.0);
    playHits(twice, 34);
    EXPECT_EQ(render(twice, 8).L[4], 0.0f) << "the 34th hit moves on to the second voice";
}

// A 10-sample ROM runs out well within one 64-sample render, so voices 0 to 2 are free again. The
// next hit must still go to voice 3, which shows that the search continues from the last chosen
// voice rather than restarting at 0.
TEST(DrumPlayer, VoiceSearchStartsAfterTheLastChosenVoice)
{
    const VX::KitRom rom = constantKit(48000.0f, 10);
    VX::DrumPlayer player = playerFor(rom, 48000.0);
    player.trigger(kKick, 1.0f, 0.0f);
    player.trigger(kSnare, 1.0f, 0.0f);
    player.trigger(kRim, 1.0f, 0.0f);
    render(player, 64); // all three end
    player.trigger(kClave, 1.0f, 0.0f);
    EXPECT_FALSE(player.voices[0].active);
    EXPECT_TRUE(player.voices[3].active);
    EXPECT_EQ(player.voices[3].instrument, kClave);
}

TEST(DrumPlayer, OutputLowPassDampsAliasesAndCarriesAcrossChunks)
{
    VX::KitRom rom = constantKit(48000.0f, 4800);
    for (size_t k = 0; k < 4800; ++k)
        rom.samples[kSnare][k] = (k % 2) ? 0.5f : -0.5f; // a tone at half the output rate
    const float coef = VX::DrumPlayer::lowpassCoefficient(48000.0, 10000.0f);
    // A ROM rate of 10000 Hz must give the coefficient of a one-pole corner at 4200 Hz on a 48 kHz
    // bus.
    EXPECT_NEAR(coef, 1.0f - std::exp(-2.0f * 3.14159265f * 4200.0f / 48000.0f), 1e-6f);

    VX::DrumPlayer dry = playerFor(rom, 48000.0);
    dry.trigger(kSnare, 1.0f, 0.0f);
    const Render open = render(dry, 2048);

    VX::DrumPlayer whole = playerFor(rom, 48000.0);
    whole.setLowpass(true, coef);
    whole.trigger(kSnare, 1.0f, 0.0f);
    const Render filtered = render(whole, 2048);
    // Only the second half is measured, after the filter has settled; its RMS must fall below a
    // tenth of the dry RMS.
    EXPECT_LT(VXTest::rms(filtered.L.data() + 1024, 1024), 0.1 * VXTest::rms(open.L.data() + 1024, 1024));

    VX::DrumPlayer chunked = playerFor(rom, 48000.0);
    chunked.setLowpass(true, coef);
    chunked.trigger(kSnare, 1.0f, 0.0f);
    std::vector<float> L(2048, 0.0f), R(2048, 0.0f);
    // Twenty blocks of 100 samples and one of 48 must reproduce the single-call output exactly, so
    // the filter state carries between render calls.
    for (int start = 0; start < 2048; start += 100)
        chunked.render(L.data() + start, R.data() + start, std::min(100, 2048 - start));
    EXPECT_EQ(L, filtered.L);
    EXPECT_EQ(R, filtered.R);
}

TEST(DrumPlayer, UnityCoefficientPassesTheBusUnchanged)
{
    const VX::KitRom rom = constantKit(48000.0f, 1000, 0.3f);
    // This player is never prepared. The kick must still come out equal to its unfiltered level.
    VX::DrumPlayer player; // as constructed: low-pass on, coefficient 1
    player.setKit(&rom);
    player.trigger(kKick, 1.0f, 0.0f);
    EXPECT_NEAR(render(player, 16).L[10], 0.3f * panGain(0.0f), 1e-7f);
}

TEST(DrumPlayer, PrepareSilencesVoicesAndClearsTheLowPass)
{
    const VX::KitRom rom = constantKit(48000.0f, 48000);
    VX::DrumPlayer player = playerFor(rom, 48000.0);
    // A slow coefficient keeps a long filter tail, so any state that survives prepare would show
    // up in the next block.
    player.setLowpass(true, 0.1f);
    player.trigger(kKick, 1.0f, 0.0f);
    render(player, 256);
    // Preparing at a new rate must stop the still-running kick and zero the filter state, leaving
    // a peak of exactly 0.
    player.prepare(44100.0);
    const Render out = render(player, 256);
    EXPECT_EQ(VXTest::peak(out.L), 0.0f);
}

TEST(DrumPlayer, LowPassComesToRestAfterTheLastHit)
{
    // Every drum of every kit with the output low-pass, at full velocity; once the voices have ended the
    // filter's tail dies away far below hearing and the states become exactly zero, so the silent bus is
    // skipped again, whether or not denormals are flushed.
    const std::vector<VX::KitRom> roms = VX::synthesiseKits(VX::factoryKits());
    for (const auto& mode : VXTest::floatModes())
        for (size_t kit = 0; kit < roms.size(); ++kit)
        {
            if (!VX::factoryKits()[kit].lowpass)
                continue;
            SCOPED_TRACE(std::string(VX::factoryKits()[kit].name) + ", " + mode.name);
            const VXTest::ScopedFloatMode scopedMode(mode);
            VX::DrumPlayer player = playerFor(roms[kit], 48000.0);
            player.setLowpass(true, VX::DrumPlayer::lowpassCoefficient(48000.0, roms[kit].rate));
            for (int drum = 0; drum < VX::kDrumCount; ++drum)
                player.trigger(drum, 1.0f, 0.0f);

            float lastSound = 0.0f;
            int blocks = 0;
            bool rested = false;
            // At most 2000 blocks of 256 samples, 512000 samples in all. The player counts as
            // rested only when every voice is inactive, every low-pass state is exactly 0, and
            // both channels of the block are all zeros.
            for (; !rested && blocks < 2000; ++blocks) // about 10 s
            {
                const Render out = render(player, 256);
                rested = true;
                for (const auto& v : player.voices)
                    rested = rested && !v.active;
                for (float y : player.lowpassState)
                    rested = rested && y == 0.0f;
                for (const auto* channel : { &out.L, &out.R })
                    for (float v : *channel)
                        if (v != 0.0f)
                        {
                            // Keeps the magnitude of the last non-zero output, to check that the
                            // tail faded out rather than being cut off.
                            lastSound = std::fabs(v);
                            rested = false;
                        }
            }
            ASSERT_TRUE(rested) << "the low-pass never came to rest";
            EXPECT_LT(lastSound, 1e-8f) << "a tail cut off above -160 dBFS";
            // One more block after rest must stay silent.
            const Render after = render(player, 256);
            EXPECT_EQ(VXTest::peak(after.L), 0.0f);
            EXPECT_EQ(VXTest::peak(after.R), 0.0f);
        }
}

TEST(DrumPlayer, PlaysASynthesisedKitAtTheRightLength)
{
    const VX::KitRom rom = VX::synthesiseKit(VX::factoryKits()[0]); // "Tin Box", 10000 Hz
    VX::DrumPlayer player = playerFor(rom, 48000.0);
    player.trigger(kKick, 1.0f, 0.0f);
    const Render out = render(player, 22000);
    // 4400 ROM samples at 0.2083 per output sample: 21120 output samples, the last ones faded to exact zero.
    EXPECT_LT(lastSounding(out.L), 21120);
    EXPECT_GT(lastSounding(out.L), 20500);
    // The peak must equal the ROM peak times the centre pan gain, since samples are read unchanged
    // and the filter is off.
    EXPECT_NEAR(VXTest::peak(out.L), VXTest::peak(rom.samples[kKick]) * panGain(0.0f), 1e-6f);
}

TEST(DrumPlayer, TriggerAndRenderDoNotAllocate)
{
    const std::vector<VX::KitRom> roms = VX::synthesiseKits(VX::factoryKits());
    VX::DrumPlayer player;
    player.prepare(48000.0);
    std::vector<float> L(256), R(256);
    // The counter starts after the ROMs and buffers exist, so it counts only setKit, setLowpass,
    // trigger and render. Every 50 blocks the player moves to the next kit with that kit's
    // low-pass setting. Each block adds three hits on rotating instruments, with tunes from -2 to
    // +2.
    VXTest::AllocationCounter counter;
    for (int block = 0; block < 400; ++block)
    {
        if (block % 50 == 0)
        {
            const auto& rom = roms[size_t(block / 50) % roms.size()];
            player.setKit(&rom);
            player.setLowpass(VX::factoryKits()[size_t(block / 50) % roms.size()].lowpass,
                              VX::DrumPlayer::lowpassCoefficient(48000.0, rom.rate));
        }
        for (int i = 0; i < 3; ++i)
            player.trigger((block * 3 + i) % VX::kDrumCount, 0.8f, float(block % 5) - 2.0f);
        std::fill(L.begin(), L.end(), 0.0f);
        std::fill(R.begin(), R.end(), 0.0f);
        player.render(L.data(), R.data(), 256);
    }
    EXPECT_EQ(counter.count(), 0u);
}
