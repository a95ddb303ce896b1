/*
 * Checks VX::ToneSynth by rendering notes into float buffers and measuring what comes out: pitch,
 * envelope timing, voice stealing, sample hold, bit-depth steps, glide, panning, the bounds on bad
 * settings, silence, name copying and heap use. The helpers build a plain tone, drive process in
 * blocks and find pitch and vibrato rate from zero crossings. Many tests also read or set fields
 * of synth.voices directly, either to force a release or to check which voice took a note. Every
 * sample count and time in the checks assumes the synth renders at kRate.
 */
#include "sound/ToneSynth.h"

#include "AllocationCounter.h"
#include "AudioMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
// Sample rate that every sample count here assumes: 4800 samples are 0.1 s and 480 are 10 ms.
constexpr double kRate = 48000.0;

// A steady, clean tone: instant attack, full sustain, open filter, no vibrato.
VX::ToneDef steadyTone(int wave)
{
    // Fields not set here keep the ToneDef defaults. An attack of 0.001 s is 48 samples at kRate,
    // and keyTrack 0 keeps the cutoff the same for every note.
    VX::ToneDef t;
    t.name = "Test";
    t.wave = wave;
    t.attack = 0.001f;
    t.sustain = 1.0f;
    t.release = 0.1f;
    t.cutoff = 16000.0f;
    t.keyTrack = 0.0f;
    t.resonance = 0.0f;
    return t;
}

// Left and right output buffers of one render.
struct Stereo
{
    std::vector<float> left, right;
};

Stereo render(VX::ToneSynth& synth, int samples, float pan = 0.0f, int block = 256)
{
    // Both channels start at zero, because process mixes into what the buffer already holds.
    Stereo out { std::vector<float>((std::size_t) samples, 0.0f), std::vector<float>((std::size_t) samples, 0.0f) };
    // The last block may be shorter: 4800 samples in blocks of 256 are 18 full blocks plus one of
    // 192.
    for (int pos = 0; pos < samples; pos += block)
    {
        const int n = std::min(block, samples - pos);
        synth.process(out.left.data() + pos, out.right.data() + pos, n, pan);
    }
    return out;
}

// Keeps the left channel only. At pan 0 it carries the same level as the right.
std::vector<float> renderLeft(VX::ToneSynth& synth, int samples) { return render(synth, samples).left; }

// Sets stage and held directly, with no note-off call, so a test can pick exactly which voice
// starts releasing.
void releaseVoice(VX::ToneSynth::Voice& v)
{
    v.stage = VX::ToneSynth::kRelease;
    v.held = false;
}

// Interpolated positions of upward zero crossings.
std::vector<double> upwardCrossings(const std::vector<float>& x)
{
    // Interpolates linearly between the negative sample and the next one. For x = -0.2 then 0.6 at
    // i = 1 the crossing lies at 0.25.
    std::vector<double> at;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            at.push_back(double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]));
    return at;
}

// Rate of a pitch modulation: the cycle lengths of the carrier swing around their mean at the vibrato rate.
double vibratoRateHz(const std::vector<float>& x, double sampleRate)
{
    // Pairs each cycle length with the time at its middle, so a period can be placed on the time
    // axis.
    const std::vector<double> at = upwardCrossings(x);
    std::vector<double> period, centre;
    for (std::size_t i = 1; i < at.size(); ++i)
    {
        period.push_back(at[i] - at[i - 1]);
        centre.push_back(0.5 * (at[i] + at[i - 1]));
    }
    double mean = 0.0;
    for (double p : period)
        mean += p;
    mean /= double(period.size());
    // A vibrato cycle is counted each time the period rises through its mean. cycles starts at -1,
    // so the first such rise only fixes the starting time.
    double first = -1.0, last = -1.0;
    int cycles = -1;
    for (std::size_t i = 1; i < period.size(); ++i)
        if (period[i - 1] < mean && period[i] >= mean)
        {
            if (first < 0.0)
                first = centre[i];
            last = centre[i];
            ++cycles;
        }
    // Gives cycles per sample span scaled to Hz: 6 rises spread over 48000 samples are 5 cycles,
    // or 5 Hz. It returns 0 when there are fewer than two rises.
    return cycles > 0 ? sampleRate * cycles / (last - first) : 0.0;
}

// Equal temperament with note 69 at 440 Hz, where each octave adds 12 notes: pitchOf(57, 0) is 220
// Hz.
double pitchOf(int note, int octave) { return 440.0 * std::pow(2.0, (note + 12 * octave - 69) / 12.0); }
} // namespace

