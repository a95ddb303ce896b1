/*
 * Checks the tone table: the defaults of a VX::ToneDef, the 29 factory tones in order with their
 * wave and chorus flag, which tones set the seldom-used fields, exact float values of chosen
 * fields, and toneIndex lookups. The row comments mark indices 0 to 15 as solo tones and 16 to 28
 * as accompaniment tones, though patterns also name E.Piano at index 1. toneIndex returns a name's
 * table position only on an exact, case-sensitive whole match, and -1 otherwise.
 */
#include "content/Tones.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

TEST(ToneDef, DefaultIsAnUnreducedHalfWidthPulse)
{
    const VX::ToneDef t;
    EXPECT_EQ(t.name, "");
    EXPECT_EQ(t.wave, 0);
    EXPECT_EQ(t.bits, 16);
    EXPECT_EQ(t.octave, 0);
    EXPECT_FALSE(t.chorus);
    EXPECT_FALSE(t.ensemble);

    // Each row copies one default field into a float beside its expected value and name, so one
    // loop checks them all under a trace.
    struct Case { const char* field; float value, expected; };
    const Case cases[] = {
        { "pulseWidth", t.pulseWidth, 0.5f },   { "detune", t.detune, 0.0f },
        { "bar16", t.bar16, 0.0f },             { "bar8", t.bar8, 1.0f },
        { "bar4", t.bar4, 0.0f },               { "bar223", t.bar223, 0.0f },
        { "fmRatio", t.fmRatio, 1.0f },         { "fmIndex", t.fmIndex, 0.0f },
        { "fmDecay", t.fmDecay, 0.3f },         { "noise", t.noise, 0.0f },
        { "attack", t.attack, 0.005f },         { "decay", t.decay, 0.3f },
        { "sustain", t.sustain, 0.7f },         { "release", t.release, 0.15f },
        { "cutoff", t.cutoff, 4000.0f },        { "keyTrack", t.keyTrack, 0.5f },
        { "filterEnv", t.filterEnv, 0.0f },     { "filterDecay", t.filterDecay, 0.2f },
        { "resonance", t.resonance, 0.2f },     { "vibRate", t.vibRate, 5.5f },
        { "vibDepth", t.vibDepth, 0.0f },       { "vibDelay", t.vibDelay, 0.3f },
        { "romRate", t.romRate, 0.0f },         { "gain", t.gain, 1.0f },
        { "glide", t.glide, 0.0f },             { "octaveUp", t.octaveUp, 0.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(c.value, c.expected); // exact: these are the floats nearest the written values
    }
}

TEST(FactoryTones, TwentyNineTonesInOrderWithTheirWavesAndChorus)
{
    struct Row { const char* name; int wave; bool chorus; };
    const Row rows[] = {
        { "Toy Piano",      VX::kWaveFm,    false },  // 0
        { "E.Piano",        VX::kWaveFm,    true  },
        { "Reed Organ",     VX::kWaveOrgan, false },
        { "Clarinet",       VX::kWavePulse, false },
        { "Brassy",         VX::kWaveSaw,   false },
        { "Harmonica",      VX::kWavePulse, false },  // 5
        { "Square Lead",    VX::kWavePulse, false },
        { "Saw Lead",       VX::kWaveSaw,   false },
        { "Vibes",          VX::kWaveFm,    true  },
        { "Music Box",      VX::kWaveFm,    false },
        { "Accordion",      VX::kWavePulse, false },  // 10
        { "Sax",            VX::kWavePulse, false },
        { "String Machine", VX::kWaveSaw,   false },
        { "Whistle",        VX::kWaveSine,  false },
        { "Sync Lead",      VX::kWaveFm,    false },
        { "Space",          VX::kWaveTri,   true  },  // 15: last solo tone
        { "Rubber Bass",    VX::kWaveFm,    false },  // 16: first accompaniment tone
        { "Pick Bass",      VX::kWaveSaw,   false },
        { "Synth Bass",     VX::kWavePulse, false },
        { "Organ Bass",     VX::kWaveOrgan, false },
        { "Cheap Piano",    VX::kWaveFm,    false },  // 20
        { "Organ Comp",     VX::kWaveOrgan, false },
        { "Strum Guitar",   VX::kWavePulse, false },
        { "Pad Strings",    VX::kWaveSaw,   true  },
        { "Brass Stabs",    VX::kWaveSaw,   false },
        { "Funk Clav",      VX::kWavePulse, false },  // 25
        { "Disco Strings",  VX::kWaveSaw,   true  },
        { "Arp Bell",       VX::kWaveFm,    false },
        { "Accordion Comp", VX::kWavePulse, false },  // 28
    };
    const auto& tones = VX::factoryTones();
    // Both ASSERTs run before the loop, so rows[i] and tones[i] stay in range.
    ASSERT_EQ(tones.size(), 29u);
    ASSERT_EQ(std::size(rows), tones.size());
    for (size_t i = 0; i < tones.size(); ++i)
    {
        SCOPED_TRACE("tone " + std::to_string(i));
        EXPECT_EQ(tones[i].name, rows[i].name);
        EXPECT_EQ(tones[i].wave, rows[i].wave);
        EXPECT_EQ(tones[i].chorus, rows[i].chorus);
        // Each name must map back to its own position, which fails if two tones share a name,
        // since one name gives one index.
        EXPECT_EQ(VX::toneIndex(rows[i].name), static_cast<int>(i));
    }
}

TEST(FactoryTones, RareFieldsBelongToTheirTonesOnly)
{
    const auto& tones = VX::factoryTones();
    // These sets collect the names of tones that have a non-default value in a rarely used field.
    // Comparing whole sets makes any extra tone fail.
    std::set<std::string> ensemble, layered, octaveOne, gliding;
    for (const VX::ToneDef& t : tones)
    {
        if (t.ensemble) ensemble.insert(t.name);
        // octaveUp is a float, so any non-zero amount counts, such as 0.75 for String Machine.
        if (t.octaveUp != 0.0f) layered.insert(t.name);
        // The octave value is appended after '@', so the set also pins the value, which is 1 for
        // both tones.
        if (t.octave != 0) octaveOne.insert(t.name + "@" + std::to_string(t.octave));
        if (t.glide != 0.0f) gliding.insert(t.name);
    }
    EXPECT_EQ(ensemble, (std::set<std::string>{ "String Machine" }));
    EXPECT_EQ(layered, (std::set<std::string>{ "String Machine" }));
    // Index 12 is String Machine in the table above.
    EXPECT_EQ(tones[12].octaveUp, 0.75f);
    EXPECT_EQ(octaveOne, (std::set<std::string>{ "Music Box@1", "Whistle@1" }));
    EXPECT_TRUE(gliding.empty());
}

TEST(FactoryTones, ValuesAreTheNearestFloats)
{
    // A few fractional values that a double-to-float slip or a typo would move.
    const auto& t = VX::factoryTones();
    struct Case { const char* what; float value, expected; };
    const Case cases[] = {
        { "Toy Piano fmDecay",   t[0].fmDecay,    0.12f },
        { "Toy Piano romRate",   t[0].romRate,    22050.0f },
        { "Reed Organ vibRate",  t[2].vibRate,    6.2f },
        { "Reed Organ vibDelay", t[2].vibDelay,   0.0f },
        { "Harmonica pulseWidth", t[5].pulseWidth, 0.25f },
        { "Music Box fmRatio",   t[9].fmRatio,    5.4f },
        { "Sync Lead fmDecay",   t[14].fmDecay,   2.0f },
        { "Organ Bass bar16",    t[19].bar16,     1.0f },
        { "Organ Bass bar8",     t[19].bar8,      1.0f },
        { "Disco Strings sustain", t[26].sustain, 0.7f },
        { "Accordion Comp cutoff", t[28].cutoff,  2800.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value, c.expected);
    }
    // bits is an int with a default of 16, and these three tones lower it.
    EXPECT_EQ(t[5].bits, 8);
    EXPECT_EQ(t[9].bits, 9);
    EXPECT_EQ(t[1].bits, 12);
    // E.Piano keeps the default romRate of 0, unlike Toy Piano.
    EXPECT_EQ(t[1].romRate, 0.0f);
}

TEST(ToneIndex, MatchesWholeNamesExactly)
{
    struct Case { const char* name; int index; };
    // Only exact matches count, so a change of case, a surrounding space, a prefix or the empty
    // string all give -1.
    const Case cases[] = {
        { "Toy Piano",      0 },
        { "Accordion",      10 },   // the start of "Accordion Comp" matches only itself
        { "Accordion Comp", 28 },
        { "E.Piano",        1 },    // an accompaniment tone outside 16..28
        { "Space",          15 },
        { "Rubber Bass",    16 },
        { "toy piano",      -1 },
        { "Toy Piano ",     -1 },
        { " Toy Piano",     -1 },
        { "Toy",            -1 },
        { "Accordion Com",  -1 },
        { "",               -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("\"") + c.name + "\"");
        EXPECT_EQ(VX::toneIndex(c.name), c.index);
    }
    // The two-argument constructor keeps a trailing NUL, making ten characters, and the lookup
    // treats that NUL as part of the name rather than stopping at it.
    EXPECT_EQ(VX::toneIndex(std::string("Toy Piano\0", 10)), -1);
}
