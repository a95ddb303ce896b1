/*
 * Checks that invalid input cannot break the engine: non-finite or huge settings, tone fields,
 * sample rates, block sizes, solo velocities and bit depths. Most tests follow one pattern:
 * measure the level of a held solo note on a healthy engine, feed the bad value for a block,
 * restore a good one, then require finite output and a level above 30% of the reference. Others
 * check the stored value directly: NaN and infinity take the field's default, and huge finite
 * values take its limit. The helpers build a configuration with every stateful stage on, and
 * compare level or sample-exact output.
 */
#include "AudioMeasure.h"
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

using namespace VXTest;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct BadValue
{
    const char* name;
    float value;
};

// Each of these once reached the feedback of the voice filters, the echo or the reverb and stayed there.
const BadValue kBadValues[] = { { "NaN", kNaN }, { "+inf", kInf }, { "-inf", -kInf }, { "1e30", 1.0e30f } };

constexpr int kBlock = 512;
// MIDI note 72, used as the solo key throughout.
constexpr int kSoloNote = 72;

// Every stage that keeps state is in use: echo, reverb and speaker.
VX::EngineSettings wetSettings(int soloTone)
{
    VX::EngineSettings s;
    s.soloTone = soloTone;
    s.echo = true;
    s.reverb = 0.5f;
    s.speaker = true;
    return s;
}

// Checks both channels sample by sample; left and right are taken to have the same length.
bool allFinite(const Stereo& out)
{
    for (std::size_t i = 0; i < out.left.size(); ++i)
        if (!std::isfinite(out.left[i]) || !std::isfinite(out.right[i]))
            return false;
    return true;
}

// What a held solo note sounds like a little later, when nothing went wrong.
double referenceLevel(int soloTone)
{
    // Renders three blocks so the attack has settled, then returns the RMS of the next 4800
    // left-channel samples.
    auto e = makeEngine(wetSettings(soloTone));
    soloDown(*e, kSoloNote);
    render(*e, 3 * kBlock);
    return rms(render(*e, 4800).left);
}

// A value handed to a field, and what the field must hold afterwards.
template <typename Record>
struct LimitCase
{
    const char* name;
    float Record::*field;
    float value;
    float expected;
};

struct SettingField
{
    const char* name;
    float VX::EngineSettings::*field;
};
} // namespace

TEST(EngineLimits, ABadSettingCostsAtMostItsOwnBlock)
{
    const SettingField fields[] = {
        { "drums", &VX::EngineSettings::drums },       { "bass", &VX::EngineSettings::bass },
        { "chords", &VX::EngineSettings::chords },     { "solo", &VX::EngineSettings::solo },
        { "volume", &VX::EngineSettings::volume },     { "reverb", &VX::EngineSettings::reverb },
        { "echoTime", &VX::EngineSettings::echoTime }, { "echoBeats", &VX::EngineSettings::echoBeats },
        { "echoRepeats", &VX::EngineSettings::echoRepeats }, { "echoLevel", &VX::EngineSettings::echoLevel },
    };
    // A steady level while the key is held lets the RMS after recovery be compared with the
    // reference.
    const int tone = 2; // Reed Organ: a steady level while held
    const double reference = referenceLevel(tone);
    ASSERT_GT(reference, 0.01);

    for (const auto& f : fields)
    {
        const VX::EngineSettings good = wetSettings(tone);
        auto e = makeEngine(good);
        // One engine serves every bad value for a field. The note is released and 24000 samples
        // rendered at the end of each round, so the next round starts from silence.
        for (const auto& bad : kBadValues)
        {
            SCOPED_TRACE(std::string(f.name) + " = " + bad.name);
            VX::EngineSettings wrong = good;
            wrong.*f.field = bad.value;

            soloDown(*e, kSoloNote);
            render(*e, kBlock);
            e->setSettings(wrong);
            const Stereo during = render(*e, kBlock);
            // Whatever is passed in, the stored setting must be finite.
            EXPECT_TRUE(std::isfinite(e->settings.*f.field));
            e->setSettings(good);
            // One block after restoring good settings is discarded before measuring, to give the
            // stages time to recover.
            render(*e, kBlock);
            const Stereo after = render(*e, 4800);

            EXPECT_TRUE(allFinite(during));
            EXPECT_TRUE(allFinite(after));
            EXPECT_GT(rms(after.left), 0.3 * reference);
            soloUp(*e, kSoloNote);
            render(*e, 24000);
        }
    }
}