TEST(ToneSynth, PitchMeasuredFromOutputFollowsNoteOctaveAndWave)
{
    struct Case
    {
        const char* name;
        int wave;
        int note;
        int octave;
        double expectedHz;
        float bar16;
        float fmRatio;
        float fmIndex;
    };
    // A 16' organ bar drops the heard pitch by an octave. An FM ratio of 1.5 on 440 Hz puts the
    // modulator at 660 Hz, and the two share a 220 Hz fundamental.
    const Case cases[] = {
        { "pulse A3", VX::kWavePulse, 57, 0, pitchOf(57, 0), 0, 1, 0 },
        { "pulse C5", VX::kWavePulse, 72, 0, pitchOf(72, 0), 0, 1, 0 },
        { "saw C4", VX::kWaveSaw, 60, 0, pitchOf(60, 0), 0, 1, 0 },
        { "saw C4 octave +1", VX::kWaveSaw, 60, 1, pitchOf(72, 0), 0, 1, 0 },
        { "saw C4 octave -1", VX::kWaveSaw, 60, -1, pitchOf(48, 0), 0, 1, 0 },
        { "tri E2", VX::kWaveTri, 40, 0, pitchOf(40, 0), 0, 1, 0 },
        { "tri A5", VX::kWaveTri, 81, 0, pitchOf(81, 0), 0, 1, 0 },
        { "sine A4", VX::kWaveSine, 69, 0, 440.0, 0, 1, 0 },
        { "sine A5 octave +1", VX::kWaveSine, 81, 1, pitchOf(93, 0), 0, 1, 0 },
        { "organ 8' only", VX::kWaveOrgan, 64, 0, pitchOf(64, 0), 0, 1, 0 },
        { "organ with 16' sounds an octave down", VX::kWaveOrgan, 64, 0, pitchOf(52, 0), 1, 1, 0 },
        { "fm ratio 1", VX::kWaveFm, 62, 0, pitchOf(62, 0), 0, 1, 1.5f },
        { "fm ratio 1.5 sounds an octave down", VX::kWaveFm, 69, 0, 220.0, 0, 1.5f, 1.5f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new synth, so no state is carried over from the case before.
        VX::ToneSynth synth(16);
        VX::ToneDef t = steadyTone(c.wave);
        t.octave = c.octave;
        t.bar16 = c.bar16;
        t.fmRatio = c.fmRatio;
        t.fmIndex = c.fmIndex;
        t.fmDecay = 10.0f;
        synth.setTone(t);
        // Length -1 holds the note until it is released. A positive length ends it after that many
        // samples (see the note-length test).
        synth.noteOn(c.note, 1.0f, -1);
        const std::vector<float> out = renderLeft(synth, 24000);
        // Leaves out the first 0.1 s so that the attack does not take part in the pitch
        // measurement.
        const std::vector<float> steady(out.begin() + 4800, out.end());
        const double hz = VXTest::pitchHz(steady, kRate, 30.0, 4000.0);
        // 0.03 semitones is 3 cents.
        EXPECT_NEAR(VXTest::semitones(hz, c.expectedHz), 0.0, 0.03) << "measured " << hz << " Hz";
        // A sine or triangle crosses zero upward once per cycle, so counting crossings gives a
        // second, separate pitch check for these two waves.
        if (c.wave == VX::kWaveSine || c.wave == VX::kWaveTri)
        {
            const double crossingHz = VXTest::zeroCrossingHz(steady.data(), steady.size(), kRate);
            EXPECT_NEAR(VXTest::semitones(crossingHz, c.expectedHz), 0.0, 0.03);
        }
    }
}

TEST(ToneSynth, StealsTheOldestReleasingVoiceBeforeAnySustainingOne)
{
    // Twelve voices and twelve notes, so every voice is in use before any stealing starts.
    VX::ToneSynth synth(12);
    VX::ToneDef t = steadyTone(VX::kWaveSaw);
    t.release = 2.0f; // released voices keep sounding through the test
    synth.setTone(t);

    for (int i = 0; i < 12; ++i)
        synth.noteOn(48 + i, 0.8f, -1);
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(synth.voices[(std::size_t) i].note, 48 + i) << "free voices fill in order";
    // Renders before the release so the voices have started sounding.
    render(synth, 480);

    // Release voice 5 first, then voice 2: voice 2 holds the older note.
    releaseVoice(synth.voices[5]);
    // The release order is 5 then 2. The steps below only pass if age is counted from when a note
    // started, not from when it was released.
    releaseVoice(synth.voices[2]);
    render(synth, 480);

    struct Step
    {
        int note;
        int expectedVoice;
        const char* why;
    };
    // Between them, the steps show that releasing voices are stolen oldest first, then the oldest
    // sustaining voice, and that a note already sounding keeps its own voice.
    const Step steps[] = {
        { 70, 2, "oldest releasing voice, though voice 0 is older and sustaining" },
        { 71, 5, "the other releasing voice" },
        { 72, 0, "nothing releasing: the oldest voice of all" },
        { 73, 1, "next oldest" },
        { 71, 5, "a note already sounding re-uses its voice" },
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.why);
        // Notes before the call, so the check can confirm that only the expected voice changed.
        std::vector<int> before;
        for (const auto& v : synth.voices)
            before.push_back(v.note);
        synth.noteOn(s.note, 0.8f, -1);
        for (std::size_t i = 0; i < synth.voices.size(); ++i)
            EXPECT_EQ(synth.voices[i].note, int(i) == s.expectedVoice ? s.note : before[i]) << "voice " << i;
        render(synth, 64);
    }
}

TEST(ToneSynth, ReStrikingASoundingNoteKeepsItsLevelAndAnEndedVoiceIsTakenFirst)
{
    VX::ToneSynth synth(4);
    VX::ToneDef t = steadyTone(VX::kWaveSine);
    // An attack of 0.1 s is 4800 samples, so after 2400 samples the level should be near 0.5.
    t.attack = 0.1f;
    t.release = 0.01f;
    synth.setTone(t);
    synth.noteOn(60, 1.0f, -1);
    const std::vector<float> before = renderLeft(synth, 2400); // half-way up the attack
    const float level = synth.voices[0].amp;
    ASSERT_GT(level, 0.4f);
    ASSERT_LT(level, 0.6f);

    // Striking note 60 again must neither reset the level nor claim a second voice.
    synth.noteOn(60, 1.0f, -1);
    EXPECT_EQ(synth.voices[0].amp, level) << "same voice, attack continues from where it is";
    EXPECT_FALSE(synth.voices[1].active);
    const std::vector<float> after = renderLeft(synth, 400);
    // The last 400 samples before the restrike are compared with the 400 after it, so a dip caused
    // by the restrike would fail here.
    EXPECT_GE(VXTest::peak(after), VXTest::peak(before.data() + 2000, 400));

    // Let the voice die away; the next note takes it rather than the sounding voice 1.
    synth.noteOn(64, 1.0f, -1);
    // Note 64 went to voice 1. With a release of 0.01 s, the 4800 samples that follow end voice 0
    // well before the next note.
    releaseVoice(synth.voices[0]);
    render(synth, 4800);
    ASSERT_FALSE(synth.voices[0].active);
    synth.noteOn(67, 1.0f, -1);
    EXPECT_EQ(synth.voices[0].note, 67);
    EXPECT_EQ(synth.voices[1].note, 64);
}

