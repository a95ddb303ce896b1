#include "AudioMeasure.h"
#include "EngineHarness.h"

#include <gtest/gtest.h>

using namespace VXTest;

namespace
{
std::unique_ptr<VX::Engine> engineWithHarmony(int harmony, VX::Chord chord)
{
    VX::EngineSettings s = drySettings();
    s.harmony = harmony;
    auto e = makeEngine(s);
    e->chord = chord;
    return e;
}

const VX::Chord kC { 0, 0, 0 };
const VX::Chord kAm { 9, 1, 9 };
} // namespace

TEST(EngineSolo, HarmonyNotesBelowTheMelody)
{
    struct Case
    {
        const char* name;
        int harmony;
        VX::Chord chord;
        int melody;
        int first, second;
    };
    const Case cases[] = {
        { "E4 over C, two",       2, kC, 64, 60, 55 },
        { "G4 over C, two",       2, kC, 67, 64, 60 },
        { "D4 over C, two",       2, kC, 62, 60, 55 },
        { "C#4 skips C4",         2, kC, 61, 55, 52 },
        { "E4 over C, one",       1, kC, 64, 60, -1 },
        { "G4 over C, one",       1, kC, 67, 64, -1 },
        { "no harmony setting",   0, kC, 64, -1, -1 },
        { "no chord",             2, VX::Chord {}, 64, -1, -1 },
        { "note 1 scans to 0",    2, kC, 1, -1, -1 },
        { "note 0 has none",      2, kC, 0, -1, -1 },
        { "E4 over A minor",      2, kAm, 64, 60, 57 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto e = engineWithHarmony(c.harmony, c.chord);
        soloDown(*e, c.melody);
        EXPECT_EQ(e->harmonyNotes[c.melody][0], c.first);
        EXPECT_EQ(e->harmonyNotes[c.melody][1], c.second);
        std::vector<int> expected { c.melody };
        for (int h : { c.first, c.second })
            if (h >= 0)
                expected.push_back(h);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(soundingNotes(e->soloSynth), expected);
    }
}

TEST(EngineSolo, SharedHarmonyNoteSoundsUntilItsLastUser)
{
    auto e = engineWithHarmony(2, kC);
    soloDown(*e, 64); // adds 60, 55
    soloDown(*e, 67); // adds 64, 60
    EXPECT_EQ(e->noteRefs[60], 2);
    EXPECT_EQ(e->noteRefs[64], 2) << "melody of one key, harmony of the other";
    soloUp(*e, 64);
    EXPECT_EQ(voicesOn(e->soloSynth, 60), 1);
    EXPECT_EQ(voicesOn(e->soloSynth, 64), 1);
    EXPECT_EQ(voicesOn(e->soloSynth, 55), 0);
    soloUp(*e, 67);
    EXPECT_TRUE(soundingNotes(e->soloSynth).empty());
    for (int n = 0; n < 128; ++n)
        ASSERT_EQ(e->noteRefs[n], 0) << n;
}

TEST(EngineSolo, HarmonyGlidesToTheNewChord)
{
    auto e = engineWithHarmony(2, kC);
    soloDown(*e, 64); // C4 and G3 under E4
    render(*e, 2000);
    e->chord = kAm;
    e->chordChanged();
    EXPECT_EQ(e->harmonyNotes[64][0], 60);
    EXPECT_EQ(e->harmonyNotes[64][1], 57);
    EXPECT_EQ(e->noteRefs[55], 0);
    EXPECT_EQ(e->noteRefs[57], 1);
    // G3 became A3 in the same voice: it slides instead of restarting.
    int gliding = 0;
    for (const auto& v : e->soloSynth.voices)
        if (v.active && v.note == 57)
        {
            ++gliding;
            EXPECT_GT(v.slide, 0.0f);
            EXPECT_GT(v.amp, 0.1f);
        }
    EXPECT_EQ(gliding, 1);
    render(*e, 24000); // many times the 25 ms time constant of the slide
    const float a3 = VX::ToneSynth::notePitch(57, e->soloSynth.tone.octave);
    for (const auto& v : e->soloSynth.voices)
        if (v.active && v.note == 57)
        {
            EXPECT_NEAR(v.freq, a3, 0.05f);
        }
}

TEST(EngineSolo, NoChordReleasesHeldHarmony)
{
    auto e = engineWithHarmony(2, kC);
    soloDown(*e, 64);
    e->chord = VX::Chord {};
    e->chordChanged();
    EXPECT_EQ(soundingNotes(e->soloSynth), (std::vector<int> { 64 }));
    EXPECT_EQ(e->harmonyNotes[64][0], -1);
}

TEST(EngineSolo, KeyOnOutsideTheKeyboardChangesNothing)
{
    auto e = engineWithHarmony(2, kC);
    e->soloKeyOn(128, 0.9f);
    e->soloKeyOn(-1, 0.9f);
    EXPECT_TRUE(soundingNotes(e->soloSynth).empty());
    for (int n = 0; n < 128; ++n)
    {
        ASSERT_EQ(e->noteRefs[n], 0);
        ASSERT_EQ(e->harmonyNotes[n][0], -1);
    }
}

TEST(EngineSolo, SecondKeyOnReleasesTheHarmonyItReplaces)
{
    // A demo note on a key the player holds: the key's old pair must not stay stuck.
    auto e = engineWithHarmony(2, kC);
    e->soloKeyOn(64, 0.8f); // 60, 55
    e->settings.harmony = 1;
    e->soloKeyOn(64, 0.8f); // 60 only
    e->releaseSoloKey(64);
    e->releaseSoloKey(64);
    EXPECT_TRUE(soundingNotes(e->soloSynth).empty());
    EXPECT_EQ(e->noteRefs[55], 0);
    EXPECT_EQ(e->noteRefs[60], 0);
}

TEST(EngineSolo, PedalKeepsTheNoteUntilReleased)
{
    auto e = engineWithHarmony(1, kC);
    e->pedal = true;
    soloDown(*e, 67);
    soloUp(*e, 67);
    EXPECT_TRUE(e->sustainedKeys[67]);
    EXPECT_EQ(soundingNotes(e->soloSynth), (std::vector<int> { 64, 67 }));
    // Harmony of a sustained key follows the chord too.
    e->chord = kAm;
    e->chordChanged();
    EXPECT_EQ(e->harmonyNotes[67][0], 64);
    const Stereo out = render(*e, 4800);
    EXPECT_GT(peak(out.left), 0.01f);
}
