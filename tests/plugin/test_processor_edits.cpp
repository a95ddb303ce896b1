// The user's edits: keys, the operations the edit panels call with their factory fallbacks, the
// publication with its delayed release, and edits reaching the sound through preparation.
#include "ProcessorHarness.h"

#include <AudioMeasure.h>

#include <content/Patterns.h>
#include <content/Rhythms.h>
#include <sound/Kits.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using VXTest::ProcessorHarness;
using M = ProcessorHarness;

namespace
{
class ProcessorEdits : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    VexolinProcessor p;

    void set(const char* id, float value)
    {
        // The value is converted into the parameter's normalised range, the same way the harness
        // does it.
        auto* param = p.parameters.getParameter(id);
        param->setValueNotifyingHost(param->convertTo0to1(value));
    }
};

// A note on the solo part, measured after its attack: its pitch in Hz.
double soloPitch(ProcessorHarness& h, int note)
{
    std::vector<float> left;
    h.run(h.ms(400), { { 0, M::on(note) } }, &left);
    // Measures 200 ms starting 150 ms in, past the attack, and searches for a pitch between 60 and
    // 3000 Hz. At 48 kHz this covers samples 7200 to 16800 of the 19200 rendered.
    return VXTest::pitchHz(left.data() + h.ms(150), std::size_t(h.ms(200)), h.rate, 60.0, 3000.0);
}

// One octave up, so the edited sound should measure 12 semitones above the factory tone.
VX::ToneDef soloToneAnOctaveUp(int number)
{
    VX::ToneDef t = VX::factoryTones()[std::size_t(number)];
    t.octave += 1;
    return t;
}
} // namespace

TEST_F(ProcessorEdits, SelectionsAndKeysFollowRhythmAndPattern)
{
    // Pins the step counts the key rule depends on: rhythm 5 has 16 steps per bar and rhythm 14
    // has 12.
    ASSERT_EQ(VX::factoryRhythms()[5].stepsPerBar, 16);
    ASSERT_EQ(VX::factoryRhythms()[14].stepsPerBar, 12);
    struct Case
    {
        int rhythm, bassPattern, chordPattern, soloTone;
        int bassSelection, bassLineKey, chordSelection, chordLineKey, soloSelection;
    };
    // Pattern 0 selects the rhythm's own part, as selection 100 + rhythm (rhythm 5 gives 105). A
    // line key is twice the selection, plus one on a 12-step rhythm: 105 gives 210, 114 gives 229,
    // and bank pattern 3 gives 6 or 7. The solo selection is simply the solo tone.
    const Case cases[] = {
        { 5,  0, 0, 0,   105, 210, 105, 210, 0  },
        { 14, 0, 0, 15,  114, 229, 114, 229, 15 },
        { 5,  3, 7, 4,   3,   6,   7,   14,  4  },
        { 14, 3, 1, 9,   3,   7,   1,   3,   9  },
        { 0,  7, 0, 1,   7,   14,  100, 200, 1  },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("rhythm " + std::to_string(c.rhythm) + " bass " + std::to_string(c.bassPattern));
        set("rhythm", float(c.rhythm));
        set("bassPattern", float(c.bassPattern));
        set("chordPattern", float(c.chordPattern));
        set("soloTone", float(c.soloTone));
        EXPECT_EQ(p.selection(VX::Bass), c.bassSelection);
        EXPECT_EQ(p.lineKey(VX::Bass), c.bassLineKey);
        EXPECT_EQ(p.selection(VX::Chords), c.chordSelection);
        EXPECT_EQ(p.lineKey(VX::Chords), c.chordLineKey);
        EXPECT_EQ(p.selection(VX::Solo), c.soloSelection);
        EXPECT_EQ(p.stepsPerBar(), VX::factoryRhythms()[std::size_t(c.rhythm)].stepsPerBar);
    }
}