// With a ROM rate set, each output value is held for kRate / romRate samples: 3 at 16 kHz and 2 at
// 24 kHz. At 22050 Hz the runs mix lengths 2 and 3 so that they average 2.177, and a rate of 0
// turns the hold off.
TEST(ToneSynth, OutputIsHeldAtTheRomRate)
{
    struct Case
    {
        float romRate;
        int shortestRun;
        int longestRun;
        double meanRun;
    };
    const Case cases[] = {
        { 16000.0f, 3, 3, 3.0 },
        { 24000.0f, 2, 2, 2.0 },
        { 22050.0f, 2, 3, kRate / 22050.0 },
        { 0.0f, 1, 1, 1.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.romRate);
        VX::ToneSynth synth(2);
        VX::ToneDef t = steadyTone(VX::kWaveSine);
        t.romRate = c.romRate;
        synth.setTone(t);
        synth.noteOn(69, 1.0f, -1);
        const std::vector<float> out = renderLeft(synth, 9600);

        std::vector<int> runs;
        std::size_t start = 0;
        // i == out.size() closes the last run. Without it the final run would not be counted.
        for (std::size_t i = 1; i <= out.size(); ++i)
            if (i == out.size() || out[i] != out[i - 1])
            {
                runs.push_back(int(i - start));
                start = i;
            }
        // Leave out the silent lead-in and the run cut by the end of the buffer.
        runs = std::vector<int>(runs.begin() + 1, runs.end() - 1);
        // More than 1000 runs makes the mean accurate enough for the 0.01 tolerance.
        ASSERT_GT(runs.size(), 1000u);
        EXPECT_EQ(*std::min_element(runs.begin(), runs.end()), c.shortestRun);
        EXPECT_EQ(*std::max_element(runs.begin(), runs.end()), c.longestRun);
        double mean = 0.0;
        for (int r : runs)
            mean += r;
        EXPECT_NEAR(mean / double(runs.size()), c.meanRun, 0.01);
    }
}

TEST(ToneSynth, QuantisesToTheBitDepth)
{
    // The centre-pan gain, sqrt 2 × cos(π/4), which is about 1. Dividing it out leaves the
    // quantised level itself.
    const double centreGain = 1.4142 * std::cos(3.14159265358979 / 4.0);
    struct Case
    {
        int bits;
        double steps; // levels on each side of zero
        std::size_t fewestLevels;
    };
    // 8 bits gives 127 steps on each side of zero and 4 bits gives 7. Both 1 and 0 bits give one
    // step on each side, which makes three levels in all.
    const Case cases[] = { { 8, 127.0, 200 }, { 4, 7.0, 15 }, { 1, 1.0, 3 }, { 0, 1.0, 3 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bits);
        VX::ToneSynth synth(2);
        VX::ToneDef t = steadyTone(VX::kWaveSine);
        t.bits = c.bits;
        t.gain = 4.8f; // 0.22 x 4.8 > 1: the quantiser's clamp is reached
        synth.setTone(t);
        synth.noteOn(69, 1.0f, -1);
        const std::vector<float> out = renderLeft(synth, 9600);
        std::set<long> levels;
        // Leaves out the first 10 ms, while the attack is still rising.
        for (std::size_t i = 480; i < out.size(); ++i)
        {
            // Scaled by the step count, each sample must land on a whole number: at 4 bits, 0.4286
            // × 7 = 3.
            const double k = out[i] / centreGain * c.steps;
            ASSERT_NEAR(k, std::round(k), 0.01) << "sample " << i;
            ASSERT_LE(std::fabs(k), c.steps + 0.01);
            levels.insert(std::lround(k));
        }
        // Because the gain drives the output into the clamp, most of the possible levels must show
        // up, but never more than 2 × steps + 1.
        EXPECT_GE(levels.size(), c.fewestLevels);
        EXPECT_LE(levels.size(), std::size_t(2 * c.steps + 1));
    }
}

