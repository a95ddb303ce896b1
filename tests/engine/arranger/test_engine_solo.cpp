#include "AudioMeasure.h"
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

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

namespace
{
const VX::Chord kG { 7, 0, 7 };
const VX::Chord kEm { 4, 1, 4 };

// Voices of the solo synth that hold `note` until it is released.
int heldVoices(const VX::ToneSynth& synth, int note)
{
    int n = 0;
    for (const auto& v : synth.voices)
        if (v.active && v.held && v.note == note)
            ++n;
    return n;
}

bool anyVoiceActive(const VX::ToneSynth& synth)
{
    for (const auto& v : synth.voices)
        if (v.active)
            return true;
    return false;
}

VX::EngineSettings reedOrganWithHarmony(int harmony)
{
    VX::EngineSettings s = drySettings();
    s.soloTone = 2; // Reed Organ: full sustain, so a held voice never fades out by itself
    s.harmony = harmony;
    return s;
}
} // namespace

TEST(EngineSolo, HarmonyNoteEndsWhenEveryKeyIsUp)
{
    // A harmony glide lands on a note whose old voice is still releasing; another key's harmony then
    // strikes that note again. It must take the gliding voice, not restart the releasing one.
    auto e = makeEngine(reedOrganWithHarmony(1));
    const auto changeChord = [&e](std::initializer_list<int> from, std::initializer_list<int> to) {
        chordKeysUp(*e, from);
        holdChord(*e, to);
    };
    holdChord(*e, { 43, 47, 50 }); // G
    ASSERT_EQ(e->chord.root, 7);
    soloDown(*e, 76); // harmony 74
    soloDown(*e, 79); // harmony 74 as well
    EXPECT_EQ(e->noteRefs[74], 2);
    changeChord({ 43, 47, 50 }, { 40, 43, 47 }); // Em: 76 takes 71, 79 takes 76, 74 is released
    ASSERT_EQ(e->chord.root, 4);
    changeChord({ 40, 43, 47 }, { 43, 47, 50 }); // G: 71 glides to 74, 79 strikes 74 again
    EXPECT_EQ(heldVoices(e->soloSynth, 74), 1);
    EXPECT_EQ(e->noteRefs[74], 2);
    soloUp(*e, 76);
    changeChord({ 43, 47, 50 }, { 40, 43, 47 }); // Em: 79's 74 glides to 76
    soloUp(*e, 79);
    chordKeysUp(*e, { 40, 43, 47 });
    render(*e, 24000);

    EXPECT_EQ(e->noteRefs[74], 0);
    EXPECT_EQ(heldVoices(e->soloSynth, 74), 0);
    EXPECT_FALSE(anyVoiceActive(e->soloSynth));
    EXPECT_LT(peak(render(*e, 4800).left), 1e-4f);
}

TEST(EngineSolo, RandomPlayingKeepsCountsAndVoicesTogether)
{
    // A model of the counts: every held or sustained key counts once for its own note and once for each
    // harmony note the current chord gives it. A note sounds in exactly one held voice while its count is
    // above 0 and in none at 0. At most four keys at a time, so that no held voice is ever stolen.
    const VX::Chord chords[] = { kC, kAm, kG, kEm, { 2, 0, 2 }, { 5, 0, 5 }, { 7, 2, 7 }, VX::Chord {} };
    std::mt19937 random(20261216u);
    const auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };

    auto e = makeEngine(reedOrganWithHarmony(1));
    e->chord = kC;
    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        e->settings.harmony = 1 + round % 2; // changed only while nothing is held
        for (int event = 0; event < 40; ++event)
        {
            std::vector<int> down;
            for (int n = 0; n < 128; ++n)
                if (e->soloKeys[n] || e->sustainedKeys[n])
                    down.push_back(n);
            const int kind = pick(0, 9);
            if (kind <= 3 && down.size() < 4)
                soloDown(*e, pick(60, 84), float(pick(40, 127)) / 127.0f);
            else if (kind <= 5)
            {
                std::vector<int> held;
                for (int n = 0; n < 128; ++n)
                    if (e->soloKeys[n])
                        held.push_back(n);
                if (!held.empty())
                    soloUp(*e, held[std::size_t(pick(0, int(held.size()) - 1))]);
            }
            else if (kind == 6)
                sustainPedal(*e, !e->pedal);
            else if (kind <= 8)
            {
                e->chord = chords[pick(0, int(std::size(chords)) - 1)];
                e->chordChanged();
            }
            render(*e, pick(1, 600));

            int model[128] = {};
            for (int k = 0; k < 128; ++k)
                if (e->soloKeys[k] || e->sustainedKeys[k])
                {
                    ++model[k];
                    int pair[2];
                    e->harmonyFor(k, pair);
                    for (int h : pair)
                        if (h >= 0)
                            ++model[h];
                }
            for (int n = 0; n < 128; ++n)
            {
                ASSERT_EQ(int(e->noteRefs[n]), model[n]) << "note " << n << ", event " << event;
                ASSERT_EQ(heldVoices(e->soloSynth, n), model[n] > 0 ? 1 : 0) << "note " << n << ", event " << event;
            }
        }

        // Every key and the pedal up: nothing may stay held.
        for (int n = 0; n < 128; ++n)
            soloUp(*e, n);
        sustainPedal(*e, false);
        render(*e, 14400);
        for (int n = 0; n < 128; ++n)
            ASSERT_EQ(e->noteRefs[n], 0) << "note " << n;
        ASSERT_FALSE(anyVoiceActive(e->soloSynth));
    }
}