TEST_F(ProcessorEdits, EditsLandUnderTheKeysOfTheCurrentSelection)
{
    set("rhythm", 5.0f);
    set("bassPattern", 0.0f);
    p.setPartLine(VX::Bass, 1, "R...R...R...R...");
    // Rhythm 5 with bass pattern 0 is selection 105, which gives line key 210.
    ASSERT_EQ(p.edits.bassLines.count(210), 1u);
    EXPECT_EQ(p.edits.bassLines.at(210).lines[1], "R...R...R...R...");
    EXPECT_TRUE(p.lineEdited(VX::Bass, 1));
    EXPECT_FALSE(p.lineEdited(VX::Bass, 0));

    // The tone key is the selection itself, without the 12-step bit.
    VX::ToneDef t = p.tone(VX::Bass);
    t.cutoff = 321.0f;
    // The tone is stored under 105 and not under key 210. tone() then reads the edit back.
    p.edits.bassTones[p.selection(VX::Bass)] = t;
    EXPECT_EQ(p.edits.bassTones.count(105), 1u);
    EXPECT_EQ(p.tone(VX::Bass).cutoff, 321.0f);

    // The same selection on a 12-step rhythm keeps its lines apart.
    set("rhythm", 14.0f);
    // Rhythm 14 turns the selection into 114 with line key 229, where nothing has been edited.
    EXPECT_FALSE(p.lineEdited(VX::Bass, 1));
    set("bassPattern", 3.0f);
    EXPECT_EQ(p.selection(VX::Bass), 3);
}

TEST_F(ProcessorEdits, PartsOutsideBassAndChordsAreClamped)
{
    set("rhythm", 0.0f);
    set("chordPattern", 0.0f);
    set("soloTone", 1.0f);
    // Unclamped, a solo-part line would land under key 2, the 16-step key of chord bank pattern 1.
    p.setPartLine(VX::Solo, 0, "X...............");
    p.setPartLine(9, 1, "x...............");
    p.setPartLine(-4, 2, "R...............");
    // Line operations clamp a part above Chords to Chords and a part below Bass to Bass. The Solo
    // and 9 lines therefore both land under chord key 200.
    EXPECT_EQ(p.edits.chordLines.count(2), 0u);
    ASSERT_EQ(p.edits.chordLines.size(), 1u);
    EXPECT_EQ(p.edits.chordLines.count(200), 1u);
    EXPECT_TRUE(p.lineEdited(7, 1));
    EXPECT_EQ(p.edits.bassLines.count(200), 1u);
    EXPECT_TRUE(p.lineEdited(-1, 2));
    EXPECT_EQ(&p.factoryPattern(5), &p.factoryPattern(VX::Chords));
    // selection and tone clamp 9 to Solo instead, so the part number resolves differently here
    // than for lines.
    EXPECT_EQ(p.selection(9), p.selection(VX::Solo));
    EXPECT_EQ(p.tone(9).name, VX::factoryTones()[1].name);
}

TEST_F(ProcessorEdits, DrumSectionsFallBackToTheFactoryAndClampTheirIndex)
{
    // A rhythm without a FILL B of its own shows FILL A there.
    int withoutFillB = -1;
    // Keeps the last rhythm whose FILL B has no bars. If there is none, the test falls back to
    // rhythm 0 and its own FILL B.
    for (int r = 0; r < int(VX::factoryRhythms().size()); ++r)
        if (VX::factoryRhythms()[std::size_t(r)].sections[VX::kFillB].bars < 1)
            withoutFillB = r;
    const int rhythm = withoutFillB >= 0 ? withoutFillB : 0;
    set("rhythm", float(rhythm));
    const VX::Rhythm& factory = VX::factoryRhythms()[std::size_t(rhythm)];
    if (withoutFillB >= 0)
        EXPECT_EQ(p.drumSection(5).lines, factory.sections[VX::kFillA].lines);
    else
        EXPECT_EQ(p.drumSection(5).lines, factory.sections[VX::kFillB].lines);
    EXPECT_EQ(p.drumSection(2).lines, factory.sections[2].lines);

    VX::DrumSection edited;
    edited.bars = 2;
    // Two bars need a line twice the rhythm's steps per bar.
    edited.lines[3] = std::string(size_t(2 * p.stepsPerBar()), 'x');
    p.setDrumSection(5, edited);
    EXPECT_TRUE(p.drumEdited(5));
    // Section indexes above 5 clamp to 5: 12 reads as edited and 9 returns the edited lines.
    EXPECT_TRUE(p.drumEdited(12));
    EXPECT_FALSE(p.drumEdited(4));
    EXPECT_EQ(p.drumSection(5).bars, 2);
    EXPECT_EQ(p.drumSection(5).lines, edited.lines);
    EXPECT_EQ(p.drumSection(9).lines, edited.lines);
    // Editing a drum section also publishes the edits, so the snapshot already holds the flag.
    ASSERT_NE(p.publishedEdits(), nullptr);
    EXPECT_TRUE(p.publishedEdits()->rhythms.at(rhythm).edited[5]);

    // Tunings clamp their drum index: -3 reads drum 0 and 40 reads drum 15. Without an edit they
    // read 0.
    EXPECT_EQ(p.drumTune(-3), 0.0f);
    p.edits.rhythms[rhythm].tune[0] = 2.5f;
    p.edits.rhythms[rhythm].tune[15] = -1.0f;
    EXPECT_EQ(p.drumTune(-3), 2.5f);
    EXPECT_EQ(p.drumTune(40), -1.0f);
}

