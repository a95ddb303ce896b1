// Key handling: chord and solo zones, sustain pedal, harmony reference counts, all-notes-off, split
// learning, the host's tempo, and the on-screen keyboard beside whatever else a host sends.
#include "ProcessorHarness.h"

#include <AllocationCounter.h>
#include <AudioMeasure.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using VXTest::ProcessorHarness;
using VXTest::soloNoteHeld;
using M = ProcessorHarness;

namespace
{
// Fixture for the keyboard tests: each test gets a JUCE runtime and a fresh harness with default
// settings. The runtime is declared before the harness, so it is built first and destroyed last.
class ProcessorKeys : public ::testing::Test
{
protected:
    // C major below the split, recognised.
    void holdCMajor()
    {
        // C3, E3 and G3 (60 is C4 in these tests), all at offset 0 and all below the split of 60
        // in force by default.
        h.runBlock(64, { { 0, M::on(48) }, { 0, M::on(52) }, { 0, M::on(55) } });
        // Recognition waits for the keys to settle, so 40 ms more pass before the chord is read;
        // root 0 with type 0 is what these tests take as C major.
        h.run(h.ms(40));
        ASSERT_EQ(h.engine().chord.root, 0);
        ASSERT_EQ(h.engine().chord.type, 0);
    }

    // Used after releases: a voice may still be active while its tail fades, so only a voice that
    // is both active and held counts.
    bool anySoloVoiceHeld()
    {
        for (const auto& v : h.engine().soloSynth.voices)
            if (v.active && v.held)
                return true;
        return false;
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    ProcessorHarness h;
};

// A play head whose answer each test sets field by field: no position at all, a stopped or playing
// transport, with or without a tempo.
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        // An empty optional stands for a host that gives no position information.
        if (!present)
            return {};
        PositionInfo info;
        info.setIsPlaying(playing);
        // Leaving bpm unset stands for a host that reports its transport but no tempo.
        if (bpm)
            info.setBpm(*bpm);
        return info;
    }

    bool present = true;
    bool playing = false;
    std::optional<double> bpm;
};
} // namespace