TEST(EngineLimits, ANonFiniteSettingTakesItsDefaultAndAHugeOneItsLimit)
{
    using Case = LimitCase<VX::EngineSettings>;
    // NaN and infinities take the default, while huge or negative finite values are clamped. For
    // example, echoRepeats at +inf becomes its default 0.35, but at 1e30 becomes its limit 0.9.
    const Case cases[] = {
        { "NaN volume",          &VX::EngineSettings::volume,      kNaN,     0.8f    },
        { "-inf drums",          &VX::EngineSettings::drums,       -kInf,    0.75f   },
        { "huge solo",           &VX::EngineSettings::solo,        1.0e30f,  1.0f    },
        { "negative reverb",     &VX::EngineSettings::reverb,      -2.0f,    0.0f    },
        { "+inf echo repeats",   &VX::EngineSettings::echoRepeats, kInf,     0.35f   },
        { "huge echo repeats",   &VX::EngineSettings::echoRepeats, 1.0e30f,  0.9f    },
        { "huge echo time",      &VX::EngineSettings::echoTime,    1.0e30f,  2000.0f },
        { "NaN echo beats",      &VX::EngineSettings::echoBeats,   kNaN,     0.75f   },
        { "tiny echo beats",     &VX::EngineSettings::echoBeats,   -1.0e30f, 0.25f   },
        { "huge echo level",     &VX::EngineSettings::echoLevel,   1.0e30f,  1.0f    },
    };
    auto e = makeEngine();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VX::EngineSettings s = drySettings();
        s.*c.field = c.value;
        e->setSettings(s);
        EXPECT_FLOAT_EQ(e->settings.*c.field, c.expected);
        // The limited value is stored both in the active settings and in userSettings.
        EXPECT_FLOAT_EQ(e->userSettings.*c.field, c.expected);
    }
}

TEST(EngineLimits, ABadToneFieldCostsAtMostItsOwnBlock)
{
    struct ToneField
    {
        const char* name;
        float VX::ToneDef::*field;
        int tone; // a factory solo tone on which the field is heard
    };
    const ToneField fields[] = {
        { "attack",      &VX::ToneDef::attack,      2  },
        { "decay",       &VX::ToneDef::decay,       14 },
        { "sustain",     &VX::ToneDef::sustain,     2  },
        { "release",     &VX::ToneDef::release,     2  },
        { "cutoff",      &VX::ToneDef::cutoff,      6  },
        { "keyTrack",    &VX::ToneDef::keyTrack,    6  },
        { "filterEnv",   &VX::ToneDef::filterEnv,   4  },
        { "filterDecay", &VX::ToneDef::filterDecay, 4  },
        { "resonance",   &VX::ToneDef::resonance,   7  },
        { "gain",        &VX::ToneDef::gain,        6  },
        { "pulseWidth",  &VX::ToneDef::pulseWidth,  6  },
        { "detune",      &VX::ToneDef::detune,      6  },
        { "fmIndex",     &VX::ToneDef::fmIndex,     14 },
        { "fmRatio",     &VX::ToneDef::fmRatio,     14 },
        { "fmDecay",     &VX::ToneDef::fmDecay,     14 },
        { "octaveUp",    &VX::ToneDef::octaveUp,    6  },
        { "noise",       &VX::ToneDef::noise,       6  },
        { "bar8",        &VX::ToneDef::bar8,        2  },
        { "bar16",       &VX::ToneDef::bar16,       2  },
        { "vibRate",     &VX::ToneDef::vibRate,     6  },
        { "vibDepth",    &VX::ToneDef::vibDepth,    6  },
        { "vibDelay",    &VX::ToneDef::vibDelay,    6  },
        { "romRate",     &VX::ToneDef::romRate,     2  },
    };
    // One reference level per tone, since several fields share a tone.
    std::map<int, double> reference;
    for (const auto& f : fields)
        if (reference.count(f.tone) == 0)
        {
            reference[f.tone] = referenceLevel(f.tone);
            ASSERT_GT(reference[f.tone], 0.01) << f.tone;
        }

    // The edited tone reaches the engine as a song state or the tone panel would publish it.
    const auto publish = [](VX::Engine& e, const VX::Overrides* edits) {
        e.overrides = e.appliedOverrides = edits;
        std::fill(std::begin(e.cachedTone), std::end(e.cachedTone), -2);
        e.applyTones();
    };
    for (const auto& f : fields)
    {
        auto e = makeEngine(wetSettings(f.tone));
        for (const auto& bad : kBadValues)
        {
            SCOPED_TRACE(std::string(f.name) + " = " + bad.name);
            VX::Overrides wrong;
            VX::ToneDef& edited = wrong.soloTones[f.tone];
            // Starts from the factory tone so that only the one field under test is bad.
            edited = VX::factoryTones()[std::size_t(f.tone)];
            edited.*f.field = bad.value;

            publish(*e, &wrong);
            soloDown(*e, kSoloNote);
            const Stereo during = render(*e, kBlock);
            // The tone the solo synth actually uses must hold a finite value.
            EXPECT_TRUE(std::isfinite(e->soloSynth.tone.*f.field));

            // The factory tone again, as after a new publication.
            publish(*e, nullptr);
            render(*e, 2 * kBlock);
            const Stereo after = render(*e, 4800);

            EXPECT_TRUE(allFinite(during));
            EXPECT_TRUE(allFinite(after));
            EXPECT_GT(rms(after.left), 0.3 * reference[f.tone]);

            // The note still ends when it is let go.
            soloUp(*e, kSoloNote);
            render(*e, 24000);
            // After release and 24000 samples, no voice may still be active; a bad release time
            // must not keep a note alive.
            for (const auto& v : e->soloSynth.voices)
                EXPECT_FALSE(v.active);
        }
    }
}