TEST_F(ProcessorEdits, KitTuningsVoicingAndTonesFallBackToFactoryContent)
{
    set("rhythm", 3.0f);
    const int factoryKit = VX::factoryRhythms()[3].kit;
    EXPECT_EQ(p.kit(), factoryKit);
    p.edits.rhythms[3].kit = -1;
    // Kit -1 means no edit, so the factory kit still shows.
    EXPECT_EQ(p.kit(), factoryKit);
    const int other = (factoryKit + 1) % int(VX::factoryKits().size());
    p.edits.rhythms[3].kit = other;
    EXPECT_EQ(p.kit(), other);

    struct TuneCase
    {
        float tune;
        bool edited;
    };
    // Whether tuning counts as edited depends on a threshold between 0.00005 and 0.0002 in size.
    // Both signs count.
    for (const TuneCase c : { TuneCase { 0.00005f, false }, TuneCase { 0.0002f, true }, TuneCase { -0.0002f, true } })
    {
        SCOPED_TRACE(c.tune);
        p.edits.rhythms[3].tune.fill(0.0f);
        p.edits.rhythms[3].tune[7] = c.tune;
        EXPECT_EQ(p.tuneEdited(), c.edited);
    }

    set("chordPattern", 3.0f);
    // Voicing -1 falls back to the factory: to the chord bank's voicing for pattern 3, and to the
    // rhythm's own chord voicing for pattern 0.
    p.edits.chordLines[p.lineKey(VX::Chords)].voicing = -1;
    EXPECT_EQ(p.voicing(), int(VX::chordBank()[3].voicing));
    p.edits.chordLines[p.lineKey(VX::Chords)].voicing = VX::Power;
    EXPECT_EQ(p.voicing(), int(VX::Power));
    set("chordPattern", 0.0f);
    EXPECT_EQ(p.voicing(), int(VX::factoryRhythms()[3].chords.voicing));

    set("soloTone", 6.0f);
    EXPECT_EQ(p.tone(VX::Solo).name, VX::factoryTones()[6].name);
    VX::ToneDef solo = VX::factoryTones()[2];
    solo.name = "Mine";
    p.edits.soloTones[6] = solo;
    EXPECT_EQ(p.tone(VX::Solo).name, "Mine");

    const int chordTone = VX::toneIndex(VX::factoryRhythms()[3].chords.tone);
    // A negative toneIndex falls back to factory tone 0.
    EXPECT_EQ(p.tone(VX::Chords).name, VX::factoryTones()[std::size_t(chordTone >= 0 ? chordTone : 0)].name);
    EXPECT_EQ(&p.factoryPattern(VX::Bass), &VX::factoryRhythms()[3].bass);
    set("bassPattern", 2.0f);
    // Pattern 0 points at the rhythm's own bass, and pattern 2 points at bass bank entry 2.
    EXPECT_EQ(&p.factoryPattern(VX::Bass), &VX::bassBank()[2]);
}

TEST_F(ProcessorEdits, ReplacedSnapshotsLiveAtLeastOneSecondAndAreReleasedByALaterPublication)
{
    // Audio runs: a block after each publication takes it.
    p.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    // A block follows each publication, so every snapshot here is one the audio has taken.
    const auto publishAndPlay = [&](double nowMs) {
        p.publishEditsAt(nowMs);
        p.processBlock(buffer, midi);
    };

    publishAndPlay(-500.0);
    std::weak_ptr<const VX::Overrides> first = p.publishedEdits();
    p.edits.soloTones[1].name = "a";
    publishAndPlay(0.0);
    std::weak_ptr<const VX::Overrides> second = p.publishedEdits();
    p.edits.soloTones[1].name = "b";
    publishAndPlay(200.0);
    std::weak_ptr<const VX::Overrides> third = p.publishedEdits();
    EXPECT_FALSE(first.expired());
    EXPECT_FALSE(second.expired());

    // Each snapshot's age counts from when it was replaced. The first was replaced at 0 ms and is
    // now 1100 ms old, so it is released. The second was replaced at 200 ms, is only 900 ms old,
    // and stays.
    publishAndPlay(1100.0);
    EXPECT_TRUE(first.expired()) << "replaced at 0 ms, 1100 ms old";
    EXPECT_FALSE(second.expired()) << "replaced at 200 ms, 900 ms old";
    EXPECT_FALSE(third.expired());
    EXPECT_EQ(p.publishedEdits()->soloTones.at(1).name, "b");

    // A snapshot is a copy: later changes of the working edits do not reach it.
    p.edits.soloTones[1].name = "c";
    EXPECT_EQ(p.publishedEdits()->soloTones.at(1).name, "b");
}