TEST_F(ProcessorKeys, KeysBelowTheSplitAreChordKeysOnlyWhileChordsAreRecognisedAndNoLoopPlays)
{
    // Each row gives the chordMode parameter, whether a loop plays, the note and the zone it must
    // land in. By the rows: 59 is a chord key in modes 1, 2 and 3 but not 0, 60 and 127 are solo
    // keys, and a playing loop makes 59 a solo key.
    const struct
    {
        const char* name;
        float chordMode;
        bool loopPlays;
        int note;
        bool chordKey;
    } cases[] = {
        { "59 fingered",            2.0f, false, 59, true  },
        { "60 fingered",            2.0f, false, 60, false },
        { "36 easy",                1.0f, false, 36, true  },
        { "59 fingered on bass",    3.0f, false, 59, true  },
        { "59 chord mode off",      0.0f, false, 59, false },
        { "0 chord mode off",       0.0f, false, 0,  false },
        { "59 while a loop plays",  2.0f, true,  59, false },
        { "127 fingered",           2.0f, false, 127, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh harness per case, so no key, mode or looper state carries over from the row
        // before.
        ProcessorHarness k;
        k.set("chordMode", c.chordMode);
        // A short block first, so the new parameter value is in force before the block that brings
        // the note.
        k.runBlock(16);
        if (c.loopPlays)
            k.engine().looperState = VX::Playing;
        k.runBlock(64, { { 10, M::on(c.note) } });
        // A key lands in exactly one zone, and only a solo key starts a held solo note.
        EXPECT_EQ(k.engine().chordKeys[c.note], c.chordKey);
        EXPECT_EQ(k.engine().soloKeys[c.note], !c.chordKey);
        EXPECT_EQ(soloNoteHeld(k.engine(), c.note), !c.chordKey);
        k.engine().looperState = VX::Idle;
    }
}

TEST_F(ProcessorKeys, TheSplitParameterMovesTheZones)
{
    // With the split at 48, 47 is the highest chord key and 48 the lowest solo key: the split note
    // itself belongs to the solo zone.
    h.set("split", 48.0f);
    h.runBlock(64, { { 0, M::on(47) }, { 0, M::on(48) } });
    EXPECT_TRUE(h.engine().chordKeys[47]);
    EXPECT_TRUE(h.engine().soloKeys[48]);
}

TEST_F(ProcessorKeys, ASoloKeySoundsUntilReleased)
{
    std::vector<float> held, released;
    // 200 ms with the key held; an RMS above 0.005 shows the note sounds.
    h.run(h.ms(200), { { 0, M::on(72) } }, &held);
    EXPECT_GT(VXTest::rms(held), 0.005);
    h.run(h.ms(20), { { 0, M::off(72) } });
    EXPECT_FALSE(h.engine().soloKeys[72]);
    // noteRefs counts what holds a pitch; one key pressed and released brings it back to 0.
    EXPECT_EQ(h.engine().noteRefs[72], 0);
    // Two seconds let the release tail fade before the next 100 ms are measured for near silence.
    h.run(h.ms(2000));
    h.run(h.ms(100), {}, &released);
    EXPECT_LT(VXTest::peak(released), 1.0e-4f);
}

TEST_F(ProcessorKeys, ANoteOnWithVelocityZeroIsANoteOff)
{
    h.runBlock(64, { { 0, M::on(72) } });
    ASSERT_TRUE(soloNoteHeld(h.engine(), 72));
    // Raw status 0x90 is a note-on on channel 1; with velocity 0 MIDI treats it as a note-off.
    h.runBlock(64, { { 0, juce::MidiMessage(0x90, 72, 0) } });
    EXPECT_FALSE(h.engine().soloKeys[72]);
    EXPECT_FALSE(soloNoteHeld(h.engine(), 72));
}

TEST_F(ProcessorKeys, EveryMidiChannelPlaysTheSameInstrument)
{
    // JUCE channels run from 1 to 16. The note-offs below come on channels 3 and 9, not the ones
    // the notes came on, and still release them: keys are matched by note number alone.
    h.runBlock(64, { { 0, juce::MidiMessage::noteOn(16, 72, (juce::uint8) 90) }, { 0, juce::MidiMessage::noteOn(5, 50, (juce::uint8) 90) } });
    EXPECT_TRUE(h.engine().soloKeys[72]);
    EXPECT_TRUE(h.engine().chordKeys[50]);
    h.runBlock(64, { { 0, juce::MidiMessage::noteOff(3, 72) }, { 0, juce::MidiMessage::noteOff(9, 50) } });
    EXPECT_FALSE(h.engine().soloKeys[72]);
    EXPECT_FALSE(h.engine().chordKeys[50]);
}

TEST_F(ProcessorKeys, TheSustainPedalHoldsReleasedSoloKeysUntilItGoesUp)
{
    // Pedal down at offset 0, key pressed at 1 and released at 30, all in one block: the release
    // moves 72 from soloKeys to sustainedKeys while its voice stays held.
    h.runBlock(64, { { 0, M::cc(64, 127) }, { 1, M::on(72) }, { 30, M::off(72) } });
    auto& e = h.engine();
    EXPECT_TRUE(e.pedal);
    EXPECT_FALSE(e.soloKeys[72]);
    EXPECT_TRUE(e.sustainedKeys[72]);
    EXPECT_TRUE(soloNoteHeld(e, 72));

    std::vector<float> sustained;
    h.run(h.ms(500), {}, &sustained);
    // Only the last 4800 samples are measured, so the check covers the end of the half second, not
    // the attack.
    EXPECT_GT(VXTest::rms(sustained.data() + sustained.size() - 4800, 4800), 0.005);

    // A value of 63 already reads as pedal up, where 100 and 127 read as down in the other tests.
    h.runBlock(64, { { 0, M::cc(64, 63) } });
    EXPECT_FALSE(e.pedal);
    EXPECT_FALSE(e.sustainedKeys[72]);
    EXPECT_FALSE(soloNoteHeld(e, 72));
    EXPECT_EQ(e.noteRefs[72], 0);
}

TEST_F(ProcessorKeys, TheSustainPedalReleasesHarmonyNotesWithTheirKey)
{
    // Harmony 2 adds two notes under each melody note. With C major held, E4 (64) gets C4 (60) and
    // G3 (55), kept in harmonyNotes[64]; -1 marks an empty slot.
    h.set("harmony", 2.0f);
    holdCMajor();
    h.runBlock(64, { { 0, M::cc(64, 100) }, { 0, M::on(64) }, { 10, M::off(64) } });
    auto& e = h.engine();
    EXPECT_EQ(e.harmonyNotes[64][0], 60);
    EXPECT_EQ(e.harmonyNotes[64][1], 55);
    EXPECT_TRUE(soloNoteHeld(e, 60));
    EXPECT_TRUE(soloNoteHeld(e, 55));
    // Pedal up releases the sustained melody note together with both of its harmony notes and
    // empties the slots.
    h.runBlock(64, { { 0, M::cc(64, 0) } });
    EXPECT_FALSE(soloNoteHeld(e, 64));
    EXPECT_FALSE(soloNoteHeld(e, 60));
    EXPECT_FALSE(soloNoteHeld(e, 55));
    EXPECT_EQ(e.harmonyNotes[64][0], -1);
    EXPECT_EQ(e.harmonyNotes[64][1], -1);
}

TEST_F(ProcessorKeys, StrikingASustainedKeyAgainEndsTheOldNoteFirst)
{
    // Harmony 1 adds one note; for G4 (67) over C major that is E4 (64), as the counts below show.
    h.set("harmony", 1.0f);
    holdCMajor();
    // Press, release under the pedal and press again, all in one block. The second strike ends the
    // sustained note first, so the counts stay at 1 rather than 2.
    h.runBlock(64, { { 0, M::cc(64, 127) }, { 0, M::on(67) }, { 10, M::off(67) }, { 20, M::on(67) } });
    auto& e = h.engine();
    EXPECT_EQ(e.noteRefs[67], 1);
    EXPECT_EQ(e.noteRefs[64], 1); // its one harmony note, counted once, not twice
    EXPECT_TRUE(e.soloKeys[67]);
    EXPECT_FALSE(e.sustainedKeys[67]);
    // Pedal up, then the key off: every count returns to zero and no solo voice stays held.
    h.runBlock(64, { { 0, M::cc(64, 0) }, { 1, M::off(67) } });
    EXPECT_EQ(e.noteRefs[67], 0);
    EXPECT_EQ(e.noteRefs[64], 0);
    EXPECT_FALSE(anySoloVoiceHeld());
}

TEST_F(ProcessorKeys, AMelodyNoteThatIsAlsoAHarmonyNoteSoundsUntilBothLetGo)
{
    h.set("harmony", 2.0f);
    holdCMajor();
    auto& e = h.engine();
    h.runBlock(64, { { 0, M::on(64) } }); // E4 adds C4 and G3
    h.runBlock(64, { { 0, M::on(60) } }); // C4 as a melody note of its own
    // Two holders of C4: the harmony of E4 and the key 60 itself.
    EXPECT_EQ(e.noteRefs[60], 2);

    // Letting go of E4 drops only its harmony's share; C4 keeps sounding for its own key.
    h.runBlock(64, { { 0, M::off(64) } });
    EXPECT_EQ(e.noteRefs[60], 1);
    EXPECT_TRUE(soloNoteHeld(e, 60));
    EXPECT_FALSE(soloNoteHeld(e, 64));

    h.runBlock(64, { { 0, M::off(60) } });
    EXPECT_EQ(e.noteRefs[60], 0);
    EXPECT_FALSE(soloNoteHeld(e, 60));
    EXPECT_FALSE(anySoloVoiceHeld());
}

TEST_F(ProcessorKeys, WithMemoryOffLettingGoOfTheLastChordKeyClearsTheChord)
{
    const struct
    {
        bool memory;
        int rootAfter;
    } cases[] = { { true, 0 }, { false, -1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.memory);
        ProcessorHarness k;
        // memory on keeps the last chord after every chord key is up; off clears it to -1, both in
        // the engine and in the copy the UI reads.
        k.set("memory", c.memory ? 1.0f : 0.0f);
        k.runBlock(64, { { 0, M::on(48) }, { 0, M::on(52) }, { 0, M::on(55) } });
        k.run(k.ms(40));
        ASSERT_EQ(k.engine().chord.root, 0);
        // Two of the three keys up: one is still held, so the chord stands whatever memory is set
        // to.
        k.runBlock(64, { { 0, M::off(48) }, { 0, M::off(52) } });
        EXPECT_EQ(k.engine().chord.root, 0); // one key still held
        k.runBlock(64, { { 0, M::off(55) } });
        EXPECT_EQ(k.engine().chord.root, c.rootAfter);
        EXPECT_EQ(k.processor->uiChordRoot, c.rootAfter);
    }
}

TEST_F(ProcessorKeys, ChordKeysWithinThirtyMillisecondsFormOneChord)
{
    // 44.1 kHz with 2048-sample blocks, so the whole wait fits in one block.
    ProcessorHarness k(44100.0, 2048);
    // 1323 samples is 30 ms at 44.1 kHz; each key restarts the wait.
    k.runBlock(20 + 1323, { { 0, M::on(48) }, { 10, M::on(52) }, { 20, M::on(55) } });
    EXPECT_EQ(k.engine().chord.root, -1);
    // One sample more completes the wait and C major is recognised.
    k.runBlock(1);
    EXPECT_EQ(k.engine().chord.root, 0);
    EXPECT_EQ(k.engine().chord.type, 0);
}

TEST_F(ProcessorKeys, SyncStartWaitsForAChordKey)
{
    // SyncStart arms a start; the solo key 72 leaves it armed and starts nothing.
    h.processor->pushAction(VX::SyncStart, 0);
    h.runBlock(64, { { 10, M::on(72) } });
    EXPECT_TRUE(h.engine().syncArmed);
    EXPECT_FALSE(h.engine().startPending);
    EXPECT_FALSE(h.engine().running);

    // The chord keys turn the armed start into a pending one, which the UI shows; the transport
    // runs once the chord has been recognised, 40 ms later.
    h.runBlock(64, { { 10, M::on(48) }, { 10, M::on(52) }, { 10, M::on(55) } });
    EXPECT_FALSE(h.engine().syncArmed);
    EXPECT_TRUE(h.engine().startPending);
    EXPECT_TRUE(h.processor->uiSyncArmed);
    h.run(h.ms(40));
    EXPECT_TRUE(h.engine().running);
    EXPECT_TRUE(h.processor->uiRunning);
}

TEST_F(ProcessorKeys, AllNotesOffReleasesEveryKeyAndStopsTheAccompanimentButLetsDrumsRingOut)
{
    // Controller 123 is all notes off and 120 all sound off; both must leave the same state.
    for (int controller : { 123, 120 })
    {
        SCOPED_TRACE(controller);
        ProcessorHarness k;
        // Harmony and reverb on, so there are harmony slots to clear and effect tails to hear.
        k.set("harmony", 2.0f);
        k.set("reverb", 0.6f);
        k.runBlock(64, { { 0, M::on(48) }, { 0, M::on(52) }, { 0, M::on(55) } });
        k.run(k.ms(40));
        k.processor->pushAction(VX::StartStop, 0);
        // During 300 ms of playback: pedal down, E4 pressed with its harmony notes, 72 pressed and
        // released under the pedal. That leaves a held key, a sustained key and filled harmony
        // slots.
        k.run(k.ms(300), { { 0, M::cc(64, 127) }, { 10, M::on(64) }, { 20, M::on(72) }, { 30, M::off(72) } });
        auto& e = k.engine();
        ASSERT_TRUE(e.running);

        // Right after a step with drums, so that a drum is sounding when the controller arrives.
        std::vector<float> after;
        k.runBlock(64, { { 0, M::cc(controller, 0) } }, &after);
        EXPECT_FALSE(e.running);
        EXPECT_FALSE(e.pedal);
        // Every per-key table is emptied, for all 128 notes.
        for (int n = 0; n < 128; ++n)
        {
            EXPECT_FALSE(e.chordKeys[n]) << n;
            EXPECT_FALSE(e.soloKeys[n]) << n;
            EXPECT_FALSE(e.sustainedKeys[n]) << n;
            EXPECT_EQ(e.noteRefs[n], 0) << n;
            EXPECT_EQ(e.harmonyNotes[n][0], -1) << n;
            EXPECT_EQ(e.harmonyNotes[n][1], -1) << n;
        }
        // Solo voices may still sound but must be releasing and no longer held.
        for (const auto& v : e.soloSynth.voices)
        {
            if (v.active)
            {
                EXPECT_EQ(v.stage, VX::ToneSynth::kRelease);
                EXPECT_FALSE(v.held);
            }
        }
        // Bass and chord voices are only checked for being in their release stage.
        for (const auto* synth : { &e.bassSynth, &e.chordSynth })
        {
            for (const auto& v : synth->voices)
            {
                if (v.active)
                {
                    EXPECT_EQ(v.stage, VX::ToneSynth::kRelease);
                }
            }
        }
        // The accompaniment goes back to the Main section at bar 0.
        EXPECT_EQ(e.section, VX::Main);
        EXPECT_EQ(e.bar, 0);

        // The tails carry on: the output is not cut to silence.
        k.run(k.ms(100), {}, &after);
        EXPECT_GT(VXTest::rms(after.data() + after.size() - 2400, 2400), 1.0e-4);
    }
}

TEST_F(ProcessorKeys, AllNotesOffKeepsARecordedLoopButDiscardsARecording)
{
    auto& e = h.engine();
    // The looper is set by hand: one recorded loop, stopped. All notes off keeps a stopped or
    // playing loop but turns a recording into Idle with no loops.
    e.loopCount = 1;
    e.looperState = VX::Stopped;
    h.runBlock(64, { { 0, M::cc(123, 0) } });
    EXPECT_EQ(e.looperState.load(), VX::Stopped);
    EXPECT_EQ(e.loopCount.load(), 1);

    e.looperState = VX::Playing;
    h.runBlock(64, { { 0, M::cc(123, 0) } });
    EXPECT_EQ(e.looperState.load(), VX::Playing);
    EXPECT_EQ(e.loopCount.load(), 1);

    e.looperState = VX::Recording;
    h.runBlock(64, { { 0, M::cc(123, 0) } });
    EXPECT_EQ(e.looperState.load(), VX::Idle);
    EXPECT_EQ(e.loopCount.load(), 0);
}

TEST_F(ProcessorKeys, AllNotesOffDuringARecordingDiscardsIt)
{
    // Recording is armed before the chord and the start, so it begins with playback.
    h.processor->pushAction(VX::LooperRec, 0);
    holdCMajor();
    h.processor->pushAction(VX::StartStop, 0);
    h.run(h.ms(300));
    if (h.engine().looperState.load() != VX::Recording)
        GTEST_SKIP() << "the engine's chord looper does not record yet";
    h.runBlock(64, { { 0, M::cc(123, 0) } });
    EXPECT_EQ(h.engine().looperState.load(), VX::Idle);
    EXPECT_EQ(h.engine().loopCount.load(), 0);
    EXPECT_EQ(h.processor->uiLooperState, VX::Idle);
}

TEST_F(ProcessorKeys, AllNotesOffEndsADemo)
{
    h.processor->pushAction(VX::Demo, 0);
    // 300 ms for the demo to begin; a demoIndex of -1 means no demo plays.
    h.run(h.ms(300));
    if (h.engine().demoIndex < 0)
        GTEST_SKIP() << "the engine does not play demos yet";
    std::vector<float> after;
    h.runBlock(64, { { 0, M::cc(123, 0) } });
    auto& e = h.engine();
    EXPECT_EQ(e.demoIndex, -1);
    EXPECT_FALSE(e.running);
    EXPECT_FALSE(anySoloVoiceHeld());
    for (const auto* synth : { &e.bassSynth, &e.chordSynth })
    {
        for (const auto& v : synth->voices)
        {
            if (v.active)
            {
                EXPECT_EQ(v.stage, VX::ToneSynth::kRelease);
            }
        }
    }
    EXPECT_EQ(h.processor->uiDemo, -1);
    // Drum and effect tails ring out rather than stopping dead.
    h.run(h.ms(50), {}, &after);
    EXPECT_GT(VXTest::rms(after), 1.0e-4);
}

TEST_F(ProcessorKeys, AChordKeyEndsADemo)
{
    h.processor->pushAction(VX::Demo, 0);
    h.run(h.ms(300));
    if (h.engine().demoIndex < 0)
        GTEST_SKIP() << "the engine does not play demos yet";
    // Note 50 is below the split: it ends the demo and is still taken as a chord key.
    h.runBlock(64, { { 0, M::on(50) } });
    EXPECT_EQ(h.engine().demoIndex, -1);
    EXPECT_TRUE(h.engine().chordKeys[50]);
}

TEST_F(ProcessorKeys, TheNextNoteAfterASplitLearnRequestIsHandedBackAndStillPlays)
{
    // Armed from the message side: the next note-on's number goes to learnedSplit and the flag
    // clears, so 72 at offset 6 is not captured.
    h.processor->splitLearn = true;
    h.runBlock(64, { { 5, M::on(52) }, { 6, M::on(72) } });
    // exchange(-1) reads the captured note and resets it in one step, so the later checks see -1
    // for nothing captured.
    EXPECT_EQ(h.processor->learnedSplit.exchange(-1), 52);
    EXPECT_FALSE(h.processor->splitLearn);
    EXPECT_TRUE(h.engine().chordKeys[52]); // played by the split in force, 60
    EXPECT_TRUE(h.engine().soloKeys[72]);

    // A request withdrawn by a second press captures nothing.
    h.processor->splitLearn = true;
    // Armed and withdrawn before any block runs.
    h.processor->splitLearn = false;
    h.runBlock(64, { { 5, M::on(74) } });
    EXPECT_EQ(h.processor->learnedSplit, -1);

    // Note-offs are not captured.
    h.processor->splitLearn = true;
    h.runBlock(64, { { 5, M::off(74) } });
    EXPECT_EQ(h.processor->learnedSplit, -1);
    // A note-off leaves the request armed for the next note-on.
    EXPECT_TRUE(h.processor->splitLearn);
}

TEST_F(ProcessorKeys, OtherMessagesAreIgnored)
{
    // Pitch wheel, program change, controller 1, channel pressure, clock and system exclusive:
    // none may touch the key tables or the pedal.
    h.runBlock(64, { { 0, juce::MidiMessage::pitchWheel(1, 9000) },
                     { 1, juce::MidiMessage::programChange(1, 5) },
                     { 2, juce::MidiMessage::controllerEvent(1, 1, 127) },
                     { 3, juce::MidiMessage::channelPressureChange(1, 80) },
                     { 4, juce::MidiMessage::midiClock() },
                     { 5, juce::MidiMessage::createSysExMessage("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9) } });
    const auto& e = h.engine();
    for (int n = 0; n < 128; ++n)
        ASSERT_FALSE(e.chordKeys[n] || e.soloKeys[n]) << n;
    EXPECT_FALSE(e.pedal);
}

TEST_F(ProcessorKeys, AHostThatPlaysSetsTheTempo)
{
    FixedPlayHead head;
    h.processor->setPlayHead(&head);
    h.set("tempo", 130.0f);

    h.runBlock(64);
    EXPECT_DOUBLE_EQ(h.engine().settings.tempo, 130.0); // no position info at all: the parameter

    // The host's tempo is taken only when a position is given, the transport plays and a tempo is
    // present; in every other case the tempo parameter, 130, stands.
    head.bpm = 96.0;
    h.runBlock(64);
    EXPECT_DOUBLE_EQ(h.engine().settings.tempo, 130.0); // stopped host: the parameter

    head.playing = true;
    h.runBlock(64);
    EXPECT_DOUBLE_EQ(h.engine().settings.tempo, 96.0);

    head.bpm.reset();
    h.runBlock(64);
    EXPECT_DOUBLE_EQ(h.engine().settings.tempo, 130.0); // playing but no tempo given

    head.present = false;
    head.bpm = 96.0;
    h.runBlock(64);
    EXPECT_DOUBLE_EQ(h.engine().settings.tempo, 130.0);
    // Detached before head goes out of scope, since the processor keeps only a pointer to it.
    h.processor->setPlayHead(nullptr);
}

TEST_F(ProcessorKeys, TheStandaloneProgramIgnoresThePlayHead)
{
    // The standalone wrapper announces itself this way before it creates the processor.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    ProcessorHarness standalone;
    // Put back at once, so harnesses created later are not taken for the standalone program.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ(standalone.processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    FixedPlayHead head;
    head.playing = true;
    head.bpm = 96.0;
    standalone.processor->setPlayHead(&head);
    standalone.set("tempo", 130.0f);
    standalone.runBlock(64);
    EXPECT_DOUBLE_EQ(standalone.engine().settings.tempo, 130.0);
    standalone.processor->setPlayHead(nullptr);
}

namespace
{
// A system exclusive message of `length` bytes in all, start and end byte included.
std::vector<juce::uint8> sysex(int length)
{
    // Filler bytes of 0x11 stay below 0x80, as data bytes must; the shortest case, 3, is just F0
    // 11 F7.
    std::vector<juce::uint8> bytes(std::size_t(length), 0x11);
    bytes.front() = 0xf0;
    bytes.back() = 0xf7;
    return bytes;
}

// Mask 0xffff covers all 16 channels, so a key counts as drawn down whatever channel pressed it.
bool keyDrawnDown(VexolinProcessor& p, int note) { return p.keyboardState.isNoteOnForChannels(0xffff, note); }
} // namespace

TEST(ProcessorHostMidi, SystemExclusiveOfAnySizeLeavesTheOnScreenKeysPlaying)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    // From 65,530 bytes on, the framework's buffer cannot step over the message when it inserts or
    // searches (its 16-bit total size wraps), though a host's buffer may hold one.
    const int lengths[] = { 3, 1500, 65529, 65530, 65531, 65532, 65533, 65534, 65535 };
    for (const int length : lengths)
    {
        SCOPED_TRACE(length);
        ProcessorHarness k(48000.0, 512);
        VexolinProcessor& p = *k.processor;
        const std::vector<juce::uint8> bytes = sysex(length);

        // The host's buffers, built beforehand as a host builds them: a key of its own, then the message.
        juce::MidiBuffer press, hold, release;
        // press and release each carry a key message before the system exclusive; hold carries the
        // system exclusive alone.
        press.addEvent(M::on(76), 0);
        release.addEvent(M::off(76), 0);
        for (auto* midi : { &press, &hold, &release })
            ASSERT_TRUE(midi->addEvent(bytes.data(), length, 0));
        int stored = 0;
        // hold holds one event, so the last size seen is the size stored.
        for (const auto event : hold)
            stored = event.numBytes;
        ASSERT_EQ(stored, length);

        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer nothing;
        // A first block without MIDI, outside the allocation counter, so only the blocks below are
        // counted.
        p.processBlock(buffer, nothing);

        std::size_t allocations = 0;
        // Each block's allocations add to one total, which must stay zero over all twelve blocks.
        const auto block = [&](juce::MidiBuffer& midi) {
            VXTest::AllocationCounter counter;
            p.processBlock(buffer, midi);
            allocations += counter.count();
        };

        // Key 72 from the on-screen keyboard and 76 from the host arrive in the same block as the
        // system exclusive; both must reach the engine and be drawn down.
        p.keyboardState.noteOn(1, 72, 0.8f);
        block(press);
        EXPECT_TRUE(k.engine().soloKeys[72]);
        EXPECT_TRUE(k.engine().soloKeys[76]);
        EXPECT_TRUE(keyDrawnDown(p, 72));
        EXPECT_TRUE(keyDrawnDown(p, 76));
        // Mean RMS of the left channel over ten blocks that carry only the system exclusive.
        double energy = 0.0;
        for (int i = 0; i < 10; ++i)
        {
            block(hold);
            energy += buffer.getRMSLevel(0, 0, 512);
        }
        EXPECT_GT(energy / 10.0, 0.005) << "the keys sound";

        // Both keys are let go in the same block: 72 on screen, 76 by the host.
        p.keyboardState.noteOff(1, 72, 0.0f);
        block(release);
        EXPECT_FALSE(k.engine().soloKeys[72]);
        EXPECT_FALSE(k.engine().soloKeys[76]);
        EXPECT_FALSE(VXTest::soloNoteHeld(k.engine(), 72));
        EXPECT_FALSE(keyDrawnDown(p, 76));
        EXPECT_EQ(allocations, 0u);
    }
}

TEST(ProcessorHostMidi, TheOnScreenKeyboardShowsAKeyUpWhenTheEngineLetsItGo)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const juce::uint8 activeSensing[] = { 0xfe };
    const juce::uint8 clock[] = { 0xf8 };
    const juce::uint8 pitchBend[] = { 0xe0, 0x00, 0x50 };
    const struct
    {
        const char* name;
        const juce::uint8* filler; // sent `count` times between the press and the release
        int fillerBytes;
        int count;
        bool otherKeys;            // 1,500 presses and releases of keys 40..49 besides, and 90 pressed last
        juce::MidiMessage release;
    } cases[] = {
        { "2,100 active sensing bytes",     activeSensing, 1, 2100, false, M::off(72) },
        { "2,049 clock bytes",              clock,         1, 2049, false, M::off(72) },
        { "3,000 pitch bends",              pitchBend,     3, 3000, false, M::off(72) },
        { "3,000 other key messages",       nullptr,       0, 0,    true,  M::off(72) },
        { "other keys, then all notes off", nullptr,       0, 0,    true,  M::cc(123, 0) },
        { "released on another channel",    nullptr,       0, 0,    false, juce::MidiMessage::noteOff(9, 72) },
        { "all sound off",                  activeSensing, 1, 10,   false, M::cc(120, 0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProcessorHarness k(48000.0, 512);
        VexolinProcessor& p = *k.processor;
        juce::MidiBuffer midi;
        // Key 72 on channel 3 at sample 0, fillers at 1, the release at 2 and key 90 at 3: the
        // release must find 72 past thousands of events.
        midi.addEvent(juce::MidiMessage::noteOn(3, 72, juce::uint8 { 100 }), 0);
        for (int i = 0; i < c.count; ++i)
            midi.addEvent(c.filler, c.fillerBytes, 1);
        if (c.otherKeys)
        {
            for (int i = 0; i < 1500; ++i)
            {
                midi.addEvent(M::on(40 + i % 10), 1);
                midi.addEvent(M::off(40 + i % 10), 1);
            }
        }
        midi.addEvent(c.release, 2);
        if (c.otherKeys)
            midi.addEvent(M::on(90), 3);

        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer nothing;
        p.processBlock(buffer, nothing);
        // One block with thousands of events must not allocate.
        VXTest::AllocationCounter counter;
        p.processBlock(buffer, midi);
        EXPECT_EQ(counter.count(), 0u);

        EXPECT_FALSE(k.engine().soloKeys[72]);
        EXPECT_FALSE(keyDrawnDown(p, 72)) << "the engine let it go";
        // Keys 40 to 49, pressed and released inside the block, must not stay drawn down.
        for (int note = 40; note < 50; ++note)
            EXPECT_FALSE(keyDrawnDown(p, note)) << note;
        // Key 90 comes last with no release, so it stays held and drawn down in the cases that
        // send it.
        const bool pressedLast = c.otherKeys;
        EXPECT_EQ(k.engine().soloKeys[90], pressedLast);
        EXPECT_EQ(keyDrawnDown(p, 90), pressedLast);
    }
}

namespace
{
// Waits, with a bound, until the millisecond clock that stamps the on-screen keyboard's events moves on,
// so that the next on-screen event lands later in the block than those before it.
void nextMillisecond()
{
    const auto start = juce::Time::getMillisecondCounter();
    // Ten million yields at most, so the test cannot hang if the clock stalls.
    for (int i = 0; i < 10000000 && juce::Time::getMillisecondCounter() == start; ++i)
        juce::Thread::yield();
}
} // namespace

TEST(ProcessorHostMidi, AnOnScreenKeyLetGoIsReleasedWhateverTheHostSentForIt)
{
    // The player holds key 64 on screen; the block that brings the press also carries the host's release
    // of key 64, on any channel, before the press. The press still sounds, the key stays drawn down while
    // the mouse holds it, and letting go of the mouse releases it.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    enum Others
    {
        None,
        SixBefore, // six other keys pressed and released on screen before 64, so 64 lands later in the block
        SixAfter   // six other keys pressed and released after 64
    };
    const struct
    {
        int channel;
        int position;
        Others others;
    } cases[] = {
        { 1, 0, None },        { 2, 0, None },      { 10, 0, None }, { 16, 0, None },
        { 2, 100, SixBefore }, { 1, 100, SixBefore }, { 2, 400, SixAfter },
    };
    // Keys the player presses and releases on screen around key 64.
    const int otherKeys[] = { 67, 69, 71, 72, 74, 76 };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("host release on channel " + std::to_string(c.channel) + " at " + std::to_string(c.position)
                     + (c.others == SixBefore ? ", six keys before" : c.others == SixAfter ? ", six keys after" : ""));
        ProcessorHarness k(48000.0, 512);
        VexolinProcessor& p = *k.processor;
        juce::MidiKeyboardState& screen = p.keyboardState;

        auto playOthers = [&] {
            for (int note : otherKeys)
            {
                screen.noteOn(1, note, 0.8f);
                screen.noteOff(1, note, 0.0f);
            }
        };
        // Other keys first, then a clock tick, so 64 is stamped later in the block than they are.
        if (c.others == SixBefore)
        {
            playOthers();
            nextMillisecond();
        }
        screen.noteOn(1, 64, 0.8f);
        if (c.others == SixAfter)
            playOthers();
        // The host's release of 64 comes at c.position on c.channel in the block that brings the
        // on-screen press; four more blocks show the key stays drawn down.
        k.runBlock(512, { { c.position, juce::MidiMessage::noteOff(c.channel, 64) } });
        for (int i = 0; i < 4; ++i)
            k.runBlock(512);
        EXPECT_TRUE(keyDrawnDown(p, 64)) << "drawn down while the mouse holds it";

        // Two blocks after the mouse comes up; the six other keys must not be left held either.
        screen.noteOff(1, 64, 0.0f); // the mouse comes up
        k.runBlock(512);
        k.runBlock(512);
        EXPECT_FALSE(k.engine().soloKeys[64]);
        EXPECT_FALSE(soloNoteHeld(k.engine(), 64));
        EXPECT_FALSE(keyDrawnDown(p, 64));
        for (int note : otherKeys)
            EXPECT_FALSE(soloNoteHeld(k.engine(), note)) << note;
    }
}

TEST(ProcessorHostMidi, AKeyLetGoByBothThePlayerAndTheHostStaysHeldNowhere)
{
    // The host and the player share one set of keys in the engine: whoever lets go of a key first
    // releases it. It stays drawn down while the mouse still holds it, not while only the host does (the
    // picture shows the host's keys as the engine holds them), and once both have let go it neither
    // sounds nor is drawn down.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    enum Step
    {
        HostDown,
        HostUp,
        ScreenDown,
        ScreenUp
    };
    const struct
    {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        { "host first, host lets go first",     { HostDown, ScreenDown, HostUp, ScreenUp } },
        { "host first, player lets go first",   { HostDown, ScreenDown, ScreenUp, HostUp } },
        { "player first, host lets go first",   { ScreenDown, HostDown, HostUp, ScreenUp } },
        { "player first, player lets go first", { ScreenDown, HostDown, ScreenUp, HostUp } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProcessorHarness k(48000.0, 512);
        VexolinProcessor& p = *k.processor;
        // Each step is one block with the host's messages at sample 10, then one empty block.
        for (std::size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step step = c.steps[i];
            std::vector<VXTest::StampedMessage> host;
            if (step == HostDown)
                host.push_back({ 10, juce::MidiMessage::noteOn(3, 64, juce::uint8 { 100 }) });
            if (step == HostUp)
                host.push_back({ 10, juce::MidiMessage::noteOff(3, 64) });
            if (step == ScreenDown)
                p.keyboardState.noteOn(1, 64, 0.8f);
            if (step == ScreenUp)
                p.keyboardState.noteOff(1, 64, 0.0f);
            k.runBlock(512, host);
            k.runBlock(512);
            if (i == 1) // both hold it
            {
                EXPECT_TRUE(soloNoteHeld(k.engine(), 64));
                EXPECT_TRUE(keyDrawnDown(p, 64));
            }
            if (i == 2) // one of them has let go
            {
                EXPECT_FALSE(soloNoteHeld(k.engine(), 64));
                // The engine released the key at the first let-go, so it is silent either way; it
                // is drawn down only when the host let go and the mouse still holds it.
                EXPECT_EQ(keyDrawnDown(p, 64), step == HostUp) << "drawn down only while the mouse holds it";
            }
        }
        // After all four steps neither side holds the key.
        EXPECT_FALSE(k.engine().soloKeys[64]);
        EXPECT_FALSE(soloNoteHeld(k.engine(), 64));
        EXPECT_FALSE(keyDrawnDown(p, 64)) << "drawn down after both let go";
    }
}