// limitToneFields repairs a tone in place: NaN and infinities take the ToneDef default, and
// out-of-range values are clamped, for example a zero attack to 0.001 and a huge cutoff to 12000.
// A value already in range, such as keyTrack 0.37, is kept.
TEST(EngineLimits, ToneFieldsStayInThePanelsRange)
{
    using Case = LimitCase<VX::ToneDef>;
    const VX::ToneDef defaults;
    const Case cases[] = {
        { "NaN attack",         &VX::ToneDef::attack,     kNaN,     defaults.attack    },
        { "+inf release",       &VX::ToneDef::release,    kInf,     defaults.release   },
        { "-inf cutoff",        &VX::ToneDef::cutoff,     -kInf,    defaults.cutoff    },
        { "huge gain",          &VX::ToneDef::gain,       1.0e30f,  2.0f               },
        { "huge cutoff",        &VX::ToneDef::cutoff,     1.0e30f,  12000.0f           },
        { "zero attack",        &VX::ToneDef::attack,     0.0f,     0.001f             },
        { "negative sustain",   &VX::ToneDef::sustain,    -1.0f,    0.0f               },
        { "huge resonance",     &VX::ToneDef::resonance,  1.0e30f,  0.9f               },
        { "tiny pulse width",   &VX::ToneDef::pulseWidth, -1.0e30f, 0.05f              },
        { "huge FM ratio",      &VX::ToneDef::fmRatio,    1.0e30f,  8.0f               },
        { "huge glide",         &VX::ToneDef::glide,      1.0e30f,  0.5f               },
        { "in range, kept",     &VX::ToneDef::keyTrack,   0.37f,    0.37f              },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VX::ToneDef t;
        t.*c.field = c.value;
        VX::limitToneFields(t);
        EXPECT_FLOAT_EQ(t.*c.field, c.expected);
    }

    // Integer fields: octave is clamped to 2, while wave and bits pass through unchanged.
    VX::ToneDef t;
    t.octave = 1000000000;
    t.wave = 9;
    t.bits = 1;
    VX::limitToneFields(t);
    EXPECT_EQ(t.octave, 2);
    EXPECT_EQ(t.wave, 9) << "a wave beyond the table stays silent, as before";
    EXPECT_EQ(t.bits, 1) << "coarse quantising stays as it was written";
}

// Limiting a factory tone must change nothing, so every shipped tone already lies inside the
// ranges limitToneFields enforces.
TEST(EngineLimits, FactoryTonesAreInsideThePanelsRanges)
{
    for (const VX::ToneDef& tone : VX::factoryTones())
    {
        SCOPED_TRACE(tone.name);
        VX::ToneDef limited = tone;
        VX::limitToneFields(limited);
        const float VX::ToneDef::*fields[] = {
            &VX::ToneDef::pulseWidth, &VX::ToneDef::detune,   &VX::ToneDef::bar16,    &VX::ToneDef::bar8,
            &VX::ToneDef::bar4,       &VX::ToneDef::bar223,   &VX::ToneDef::fmRatio,  &VX::ToneDef::fmIndex,
            &VX::ToneDef::fmDecay,    &VX::ToneDef::noise,    &VX::ToneDef::attack,   &VX::ToneDef::decay,
            &VX::ToneDef::sustain,    &VX::ToneDef::release,  &VX::ToneDef::cutoff,   &VX::ToneDef::keyTrack,
            &VX::ToneDef::filterEnv,  &VX::ToneDef::filterDecay, &VX::ToneDef::resonance, &VX::ToneDef::vibRate,
            &VX::ToneDef::vibDepth,   &VX::ToneDef::vibDelay, &VX::ToneDef::romRate,  &VX::ToneDef::gain,
            &VX::ToneDef::glide,      &VX::ToneDef::octaveUp,
        };
        for (const auto field : fields)
            EXPECT_EQ(limited.*field, tone.*field);
        EXPECT_EQ(limited.octave, tone.octave);
    }
}