TEST(ToneSynth, AttackReachesFullLevelAfterItsTimeAndReleaseEndsInSilence)
{
    VX::ToneSynth synth(2);
    VX::ToneDef t = steadyTone(VX::kWaveSine);
    t.attack = 0.01f;  // 480 samples
    t.release = 0.1f;  // level falls by e every 35 ms
    synth.setTone(t);
    synth.noteOn(93, 1.0f, -1);

    // Samples are processed one at a time, so the exact sample on which the attack stage ends can
    // be caught.
    std::vector<float> out(48000, 0.0f), right(48000, 0.0f);
    int peakAt = -1;
    for (int i = 0; i < 4800; ++i)
    {
        synth.process(&out[(std::size_t) i], &right[(std::size_t) i], 1, 0.0f);
        if (peakAt < 0 && synth.voices[0].stage != VX::ToneSynth::kAttack)
            peakAt = i + 1;
    }
    // 0.01 s × 48000 gives 480 samples.
    EXPECT_NEAR(peakAt, 480, 1);
    const float full = VXTest::peak(out.data() + 2400, 2400);
    // Note 93 is about 1760 Hz, so a 48-sample window holds close to two cycles and its peak shows
    // the envelope level there.
    EXPECT_LT(VXTest::peak(out.data(), 48), 0.12f * full);
    // The window from 216 to 263 is centred on sample 240, half-way up the linear attack.
    EXPECT_NEAR(VXTest::peak(out.data() + 216, 48), 0.5f * full, 0.06f * full);
    EXPECT_GT(VXTest::peak(out.data() + 480, 48), 0.97f * full);

    releaseVoice(synth.voices[0]);
    // Level 1 falls below 0.0002 after 0.35 x 0.1 s x ln 5000.
    const int expectedEnd = int(std::ceil(0.035 * kRate * std::log(5000.0)));
    // The expected end is 0.035 × 48000 × ln 5000, about 14309 samples.
    int endedAt = -1;
    for (int i = 0; i < 30000; ++i)
    {
        synth.process(&out[(std::size_t) 4800 + i], &right[(std::size_t) 4800 + i], 1, 0.0f);
        if (endedAt < 0 && !synth.voices[0].active)
            endedAt = i + 1;
    }
    EXPECT_NEAR(endedAt, expectedEnd, 2);
    // 0.1 s into the release the level is e^(-0.1/0.035) of the sustain.
    EXPECT_NEAR(VXTest::peak(out.data() + 4800 + 4800 - 24, 48) / full, std::exp(-0.1 / 0.035), 0.01);
    // Once the voice has ended, the output must be exact zeros, with no small leftover value.
    for (std::size_t i = std::size_t(4800 + endedAt); i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << "sample " << i;
}

TEST(ToneSynth, DecayEndsAtSustainOrEndsTheVoiceWithoutSustain)
{
    struct Case
    {
        float sustain;
        double expectedLevel; // after one second, relative to the peak
        bool stillActive;
    };
    // Decay 0.2 gives the 80 ms time constant of the reference voice below (0.4 × decay). After
    // one second the level has reached sustain, and with sustain 0 the voice ends.
    const Case cases[] = { { 0.5f, 0.5, true }, { 0.0f, 0.0, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sustain);
        VX::ToneSynth synth(2);
        VX::ToneDef t = steadyTone(VX::kWaveSine);
        t.sustain = c.sustain;
        t.decay = 0.2f;
        synth.setTone(t);
        synth.noteOn(93, 1.0f, -1);
        const std::vector<float> out = renderLeft(synth, 48000 + 480);
        // Samples 48 to 95 come just after the 48-sample attack, where the level is at its peak.
        const float full = VXTest::peak(out.data() + 48, 48);
        EXPECT_NEAR(VXTest::peak(out.data() + 48000, 480) / full, c.expectedLevel, 0.01);
        EXPECT_EQ(synth.voices[0].active, c.stillActive);
    }
}

TEST(ToneSynth, NoteWithALengthReleasesItselfAfterThatManySamples)
{
    VX::ToneSynth synth(2);
    VX::ToneDef t = steadyTone(VX::kWavePulse);
    t.release = 0.01f;
    synth.setTone(t);
    // A note given a length is not held from the start, and it enters release by itself.
    synth.noteOn(60, 1.0f, 1000);
    EXPECT_FALSE(synth.voices[0].held);
    float l = 0.0f, r = 0.0f;
    int releasedAt = -1;
    for (int i = 0; i < 2000 && releasedAt < 0; ++i)
    {
        synth.process(&l, &r, 1, 0.0f);
        if (synth.voices[0].stage == VX::ToneSynth::kRelease)
            releasedAt = i + 1;
    }
    // Releasing on the 1000th processed sample shows that the length counts samples exactly.
    EXPECT_EQ(releasedAt, 1000);
    // With a release of 0.01 s the tail dies well within the first 2400 samples, so the second
    // half must be silent.
    const std::vector<float> tail = renderLeft(synth, 4800);
    EXPECT_FALSE(synth.voices[0].active);
    EXPECT_EQ(VXTest::peak(tail.data() + 2400, 2400), 0.0f);
}

TEST(ToneSynth, MonoSynthGlidesFromTheSoundingPitch)
{
    struct Case
    {
        float glide;
        double earlyLowHz, earlyHighHz; // pitch 40..60 ms after the second note
    };
    const Case cases[] = {
        { 0.05f, 330.0, 390.0 }, // 440 - 220 e^-1 = 359 Hz at 50 ms
        { 0.0f, 439.0, 441.0 },  // no glide: jumps
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.glide);
        VX::ToneSynth synth(2);
        // A mono synth plays every note on voice 0, which is where the glide runs.
        synth.mono = true;
        VX::ToneDef t = steadyTone(VX::kWaveSine);
        t.glide = c.glide;
        synth.setTone(t);
        // The test copies the glide time from the tone into glideTime itself.
        synth.glideTime = synth.tone.glide;
        synth.noteOn(57, 1.0f, -1);
        // Note 57, at 220 Hz, sounds for 0.3 s, so the glide starts from a settled pitch.
        render(synth, 14400);
        synth.noteOn(69, 1.0f, -1);
        EXPECT_FALSE(synth.voices[1].active) << "mono plays on voice 0 only";
        const std::vector<float> out = renderLeft(synth, 48000);
        // Samples 1920 to 2879 are 40 to 60 ms after the new note.
        const double early = VXTest::zeroCrossingHz(out.data() + 1920, 960, kRate);
        EXPECT_GT(early, c.earlyLowHz);
        EXPECT_LT(early, c.earlyHighHz);
        // After half a second the pitch must have settled at the 440 Hz of note 69.
        EXPECT_NEAR(VXTest::zeroCrossingHz(out.data() + 24000, 24000, kRate), 440.0, 0.5);
    }
}