TEST_F(ProcessorEdits, ASnapshotNoBlockTookIsReleasedAsSoonAsItIsReplaced)
{
    p.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;

    p.publishEditsAt(0.0);
    const std::weak_ptr<const VX::Overrides> taken = p.publishedEdits();
    p.processBlock(buffer, midi);
    p.publishEditsAt(10.0);
    const std::weak_ptr<const VX::Overrides> skipped = p.publishedEdits();
    // The 10 ms snapshot was never read by a block, so this publication releases it at once.
    p.publishEditsAt(20.0);
    EXPECT_TRUE(skipped.expired()) << "no block ever read it";
    EXPECT_FALSE(taken.expired()) << "a block read it 20 ms ago";

    p.processBlock(buffer, midi);
    // The next block adopts the newest snapshot.
    EXPECT_EQ(p.engineState().appliedOverrides, p.publishedEdits().get());
}

TEST(ProcessorEditsSound, TheAudioBlockPlaysTheNewestSnapshot)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    ProcessorHarness h;
    h.run(512);
    // Before any publication, the engine holds no overrides.
    EXPECT_EQ(h.engine().appliedOverrides, nullptr);
    h.processor->edits.soloTones[0] = soloToneAnOctaveUp(0);
    h.processor->publishEdits();
    h.run(512);
    EXPECT_EQ(h.engine().appliedOverrides, h.processor->publishedEdits().get());
    // The edit reaches the running solo synth within the next blocks, without a new preparation.
    EXPECT_EQ(h.engine().soloSynth.tone.octave, VX::factoryTones()[0].octave + 1);
}

TEST(ProcessorEditsSound, AnEditedSoloToneIsHeardAfterTheFirstPreparation)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    ProcessorHarness factory;
    const double factoryHz = soloPitch(factory, 69);

    ProcessorHarness edited;
    // Swaps in a new processor that has never been prepared. Its edits are published before its
    // first preparation, which must apply them.
    edited.processor = std::make_unique<VexolinProcessor>();
    edited.processor->edits.soloTones[0] = soloToneAnOctaveUp(0);
    edited.processor->publishEdits();
    edited.prepare(48000.0, 512);
    const double editedHz = soloPitch(edited, 69);

    ASSERT_GT(factoryHz, 0.0);
    EXPECT_NEAR(VXTest::semitones(editedHz, factoryHz), 12.0, 0.5) << factoryHz << " Hz vs " << editedHz << " Hz";
}

TEST(ProcessorEditsSound, EditsPublishedWhileAudioWasStoppedAreAppliedByThePreparation)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    ProcessorHarness h;
    const double factoryHz = soloPitch(h, 69);
    h.run(h.ms(500));

    // Audio stops. Several publications follow, far enough apart that every snapshot the engine
    // ever held is released before audio starts again.
    VexolinProcessor& p = *h.processor;
    const int rhythm = 0;
    // Adding 2 modulo the kit count gives a kit other than the factory one whenever there are more
    // than two kits.
    const int kit = (VX::factoryRhythms()[rhythm].kit + 2) % int(VX::factoryKits().size());
    p.edits.rhythms[rhythm].kit = kit;
    // The publications are 2000 ms apart, more than the one-second lifetime, so every earlier
    // snapshot is gone before preparation.
    p.publishEditsAt(10000.0);
    p.edits.soloTones[0] = soloToneAnOctaveUp(0);
    p.publishEditsAt(12000.0);
    VX::ToneDef bass = p.tone(VX::Bass);
    bass.bits = 4;
    // Bass tone key 100 + rhythm is the rhythm's own bass selection, as in the key tests.
    p.edits.bassTones[100 + rhythm] = bass;
    p.publishEditsAt(14000.0);

    h.prepare(48000.0, 512);
    EXPECT_EQ(h.engine().appliedOverrides, p.publishedEdits().get());
    // Preparation points the drums at the edited kit's sample data.
    EXPECT_EQ(h.engine().drums.rom, &h.engine().kitRoms[std::size_t(kit)]);
    EXPECT_EQ(h.engine().bassSynth.tone.bits, 4);
    const double editedHz = soloPitch(h, 69);
    EXPECT_NEAR(VXTest::semitones(editedHz, factoryHz), 12.0, 0.5) << factoryHz << " Hz vs " << editedHz << " Hz";
}