TEST(EngineLimits, AMonoBassGlidesOnlyAsLongAsThePanelAllows)
{
    VX::Overrides edits;
    // Factory tone 17 with a huge glide: the engine must come up with a mono bass synth whose
    // glide time is clamped to 0.5.
    VX::ToneDef& bass = edits.bassTones[100]; // rhythm 0's own bass line
    bass = VX::factoryTones()[17];
    bass.glide = 1.0e30f;
    auto e = makeEngine(drySettings(), 48000.0, kBlock, &edits);
    ASSERT_TRUE(e->bassSynth.mono);
    EXPECT_FLOAT_EQ(e->bassSynth.glideTime, 0.5f);
}

namespace
{
constexpr double kNaNRate = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfRate = std::numeric_limits<double>::infinity();

// Everything a host and a player can do at once: a chord held, the accompaniment running, a solo key
// and a drum pad; rendered in uneven pieces.
Stereo playEverything(VX::Engine& e)
{
    holdChord(e, { 60, 64, 67 });
    e.action(VX::StartStop, 0);
    soloDown(e, kSoloNote);
    e.action(VX::DrumPad, 0);
    return render(e, 9600, 300);
}

void expectSilent(const Stereo& out)
{
    EXPECT_EQ(peak(out.left), 0.0f);
    EXPECT_EQ(peak(out.right), 0.0f);
}
} // namespace

TEST(EngineLimits, AnUnusableRateOrBlockSizeCostsAtMostSilence)
{
    struct Case
    {
        const char* name;
        double rate;
        int block;
        bool plays;
    };
    // The plays column separates rates that are rejected, which leave the engine silent, from
    // block sizes that are clamped and still play.
    const Case cases[] = {
        { "rate 0",                0.0,                                 512,     false },
        { "negative rate",         -48000.0,                            512,     false },
        { "NaN rate",              kNaNRate,                            512,     false },
        { "+inf rate",             kInfRate,                            512,     false },
        { "-inf rate",             -kInfRate,                           512,     false },
        { "rate 1e12",             1.0e12,                              512,     false },
        { "just below the lowest", VX::Engine::kLowestRate - 1.0,       512,     false },
        { "just above the highest", VX::Engine::kHighestRate + 1.0,     512,     false },
        { "NaN rate, block 0",     kNaNRate,                            0,       false },
        { "the lowest rate",       VX::Engine::kLowestRate,             512,     true  },
        { "the highest rate",      VX::Engine::kHighestRate,            512,     true  },
        { "block 0",               48000.0,                             0,       true  },
        { "negative block",        44100.0,                             -512,    true  },
        { "smallest int block",    48000.0,                             std::numeric_limits<int>::min(), true },
        { "largest int block",     48000.0,                             std::numeric_limits<int>::max(), true },
    };
    const int tone = 2;
    const double reference = referenceLevel(tone);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto e = makeEngine(wetSettings(tone));
        soloDown(*e, kSoloNote);
        render(*e, kBlock);
        // The lookahead before re-preparing, which a rejected rate must leave unchanged.
        const int before = e->lookahead;

        // Even when the rate is rejected, sampleRate, blockSize and lookahead must all end up
        // inside their ranges.
        e->prepare(c.rate, c.block);
        EXPECT_GE(e->sampleRate, VX::Engine::kLowestRate);
        EXPECT_LE(e->sampleRate, VX::Engine::kHighestRate);
        EXPECT_GE(e->blockSize, 1);
        EXPECT_LE(e->blockSize, VX::Engine::kLargestBlock);
        EXPECT_GE(e->lookahead, 8);
        EXPECT_LE(e->lookahead, VX::Limiter::lookaheadFor(VX::Engine::kHighestRate));
        if (!c.plays)
        {
            EXPECT_EQ(e->lookahead, before) << "the latency a host was told stays as it was";
        }

        const Stereo during = playEverything(*e);
        EXPECT_TRUE(allFinite(during));
        if (c.plays)
        {
            EXPECT_GT(peak(during.left), 0.01f);
        }
        else
            expectSilent(during);

        // A usable preparation afterwards brings the sound back.
        e->prepare(48000.0, kBlock);
        soloDown(*e, kSoloNote);
        render(*e, 3 * kBlock);
        const Stereo after = render(*e, 4800);
        EXPECT_TRUE(allFinite(after));
        EXPECT_GT(rms(after.left), 0.3 * reference);
    }
}

