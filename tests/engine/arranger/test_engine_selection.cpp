/*
 * Checks how the engine picks its drum kit, its bass, chord and solo tones and its chord voicing
 * from the selected rhythm and patterns and from edits in VX::Overrides. It also checks that
 * setSettings and prepare apply these choices again. Each test builds an engine with makeEngine
 * from drySettings, optionally with overrides, and compares the chosen kit ROM pointer, tone names
 * or voicing.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

using namespace VXTest;

TEST(EngineSelection, KitFromTheRhythmOrItsEdit)
{
    struct Case
    {
        const char* name;
        int rhythm;
        int editedKit; // -2 = no edit
        int kit;
    };
    // The last case expects a kit index past the kit table to be ignored, so rhythm 3 keeps its
    // own kit 5, the same as an edit with kit -1.
    const Case cases[] = {
        { "rhythm's own kit",      3, -2, 5 },
        { "edit with kit -1",      3, -1, 5 },
        { "edited kit",            3, 2, 2 },
        { "kit beyond the table",  3, 40, 5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VX::Overrides o;
        // Only cases with an edit create the rhythm entry, so the "no edit" case leaves the
        // overrides empty.
        if (c.editedKit > -2)
            o.rhythms[c.rhythm].kit = c.editedKit;
        VX::EngineSettings s = drySettings();
        s.rhythm = c.rhythm;
        auto e = makeEngine(s, 48000.0, 512, &o);
        // Compares addresses, so the drum player must point into the engine's own kitRoms table,
        // not at a copy.
        EXPECT_EQ(e->drums.rom, &e->kitRoms[std::size_t(c.kit)]);
    }
}

TEST(EngineSelection, TonesFromPatternsAndEdits)
{
    VX::Overrides o;
    // Each edit copies a factory tone and changes only its name, so the name alone shows whether
    // the edit was loaded.
    VX::ToneDef soloEdit = VX::factoryTones()[3];
    soloEdit.name = "My Lead";
    o.soloTones[15] = soloEdit;
    VX::ToneDef bassEdit = VX::factoryTones()[0];
    bassEdit.name = "My Bass";
    o.bassTones[105] = bassEdit;

    VX::EngineSettings s = drySettings();
    s.rhythm = 5;
    s.bassPattern = 9;  // outside the bank: the rhythm's own line, tone key 105
    s.chordPattern = 3; // "Strum" bank pattern
    s.soloTone = 20;    // plays tone 15, looks for edits under 15
    auto e = makeEngine(s, 48000.0, 512, &o);
    EXPECT_EQ(e->bassSynth.tone.name, "My Bass");
    EXPECT_EQ(e->chordSynth.tone.name, "Strum Guitar");
    EXPECT_EQ(e->soloSynth.tone.name, "My Lead");
    EXPECT_EQ(e->chordVoicing(), VX::Full);
}

TEST(EngineSelection, PreparingAgainReloadsAnEditedSoloTone)
{
    VX::EngineSettings s = drySettings();
    auto e = makeEngine(s);
    EXPECT_EQ(e->soloSynth.tone.name, VX::factoryTones()[0].name);
    VX::Overrides o;
    o.soloTones[0] = VX::factoryTones()[5];
    o.soloTones[0].name = "Edited";
    // Both pointers are set to the edits before prepare, which the test expects to reload the solo
    // tone from them.
    e->overrides = e->appliedOverrides = &o;
    e->prepare(44100.0, 256);
    EXPECT_EQ(e->soloSynth.tone.name, "Edited");
}

TEST(EngineSelection, VoicingEditUnderTheLineKey)
{
    VX::Overrides o;
    o.chordLines[3 * 2].voicing = -1;   // chord bank pattern 3 at 16 steps: pattern's own voicing
    o.chordLines[101 * 2].voicing = 3;  // rhythm 1's own chords: POWER
    VX::EngineSettings s = drySettings();
    s.rhythm = 1;
    s.chordPattern = 3;
    auto e = makeEngine(s, 48000.0, 512, &o);
    EXPECT_EQ(e->chordVoicing(), VX::Full);
    s.chordPattern = 0;
    // Pattern 0 is expected to fall back to rhythm 1's own chord line, whose edit under key 101 *
    // 2 selects Power.
    e->setSettings(s);
    EXPECT_EQ(e->chordVoicing(), VX::Power);
}

TEST(EngineSelection, ChordModeSwitchClearsKeysAndOffClearsTheChord)
{
    VX::EngineSettings s = drySettings();
    auto e = makeEngine(s);
    holdChord(*e, { 48, 52, 55 });
    e->start();
    render(*e, 1000);
    // Something must be sounding before the switch, or the later emptiness checks would prove
    // nothing.
    ASSERT_FALSE(soundingNotes(e->chordSynth).empty() && soundingNotes(e->bassSynth).empty());
    s.chordMode = VX::Easy;
    e->setSettings(s);
    EXPECT_FALSE(e->chordKeys[48]);
    EXPECT_EQ(e->chord.root, 0);
    s.chordMode = VX::Off;
    e->setSettings(s);
    EXPECT_EQ(e->chord.root, -1);
    EXPECT_TRUE(soundingNotes(e->bassSynth).empty());
    EXPECT_TRUE(soundingNotes(e->chordSynth).empty());
}

TEST(EngineSelection, StoppedRhythmChangeLoadsAtOnce)
{
    VX::EngineSettings s = drySettings();
    auto e = makeEngine(s);
    s.rhythm = 3;
    // The engine is stopped, so the new rhythm, its kit and its chord tone are expected at once
    // rather than at a bar line.
    e->setSettings(s);
    EXPECT_EQ(e->currentRhythm, 3);
    EXPECT_EQ(e->drums.rom, &e->kitRoms[5]);
    EXPECT_EQ(e->chordSynth.tone.name, "Organ Comp");
}