TEST(ToneSynth, FmLayersKeepTheModulatorRatioOfTheirOwnPitch)
{
    // The filter is linear and its cutoff fixed, so a layered voice must equal the sum of its layers
    // played as separate notes: the octave-up layer is note + 12, a 1200-cent detune is note + 12 too.
    VX::ToneDef fm = steadyTone(VX::kWaveFm);
    fm.fmRatio = 1.4f;
    fm.fmIndex = 2.0f;
    fm.fmDecay = 0.3f;

    // Each render uses its own synth, so the three renders start from the same state and can be
    // compared sample by sample.
    auto play = [](const VX::ToneDef& t, int note) {
        VX::ToneSynth synth(2);
        synth.setTone(t);
        synth.noteOn(note, 1.0f, -1);
        return renderLeft(synth, 9600);
    };
    // The cutoff is the same for notes 60 and 72 because steadyTone sets keyTrack to 0.
    const std::vector<float> base = play(fm, 60);
    const std::vector<float> upper = play(fm, 72);

    struct Case
    {
        const char* name;
        float octaveUp;
        float detune;
        float baseWeight, upperWeight;
    };
    // The octave layer adds 0.75 of note 72. A detune of 1200 cents mixes both oscillators at 0.6
    // each, as the reference voice below does.
    const Case cases[] = {
        { "octave-up layer", 0.75f, 0.0f, 1.0f, 0.75f },
        { "detuned by an octave", 0.0f, 1200.0f, 0.6f, 0.6f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VX::ToneDef t = fm;
        t.octaveUp = c.octaveUp;
        t.detune = c.detune;
        const std::vector<float> layered = play(t, 60);
        float worst = 0.0f;
        // The worst error must stay under 0.1% of the peak, which leaves room only for float
        // rounding.
        for (std::size_t i = 0; i < layered.size(); ++i)
            worst = std::max(worst, std::fabs(layered[i] - (c.baseWeight * base[i] + c.upperWeight * upper[i])));
        EXPECT_LT(worst, 1e-3f * VXTest::peak(layered));
    }
}

TEST(ToneSynth, WidthAndDetuneFromBadDataStayFiniteAndBounded)
{
    struct Case
    {
        const char* name;
        int wave;
        float pulseWidth;
        float detune;
    };
    // Pulse widths outside 0 to 1 and detunes of several octaves.
    const Case cases[] = {
        { "pulse width 3", VX::kWavePulse, 3.0f, 0.0f },
        { "pulse width -2", VX::kWavePulse, -2.0f, 0.0f },
        { "pulse width 40 detuned", VX::kWavePulse, 40.0f, 7.0f },
        { "pulse detune +40000 cents", VX::kWavePulse, 0.5f, 40000.0f },
        { "saw detune +9000 cents", VX::kWaveSaw, 0.5f, 9000.0f },
        { "fm detune +40000 cents", VX::kWaveFm, 0.5f, 40000.0f },
        { "tri detune -40000 cents", VX::kWaveTri, 0.5f, -40000.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VX::ToneSynth synth(2);
        VX::ToneDef t = steadyTone(c.wave);
        t.pulseWidth = c.pulseWidth;
        t.detune = c.detune;
        // An FM index and ratio of 1 make sure the FM case really modulates.
        t.fmIndex = 1.0f;
        t.fmRatio = 1.0f;
        synth.setTone(t);
        synth.noteOn(84, 1.0f, -1);
        // Two seconds at note 84, so an unbounded phase or level would have time to show.
        const std::vector<float> out = renderLeft(synth, 96000);
        for (float x : out)
            ASSERT_TRUE(std::isfinite(x));
        EXPECT_LT(VXTest::peak(out), 0.6f);
        const auto& v = synth.voices[0];
        // Each oscillator phase must stay wrapped into [0, 1), however large its increment.
        for (double p : { v.phase1, v.phase2, v.phase3, v.fmPhase[0], v.fmPhase[1], v.fmPhase[2] })
        {
            EXPECT_GE(p, 0.0);
            EXPECT_LT(p, 1.0);
        }
    }

    // A width beyond the period sounds as the full width does.
    auto pulse = [](float width) {
        VX::ToneSynth synth(1);
        VX::ToneDef t = steadyTone(VX::kWavePulse);
        t.pulseWidth = width;
        synth.setTone(t);
        synth.noteOn(60, 1.0f, -1);
        return renderLeft(synth, 4800);
    };
    // Exact equality shows that the width is clamped to 0 to 1 before it is used.
    EXPECT_EQ(pulse(3.0f), pulse(1.0f));
    EXPECT_EQ(pulse(-2.0f), pulse(0.0f));
}

TEST(ToneSynth, VibratoKeepsItsRateOnANoteHeldForTenMinutes)
{
    VX::ToneSynth synth(1);
    VX::ToneDef t = steadyTone(VX::kWaveSine);
    t.vibRate = 5.5f;
    t.vibDepth = 0.5f;
    t.vibDelay = 0.0f;
    synth.setTone(t);
    synth.noteOn(69, 1.0f, -1);

    // Two seconds of samples for each vibrato measurement.
    const int window = 2 * 48000;
    const long total = 600L * 48000;
    std::vector<float> early, late, scratchL(4800), scratchR(4800);
    // 600 s is 28.8 million samples in 6000 blocks. Any drift from keeping time in float would
    // show in the late window.
    for (long pos = 0; pos < total; pos += 4800)
    {
        // Only the left buffer is cleared, because process mixes into what it finds and only the
        // left channel is measured.
        std::fill(scratchL.begin(), scratchL.end(), 0.0f);
        synth.process(scratchL.data(), scratchR.data(), 4800, 0.0f);
        // The early window starts at 0.5 s.
        if (pos >= 24000 && early.size() < (std::size_t) window)
            early.insert(early.end(), scratchL.begin(), scratchL.end());
        if (pos >= total - window)
            late.insert(late.end(), scratchL.begin(), scratchL.end());
    }
    // The rate must be the same at the start and after ten minutes.
    EXPECT_NEAR(vibratoRateHz(early, kRate), 5.5, 0.1);
    EXPECT_NEAR(vibratoRateHz(late, kRate), 5.5, 0.1);
    EXPECT_NEAR(VXTest::pitchHz(late, kRate), 440.0, 2.0);
    // The voice clock must reach exactly 600 s, so time has built up with no drift.
    EXPECT_NEAR(synth.voices[0].time, 600.0, 1e-6);
}

TEST(ToneSynth, SilentSynthAddsExactlyNothing)
{
    VX::ToneSynth synth(12);
    VX::ToneDef t = steadyTone(VX::kWaveSaw);
    t.romRate = 16000.0f;
    t.bits = 8;
    t.noise = 0.2f;
    t.release = 0.01f;
    synth.setTone(t);

    // Prefilled, not zero, so that any output at all, even a held value or noise, would change
    // them.
    std::vector<float> l(4096, 0.25f), r(4096, -0.5f);
    // With no note sounding, the hold, quantiser and noise settings must add nothing.
    synth.process(l.data(), r.data(), 4096, 0.3f);
    for (std::size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_EQ(l[i], 0.25f);
        ASSERT_EQ(r[i], -0.5f);
    }

    // After a note has died away the held value is cleared and the output is exact zeros again.
    synth.noteOn(60, 1.0f, 480);
    // The note lasts 480 samples and releases over about 35 ms, so it has ended by 9600 samples.
    render(synth, 9600);
    ASSERT_FALSE(synth.voices[0].active);
    // The sample hold must reset when the last voice ends, or it would keep adding its stale
    // value.
    EXPECT_EQ(synth.holdValue, 0.0f);
    const Stereo after = render(synth, 4096, 0.3f);
    EXPECT_EQ(VXTest::peak(after.left), 0.0f);
    EXPECT_EQ(VXTest::peak(after.right), 0.0f);
}

TEST(ToneSynth, PanIsConstantPowerAndUnityInTheCentre)
{
    struct Case
    {
        float pan;
    };
    // Both ends and values just off centre on each side.
    const Case cases[] = { { 0.0f }, { -0.15f }, { 0.12f }, { -1.0f }, { 1.0f } };
    VX::ToneSynth reference(1);
    reference.setTone(steadyTone(VX::kWaveSine));
    reference.noteOn(69, 1.0f, -1);
    const std::vector<float> dry = renderLeft(reference, 4800); // at pan 0
    const double angle0 = 3.14159265358979 / 4.0;
    // The gain at pan 0 is √2 × cos(π/4), about 1. Multiplying by it turns a ratio to the dry
    // render into an absolute gain.
    const double centre = 1.4142 * std::cos(angle0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pan);
        VX::ToneSynth synth(1);
        synth.setTone(steadyTone(VX::kWaveSine));
        synth.noteOn(69, 1.0f, -1);
        const Stereo out = render(synth, 4800, c.pan);
        const double angle = (c.pan + 1.0) * 3.14159265358979 / 4.0;
        // Constant power: gl² + gr² = 2 at every pan. At pan -1 gl is √2 and gr is 0.
        const double gl = std::cos(angle) * std::sqrt(2.0), gr = std::sin(angle) * std::sqrt(2.0);
        EXPECT_NEAR(VXTest::peak(out.left) / VXTest::peak(dry) * centre, gl, 1e-4);
        EXPECT_NEAR(VXTest::peak(out.right) / VXTest::peak(dry) * centre, gr, 1e-4);
    }
    // At the centre the pan gain is 1, so a centred note keeps its level.
    EXPECT_NEAR(centre, 1.0, 1e-4);
}

TEST(ToneSynth, ToneCopyKeepsShortNamesAndCutsLongOnes)
{
    VX::ToneSynth synth(2);
    VX::ToneDef t = steadyTone(VX::kWaveFm);
    t.fmRatio = 3.5f;
    t.octaveUp = 0.3f;
    t.name = "Accordion Comp";
    synth.setTone(t);
    EXPECT_EQ(synth.tone.name, "Accordion Comp");
    EXPECT_EQ(synth.tone.fmRatio, 3.5f);
    EXPECT_EQ(synth.tone.octaveUp, 0.3f);

    // The capacity is read after the first copy, so the cut length is that of the buffer the synth
    // keeps.
    const std::size_t capacity = synth.tone.name.capacity();
    ASSERT_GE(capacity, std::size_t(VX::ToneSynth::kNameCapacity));
    // A name 40 characters longer than the buffer must be cut to fit, not grown.
    t.name = std::string(capacity + 40, 'x');
    synth.setTone(t);
    EXPECT_EQ(synth.tone.name, std::string(capacity, 'x'));
}

TEST(ToneSynth, NoteOnRenderReleaseAndToneChangeDoNotAllocate)
{
    VX::ToneSynth synth(16);
    VX::ToneDef a = steadyTone(VX::kWaveSaw);
    // A name longer than usual short-string storage, so copying it is a real test of the
    // no-allocation rule.
    a.name = "Quite A Long Tone Name For A Small Tone Chip";
    a.detune = 8.0f;
    a.octaveUp = 0.5f;
    a.noise = 0.05f;
    a.vibDepth = 0.2f;
    a.filterEnv = 2.0f;
    a.romRate = 22050.0f;
    a.bits = 10;
    VX::ToneDef b = steadyTone(VX::kWaveFm);
    b.name = std::string(200, 'n');
    b.fmIndex = 2.0f;
    VX::ToneDef organ = steadyTone(VX::kWaveOrgan);
    organ.name = "Organ";

    std::vector<float> l(512, 0.0f), r(512, 0.0f);
    // Every call from here on must make no heap allocation. The tones and buffers were built
    // before the counter.
    VXTest::AllocationCounter counter;
    synth.setTone(a);
    // Twenty notes on 16 voices force stealing. The odd notes have a length of 300 samples and
    // release inside the 512-sample block.
    for (int i = 0; i < 20; ++i)
        synth.noteOn(40 + 2 * i, 0.7f, i % 2 == 0 ? -1 : 300);
    synth.process(l.data(), r.data(), 512, -0.15f);
    // Voices are released directly, and the tone changes while they are still sounding.
    for (auto& v : synth.voices)
        if (v.active)
            releaseVoice(v);
    // A 200-character name must be cut without allocating.
    synth.setTone(b);
    synth.noteOn(60, 1.0f, -1);
    synth.process(l.data(), r.data(), 512, 0.12f);
    synth.setTone(organ);
    synth.process(l.data(), r.data(), 512, 0.0f);
    EXPECT_EQ(counter.count(), 0u);
}

namespace
{
// The voice as written out sample by sample with the library's functions: what the synth's span passes must
// keep to. Waves 0..3 only; no hold, no quantiser.
struct ReferenceVoice
{
    // The note sets the key tracking of the filter cutoff.
    int note = 60;
    float velocity = 1.0f;
    // Phases of the main, detuned and octave-up oscillators, each kept in [0, 1).
    double phase[3] = { 0.0, 0.0, 0.0 };
    double time = 0.0;
    float freq = 0.0f;
    float amp = 0.0f, filterEnvLevel = 1.0f;
    // 0 is the linear attack and 1 is the exponential move toward sustain.
    int stage = 0;
    // Integrator states of the state-variable filter.
    float ic1 = 0.0f, ic2 = 0.0f;

    // A two-sample polynomial correction that softens a wave's jump. Within one increment after
    // the wrap it gives 2t - t² - 1 with t = x/inc: for inc 0.1 and x 0.05 that is -0.25. Within
    // one increment before the wrap it gives the mirrored curve, and elsewhere 0.
    static float blep(float x, float inc)
    {
        if (x < inc)
            return 2.0f * (x / inc) - (x / inc) * (x / inc) - 1.0f;
        if (x > 1.0f - inc)
            return ((x - 1.0f) / inc) * ((x - 1.0f) / inc) + 2.0f * ((x - 1.0f) / inc) + 1.0f;
        return 0.0f;
    }

    static float wave(const VX::ToneDef& t, double& phase, double inc)
    {
        const float p = float(phase), fi = float(inc);
        float out = 0.0f;
        if (t.wave == VX::kWavePulse)
        {
            // q is the phase measured from the falling edge, so that edge gets its own correction.
            float q = p - t.pulseWidth;
            if (q < 0.0f)
                q += 1.0f;
            // Subtracting 2w - 1 removes the DC offset: at width 0.3 the plain pulse averages
            // -0.4, and this adds 0.4 back.
            out = (p < t.pulseWidth ? 1.0f : -1.0f) + blep(p, fi) - blep(q, fi) - (2.0f * t.pulseWidth - 1.0f);
        }
        else if (t.wave == VX::kWaveSaw)
            out = 2.0f * p - 1.0f - blep(p, fi);
        else if (t.wave == VX::kWaveTri)
            out = 4.0f * std::fabs(p - 0.5f) - 1.0f;
        else
            out = float(std::sin(6.283185307179586 * double(p)));
        // The wave is read before the phase advances, and floor wraps the phase back into [0, 1).
        phase += inc;
        phase -= std::floor(phase);
        return out;
    }

    float sample(const VX::ToneDef& t, VX::Xorshift& noise, double rate)
    {
        const double dt = 1.0 / rate;
        // Time advances before it is used, so the first sample sees time = dt.
        time += dt;
        float ratio = 1.0f;
        // Vibrato starts after vibDelay and fades in over 0.3 s. Its depth is in semitones, which
        // is why m is divided by 12 inside exp2.
        if (t.vibDepth > 0.0f && time > double(t.vibDelay))
        {
            const float depth = t.vibDepth * float(std::min(1.0, (time - double(t.vibDelay)) / 0.3));
            const float m = float(std::sin(6.283185307179586 * double(t.vibRate) * time)) * depth;
            ratio = std::exp2(m / 12.0f);
        }
        // The increment is capped at 0.45 cycles per sample: 21600 Hz at kRate.
        const double inc = std::min(double(freq * ratio) * dt, 0.45);
        float osc = wave(t, phase[0], inc);
        // The detuned oscillator runs at 2^(cents/1200) times the pitch, and the pair is scaled by
        // 0.6.
        if (t.detune != 0.0f)
            osc = (osc + wave(t, phase[1], inc * double(std::exp2(t.detune / 1200.0f)))) * 0.6f;
        // The octave layer runs at twice the increment, with the same cap.
        if (t.octaveUp > 0.0f)
            osc += t.octaveUp * wave(t, phase[2], std::min(2.0 * inc, 0.45));
        // All voices draw from one generator in voice order, so the reference only matches if this
        // seed and order match the synth's own noise.
        if (t.noise > 0.0f)
            osc += t.noise * noise.nextBipolar() * 3.0f;
        if (stage == 0)
        {
            // The linear attack: 0.05 s takes 2400 samples to reach 1.
            amp += float(dt) / std::max(t.attack, 0.001f);
            if (amp >= 1.0f)
            {
                amp = 1.0f;
                stage = 1;
            }
        }
        else
            amp = t.sustain + (amp - t.sustain) * float(std::exp(-dt / double(std::max(0.4f * t.decay, 0.005f))));
        // The filter envelope starts at 1 and decays with filterDecay, with at least 5 ms as the
        // time constant.
        filterEnvLevel *= float(std::exp(-dt / double(std::max(t.filterDecay, 0.005f))));
        // filterEnv is in octaves: at the start, 900 Hz × 2^2.5 is about 5091 Hz.
        float fc = t.cutoff * std::exp2(t.keyTrack * float(note - 60) / 12.0f + filterEnvLevel * t.filterEnv);
        // The cutoff stays between 30 Hz and 0.42 × rate, which is 20160 Hz here.
        fc = std::max(std::min(fc, float(0.42 * rate)), 30.0f);
        const float g = std::tan(3.14159265358979f * fc * float(dt));
        // Damping falls from 2 at no resonance to 0.195 at the 0.95 clamp.
        const float k = 2.0f - 1.9f * std::clamp(t.resonance, 0.0f, 0.95f);
        const float a1 = 1.0f / (1.0f + g * (g + k)), a2 = g * a1, a3 = g * a2;
        // One trapezoidal state-variable step. The updates of ic1 and ic2 carry the state to the
        // next sample.
        const float d = osc - ic2;
        const float band = a1 * ic1 + a2 * d;
        const float low = ic2 + a2 * ic1 + a3 * d;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        return amp * low * velocity;
    }
};
} // namespace

// Three sustaining voices with vibrato and a filter envelope, against the formulas evaluated sample by
// sample with the library's sin, exp2 and tan: the synth's span passes may differ only by rounding.
TEST(ToneSynth, SpanPassesMatchTheFormulasSampleBySample)
{
    // Each case switches on a different mix of detune, octave layer and noise on top of the shared
    // vibrato and filter envelope.
    struct Case
    {
        const char* what;
        int wave;
        float detune, octaveUp, noise;
    };
    const Case cases[] = {
        { "saw, detuned", VX::kWaveSaw, 7.0f, 0.0f, 0.0f },
        { "pulse with noise", VX::kWavePulse, 0.0f, 0.0f, 0.05f },
        { "triangle with octave layer", VX::kWaveTri, 0.0f, 0.6f, 0.0f },
        { "sine, detuned, noise", VX::kWaveSine, 9.0f, 0.0f, 0.04f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts from the ToneDef defaults rather than steadyTone, so gain and decay are the
        // library's own defaults.
        VX::ToneDef t;
        t.name = "Reference";
        t.wave = c.wave;
        t.detune = c.detune;
        t.octaveUp = c.octaveUp;
        t.noise = c.noise;
        t.pulseWidth = 0.3f;
        t.attack = 0.05f;
        t.sustain = 0.8f;
        t.cutoff = 900.0f;
        t.filterEnv = 2.5f;
        t.filterDecay = 0.4f;
        t.resonance = 0.3f;
        t.vibRate = 5.7f;
        t.vibDepth = 0.3f;
        t.vibDelay = 0.2f;
        VX::ToneSynth synth(4);
        synth.setTone(t);
        // Notes 45, 64 and 83 span the keyboard, so the filter key tracking and the increment
        // paths are tried at different pitches.
        const int notes[] = { 45, 64, 83 };
        std::vector<ReferenceVoice> reference;
        for (int note : notes)
        {
            synth.noteOn(note, 0.7f, -1);
            ReferenceVoice v;
            v.note = note;
            v.velocity = 0.7f;
            // Each reference voice takes its starting frequency from the synth's own pitch
            // function.
            v.freq = VX::ToneSynth::notePitch(note, 0);
            reference.push_back(v);
        }
        const int n = int(kRate) * 2;
        // Blocks of 333 samples put the block edges at odd places inside the synth's span passes.
        const std::vector<float> out = render(synth, n, 0.0f, 333).left;
        VX::Xorshift noise { 0x1234567u };
        double worst = 0.0;
        for (int k = 0; k < n; ++k)
        {
            float sum = 0.0f;
            for (auto& v : reference)
                sum += v.sample(t, noise, kRate);
            // The expected sample applies the tone gain, the fixed 0.22 output scale and the
            // centre-pan gain.
            const float expected = sum * t.gain * 0.22f * 1.4142f * std::cos(3.14159265358979f / 4.0f);
            worst = std::max(worst, std::fabs(double(out[std::size_t(k)]) - double(expected)));
        }
        EXPECT_LT(worst, 1e-5); // -100 dBFS
        // Makes sure the comparison was made against real signal, not near-silence.
        EXPECT_GT(VXTest::peak(out), 0.05f);
    }
}