TEST(EngineLimits, AnEngineNeverPreparedRendersSilence)
{
    // Never prepared, the engine must output exact zeros even with a key and a drum pad played.
    VX::Engine e;
    e.setSettings(wetSettings(2));
    soloDown(e, kSoloNote);
    e.action(VX::DrumPad, 0);
    expectSilent(render(e, 4800, 300));
}

TEST(EngineLimits, ASoloVelocityIsHeldToZeroToOne)
{
    struct Case
    {
        const char* name;
        float velocity;
        float heldTo;
    };
    const Case cases[] = {
        { "NaN",          kNaN,     0.0f  },
        { "+inf",         kInf,     1.0f  },
        { "-inf",         -kInf,    0.0f  },
        { "negative",     -0.5f,    0.0f  },
        { "1e30",         1.0e30f,  1.0f  },
        { "above 1",      1.5f,     1.0f  },
        { "in range",     0.37f,    0.37f },
    };
    VX::EngineSettings s = wetSettings(2);
    // With two harmony notes that take their velocity from the key, a wrong velocity would also
    // reach the harmony voices.
    s.harmony = 2; // the harmony notes take their velocity from the key
    const double reference = referenceLevel(2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Twin engines, one given the bad velocity and one given the value it should be clamped
        // to; their outputs must match exactly.
        auto wrong = makeEngine(s), right = makeEngine(s);
        holdChord(*wrong, { 60, 64, 67 });
        holdChord(*right, { 60, 64, 67 });
        soloDown(*wrong, kSoloNote, c.velocity);
        soloDown(*right, kSoloNote, c.heldTo);
        EXPECT_EQ(wrong->soloVelocity[kSoloNote], c.heldTo);

        // Played exactly as the limit would be, harmony notes included.
        const Stereo out = render(*wrong, 4800, 300);
        const Stereo expected = render(*right, 4800, 300);
        EXPECT_TRUE(allFinite(out));
        EXPECT_TRUE(out.left == expected.left && out.right == expected.right);

        // Let go, and a normal key sounds as ever.
        soloUp(*wrong, kSoloNote);
        // After release and 24000 samples, an ordinary key press must reach the usual level.
        render(*wrong, 24000);
        soloDown(*wrong, kSoloNote);
        render(*wrong, 3 * kBlock);
        const Stereo after = render(*wrong, 4800);
        EXPECT_TRUE(allFinite(after));
        EXPECT_GT(rms(after.left), 0.3 * reference);
    }
}

TEST(EngineLimits, ABitDepthBeyondTheQuantiserPlaysAsItsNearestUsableOne)
{
    struct Case
    {
        const char* name;
        int bits;
        // Bit depths of 16 or more play unquantised; 1 or less play as 1, which gives three
        // levels.
        int playsAs; // 16 and more: no quantising; 1 and less: three levels
    };
    const Case cases[] = {
        { "32",           32,                                 16 },
        { "40",           40,                                 16 },
        { "largest int",  std::numeric_limits<int>::max(),    16 },
        { "0",            0,                                  1  },
        { "-1",           -1,                                 1  },
        { "smallest int", std::numeric_limits<int>::min(),    1  },
    };
    const int tone = 2; // Reed Organ: held at its ROM rate and quantised
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VX::Overrides wrongEdits, usableEdits;
        wrongEdits.soloTones[tone] = VX::factoryTones()[std::size_t(tone)];
        wrongEdits.soloTones[tone].bits = c.bits;
        usableEdits.soloTones[tone] = VX::factoryTones()[std::size_t(tone)];
        usableEdits.soloTones[tone].bits = c.playsAs;
        auto wrong = makeEngine(wetSettings(tone), 48000.0, kBlock, &wrongEdits);
        auto usable = makeEngine(wetSettings(tone), 48000.0, kBlock, &usableEdits);
        soloDown(*wrong, kSoloNote);
        soloDown(*usable, kSoloNote);
        const Stereo out = render(*wrong, 4800);
        const Stereo expected = render(*usable, 4800);
        EXPECT_TRUE(allFinite(out));
        // Only the unquantised cases are checked for a clearly audible level; for all cases the
        // output must match the usable depth exactly.
        if (c.playsAs >= 16)
        {
            EXPECT_GT(rms(out.left), 0.01);
        }
        EXPECT_TRUE(out.left == expected.left && out.right == expected.right);
    }
}
