/*
 * Tests check the processor's parameters: their order, ranges, defaults and choice lists, and how
 * `readSettings` turns raw parameter values into `VX::EngineSettings`. They also cover the
 * processor's fixed answers to the plugin framework, its latency after each preparation, saving
 * and restoring state, and the editor it creates. The fixture builds one processor after starting
 * the JUCE runtime, and the tests that use it read it or change it in place. Tests that store odd
 * raw values build a fresh `VexolinProcessor` for each case, so no value carries into the next
 * case. `kParameters` is the one expected table, used both by the layout check and by the
 * non-finite sweep.
 */
#include "ProcessorHarness.h"

#include "PluginEditor.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using VXTest::ProcessorHarness;

namespace
{
class ProcessorParameters : public ::testing::Test
{
protected:
    // Members are built in the order they are declared, so the runtime starts before `processor`
    // is built and ends after it is destroyed. Moving this line below `processor` would build the
    // processor with no runtime running.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    VexolinProcessor processor;
};

// One expected parameter: its ID, its display name, its range ends, its default in plain units,
// and its step interval, all as the layout should declare them.
struct ParameterCase
{
    const char* id;
    const char* name;
    float min;
    float max;
    float defaultValue;
    float interval;
};

// Every parameter in the order the layout declares them.
const ParameterCase kParameters[] = {
    { "rhythm",       "Rhythm",                    0.0f,   15.0f,  0.0f,   1.0f  },
    { "bassPattern",  "Bass pattern",              0.0f,   7.0f,   0.0f,   1.0f  },
    { "chordPattern", "Chord pattern",             0.0f,   7.0f,   0.0f,   1.0f  },
    { "soloTone",     "Solo tone",                 0.0f,   15.0f,  0.0f,   1.0f  },
    { "chordMode",    "Chord mode",                0.0f,   3.0f,   2.0f,   1.0f  },
    { "split",        "Split",                     36.0f,  84.0f,  60.0f,  1.0f  },
    { "memory",       "Memory",                    0.0f,   1.0f,   1.0f,   1.0f  },
    { "autoFill",     "Auto fill",                 0.0f,   3.0f,   0.0f,   1.0f  },
    { "loopLength",   "Looper length",             0.0f,   3.0f,   1.0f,   1.0f  },
    { "loopArr",      "Looper records variations", 0.0f,   1.0f,   1.0f,   1.0f  },
    { "tempo",        "Tempo",                     40.0f,  240.0f, 112.0f, 1.0f  },
    { "drums",        "Drums",                     0.0f,   1.0f,   0.75f,  0.01f },
    { "bass",         "Bass",                      0.0f,   1.0f,   0.75f,  0.01f },
    { "chords",       "Chords",                    0.0f,   1.0f,   0.75f,  0.01f },
    { "solo",         "Solo",                      0.0f,   1.0f,   0.75f,  0.01f },
    { "volume",       "Volume",                    0.0f,   1.0f,   0.8f,   0.01f },
    { "reverb",       "Reverb",                    0.0f,   1.0f,   0.3f,   0.01f },
    { "speaker",      "Speaker",                   0.0f,   1.0f,   1.0f,   1.0f  },
    { "echo",         "Solo echo",                 0.0f,   1.0f,   0.0f,   1.0f  },
    { "echoSync",     "Echo sync",                 0.0f,   1.0f,   1.0f,   1.0f  },
    { "echoTime",     "Echo time",                 40.0f,  1000.0f, 375.0f, 1.0f },
    { "echoDiv",      "Echo division",             0.0f,   6.0f,   3.0f,   1.0f  },
    { "echoRepeats",  "Echo repeats",              0.0f,   0.9f,   0.35f,  0.01f },
    { "echoLevel",    "Echo level",                0.0f,   1.0f,   0.35f,  0.01f },
    { "harmony",      "Solo harmony",              0.0f,   2.0f,   0.0f,   1.0f  },
};
} // namespace

// Indexing `kParameters[i]` stays in bounds only because the size is asserted first and the table
// has 25 rows.
TEST_F(ProcessorParameters, LayoutHasTheTwentyFiveParametersInOrderWithTheirRangesAndDefaults)
{
    const auto& params = processor.getParameters();
    ASSERT_EQ(params.size(), 25);
    for (int i = 0; i < 25; ++i)
    {
        const auto& c = kParameters[i];
        SCOPED_TRACE(c.id);
        // `getParameters` hands back base-class pointers. The cast gives access to ranges and IDs,
        // and the assert ends the case if a parameter is not ranged.
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), c.id);
        // A length of 100 is large enough that none of the names is shortened.
        EXPECT_EQ(p->getName(100), c.name);
        EXPECT_EQ(p->getVersionHint(), 1);
        EXPECT_EQ(p->getLabel(), "");
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, c.min);
        EXPECT_FLOAT_EQ(range.end, c.max);
        EXPECT_FLOAT_EQ(range.interval, c.interval);
        // The default is checked twice: here as the plain value in the atomic, and below through
        // the normalised default mapped back. For tempo, (112 − 40) / 200 = 0.36 maps back to 112.
        EXPECT_FLOAT_EQ(processor.parameters.getRawParameterValue(c.id)->load(), c.defaultValue);
        EXPECT_FLOAT_EQ(range.convertFrom0to1(p->getDefaultValue()), c.defaultValue);
    }
}

// Each case casts to `AudioParameterChoice`, so a parameter that has the right range but is not a
// choice parameter fails the assert.
TEST_F(ProcessorParameters, ChoiceParametersOfferTheirChoices)
{
    const struct
    {
        const char* id;
        juce::StringArray choices;
    } cases[] = {
        { "chordMode",  { "Off", "Easy", "Fingered", "Fingered on bass" } },
        { "autoFill",   { "Off", "4 bars", "8 bars", "16 bars" } },
        { "loopLength", { "8 bars", "16 bars", "32 bars", "64 bars" } },
        { "echoDiv",    { "1/16", "1/8T", "1/8", "1/8.", "1/4", "1/4.", "1/2" } },
        { "harmony",    { "Off", "2 notes", "3 notes" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto* p = dynamic_cast<juce::AudioParameterChoice*>(processor.parameters.getParameter(c.id));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->choices, c.choices);
    }
    // The defaults pick the choice text by index: `chordMode` 2 gives "Fingered", and `echoDiv` 3
    // gives "1/8.".
    EXPECT_EQ(processor.parameters.getParameter("chordMode")->getCurrentValueAsText(), "Fingered");
    EXPECT_EQ(processor.parameters.getParameter("echoDiv")->getCurrentValueAsText(), "1/8.");
}

// With no skew, the midpoint is 40 + 0.5 × 200 = 140. With a skew of 0.5, the midpoint becomes 40
// + 960 × 0.5² = 280, so the lower half of the control covers only 40 to 280 ms.
TEST_F(ProcessorParameters, TempoIsLinearAndEchoTimeIsSkewedTowardShortEchoes)
{
    const auto& tempo = processor.parameters.getParameter("tempo")->getNormalisableRange();
    const auto& echoTime = processor.parameters.getParameter("echoTime")->getNormalisableRange();
    EXPECT_FLOAT_EQ(tempo.skew, 1.0f);
    EXPECT_FLOAT_EQ(tempo.convertFrom0to1(0.5f), 140.0f);
    EXPECT_FLOAT_EQ(echoTime.skew, 0.5f);
    EXPECT_FALSE(echoTime.symmetricSkew);
    EXPECT_FLOAT_EQ(echoTime.convertFrom0to1(0.5f), 280.0f);
}

TEST_F(ProcessorParameters, ParameterTreeHasTheInstrumentsStateType)
{
    EXPECT_EQ(processor.parameters.state.getType().toString(), "Vexolin");
}

// Program changes and renames are accepted but ignored: index 3 still reads as program 0, and the
// name stays "Default".
TEST_F(ProcessorParameters, FixedAnswersToTheFramework)
{
    EXPECT_EQ(processor.getName(), "Vexolin");
    EXPECT_DOUBLE_EQ(processor.getTailLengthSeconds(), 2.0);
    EXPECT_TRUE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    processor.setCurrentProgram(3);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    // The one program has a name for the host's program list, whatever index is asked for.
    EXPECT_EQ(processor.getProgramName(0), "Default");
    EXPECT_EQ(processor.getProgramName(7), "Default");
    processor.changeProgramName(0, "Renamed");
    EXPECT_EQ(processor.getProgramName(0), "Default");
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getBusCount(true), 0);
    ASSERT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(processor.getBus(false, 0)->isEnabledByDefault());
}

// Only the output bus decides: a stereo output passes even with a mono input, while a mono output
// or no output bus is refused.
TEST_F(ProcessorParameters, OnlyAStereoOutputIsSupported)
{
    using Set = juce::AudioChannelSet;
    juce::AudioProcessor::BusesLayout stereo, mono, none, stereoWithInput;
    stereo.outputBuses.add(Set::stereo());
    mono.outputBuses.add(Set::mono());
    stereoWithInput.outputBuses.add(Set::stereo());
    stereoWithInput.inputBuses.add(Set::mono());
    EXPECT_TRUE(processor.isBusesLayoutSupported(stereo));
    EXPECT_FALSE(processor.isBusesLayoutSupported(mono));
    EXPECT_FALSE(processor.isBusesLayoutSupported(none));
    EXPECT_TRUE(processor.isBusesLayoutSupported(stereoWithInput));
}

// Index defaults come out converted: `loopLength` 1 gives 16 bars, and `echoDiv` 3 (a dotted
// eighth) gives 0.75 beats.
TEST_F(ProcessorParameters, DefaultsReadAsTheEnginesDefaultSettings)
{
    const VX::EngineSettings s = processor.readSettings();
    const VX::EngineSettings d;
    EXPECT_EQ(s.rhythm, d.rhythm);
    EXPECT_EQ(s.bassPattern, d.bassPattern);
    EXPECT_EQ(s.chordPattern, d.chordPattern);
    EXPECT_EQ(s.soloTone, d.soloTone);
    EXPECT_EQ(s.chordMode, 2);
    EXPECT_EQ(s.split, 60);
    EXPECT_TRUE(s.memory);
    EXPECT_EQ(s.autoFillBars, 0);
    EXPECT_EQ(s.loopBars, 16);
    EXPECT_TRUE(s.loopArr);
    EXPECT_DOUBLE_EQ(s.tempo, 112.0);
    EXPECT_FLOAT_EQ(s.drums, 0.75f);
    EXPECT_FLOAT_EQ(s.bass, 0.75f);
    EXPECT_FLOAT_EQ(s.chords, 0.75f);
    EXPECT_FLOAT_EQ(s.solo, 0.75f);
    EXPECT_FLOAT_EQ(s.volume, 0.8f);
    EXPECT_FLOAT_EQ(s.reverb, 0.3f);
    EXPECT_TRUE(s.speaker);
    EXPECT_FALSE(s.echo);
    EXPECT_TRUE(s.echoSync);
    EXPECT_FLOAT_EQ(s.echoTime, 375.0f);
    EXPECT_FLOAT_EQ(s.echoBeats, 0.75f);
    EXPECT_FLOAT_EQ(s.echoRepeats, 0.35f);
    EXPECT_FLOAT_EQ(s.echoLevel, 0.35f);
    EXPECT_EQ(s.harmony, 0);
}

// Worked cases: `autoFill` 2.5 rounds to 3, which is 16 bars. `rhythm` −0.5 rounds to −1 and stays
// there, because only the choice fields are clamped. `echoDiv` 9 clamps to index 6, which is 2
// beats.
TEST_F(ProcessorParameters, RawValuesAreRoundedHalvesAwayFromZeroAndOnlyChoicesClamped)
{
    struct Case
    {
        const char* id;
        float raw;
        int expected; // the resulting field, as int (bars, index, or beats x 1000)
    };
    const Case cases[] = {
        { "autoFill",   2.4f,  8    },
        { "autoFill",   2.5f,  16   }, // a half goes up, not to the even 2
        { "autoFill",   -3.0f, 0    },
        { "autoFill",   9.0f,  16   },
        { "loopLength", 0.5f,  16   },
        { "loopLength", 0.49f, 8    },
        { "loopLength", 7.0f,  64   },
        { "echoDiv",    -1.0f, 250  }, // clamped to 1/16: a quarter beat
        { "echoDiv",    1.0f,  333  }, // 1/8T: a third of a beat
        { "echoDiv",    9.0f,  2000 }, // clamped to 1/2: two beats
        { "echoDiv",    4.5f,  1500 },
        { "harmony",    2.6f,  2    },
        { "harmony",    0.5f,  1    },
        { "harmony",    -1.0f, 0    },
        { "rhythm",     2.5f,  3    },
        { "rhythm",     -0.5f, -1   }, // integers are not clamped here
        { "rhythm",     20.0f, 20   },
        { "split",      52.5f, 53   },
        { "chordMode",  0.5f,  1    },
        { "soloTone",   3.49f, 3    },
        { "bassPattern", 6.5f, 7    },
        { "chordPattern", 1.5f, 2   },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + " = " + std::to_string(c.raw));
        // A fresh processor for each case, so no stored value leaks into a later case.
        VexolinProcessor p;
        // Storing into the atomic goes around the parameter's range and step snapping, which is
        // the only way out-of-range and fractional values reach `readSettings`.
        p.parameters.getRawParameterValue(c.id)->store(c.raw);
        const VX::EngineSettings s = p.readSettings();
        const std::string id = c.id;
        int got = 0;
        if (id == "autoFill") got = s.autoFillBars;
        else if (id == "loopLength") got = s.loopBars;
        else if (id == "echoDiv") got = static_cast<int>(s.echoBeats * 1000.0f);
        else if (id == "harmony") got = s.harmony;
        else if (id == "rhythm") got = s.rhythm;
        else if (id == "split") got = s.split;
        else if (id == "chordMode") got = s.chordMode;
        else if (id == "soloTone") got = s.soloTone;
        else if (id == "bassPattern") got = s.bassPattern;
        else if (id == "chordPattern") got = s.chordPattern;
        EXPECT_EQ(got, c.expected);
    }
}

// The threshold is strict: exactly 0.5 still reads as off, and 0.51 reads as on.
TEST_F(ProcessorParameters, SwitchesAreOnlyOnAboveOneHalf)
{
    const char* ids[] = { "memory", "loopArr", "speaker", "echo", "echoSync" };
    for (const char* id : ids)
    {
        SCOPED_TRACE(id);
        VexolinProcessor p;
        auto* raw = p.parameters.getRawParameterValue(id);
        // The lambda captures the processor and the ID, and rereads the settings on each call, so
        // it sees each new raw store.
        const auto read = [&p, id] {
            const VX::EngineSettings s = p.readSettings();
            const std::string name = id;
            return name == "memory" ? s.memory : name == "loopArr" ? s.loopArr : name == "speaker" ? s.speaker
                                                                       : name == "echo" ? s.echo : s.echoSync;
        };
        raw->store(0.5f);
        EXPECT_FALSE(read());
        raw->store(0.51f);
        EXPECT_TRUE(read());
    }
}

// No rounding to the step interval happens here: tempo 97.5 and echo time 512.25 pass through even
// though their interval is 1.
TEST_F(ProcessorParameters, LevelsAndTimesAreCopiedAsTheyAre)
{
    auto& t = processor.parameters;
    t.getRawParameterValue("tempo")->store(97.5f);
    t.getRawParameterValue("volume")->store(0.123f);
    t.getRawParameterValue("echoTime")->store(512.25f);
    t.getRawParameterValue("echoRepeats")->store(0.9f);
    const VX::EngineSettings s = processor.readSettings();
    EXPECT_DOUBLE_EQ(s.tempo, 97.5);
    EXPECT_FLOAT_EQ(s.volume, 0.123f);
    EXPECT_FLOAT_EQ(s.echoTime, 512.25f);
    EXPECT_FLOAT_EQ(s.echoRepeats, 0.9f);
}

TEST_F(ProcessorParameters, NonFiniteAutomationReadsAsTheDefaultAndHugeAsTheRangesEnd)
{
    // Every field of the settings, so that a bad value cannot leak into a field beside its own. A default
    // comes back from the framework's normalised form, within a rounding of the layout's value.
    const auto expectSame = [](const VX::EngineSettings& a, const VX::EngineSettings& b) {
        EXPECT_EQ(a.rhythm, b.rhythm);
        EXPECT_EQ(a.bassPattern, b.bassPattern);
        EXPECT_EQ(a.chordPattern, b.chordPattern);
        EXPECT_EQ(a.soloTone, b.soloTone);
        EXPECT_EQ(a.chordMode, b.chordMode);
        EXPECT_EQ(a.split, b.split);
        EXPECT_EQ(a.memory, b.memory);
        EXPECT_EQ(a.autoFillBars, b.autoFillBars);
        EXPECT_EQ(a.loopBars, b.loopBars);
        EXPECT_EQ(a.loopArr, b.loopArr);
        // Tempo is a double, but the expected default makes a round trip through float
        // normalisation, so it is compared at float precision.
        EXPECT_FLOAT_EQ(float(a.tempo), float(b.tempo));
        EXPECT_FLOAT_EQ(a.drums, b.drums);
        EXPECT_FLOAT_EQ(a.bass, b.bass);
        EXPECT_FLOAT_EQ(a.chords, b.chords);
        EXPECT_FLOAT_EQ(a.solo, b.solo);
        EXPECT_FLOAT_EQ(a.volume, b.volume);
        EXPECT_FLOAT_EQ(a.reverb, b.reverb);
        EXPECT_EQ(a.speaker, b.speaker);
        EXPECT_EQ(a.echo, b.echo);
        EXPECT_EQ(a.echoSync, b.echoSync);
        EXPECT_FLOAT_EQ(a.echoTime, b.echoTime);
        EXPECT_FLOAT_EQ(a.echoBeats, b.echoBeats);
        EXPECT_FLOAT_EQ(a.echoRepeats, b.echoRepeats);
        EXPECT_FLOAT_EQ(a.echoLevel, b.echoLevel);
        EXPECT_EQ(a.harmony, b.harmony);
    };
    const float inf = std::numeric_limits<float>::infinity();
    struct Bad
    {
        const char* name;
        float value;
        bool huge; // reads as the top of the range; otherwise as the default
    };
    // NaN and both infinities are expected to read as the default. Note that −inf is expected to
    // give the default, not the range's start. A finite but huge 1e30 is expected to read as the
    // range's maximum.
    const Bad bads[] = { { "NaN", std::numeric_limits<float>::quiet_NaN(), false },
                         { "+inf", inf, false },
                         { "-inf", -inf, false },
                         { "1e30", 1.0e30f, true } };
    // This runs 25 parameters × 4 bad values, giving 100 fresh processors.
    for (const auto& c : kParameters)
        for (const auto& bad : bads)
        {
            SCOPED_TRACE(std::string(c.id) + " = " + bad.name);
            VexolinProcessor p;
            auto* raw = p.parameters.getRawParameterValue(c.id);
            // The reference settings come from the same processor with a good value stored.
            // Comparing every field then shows that only the intended field was affected.
            raw->store(bad.huge ? c.max : c.defaultValue);
            const VX::EngineSettings expected = p.readSettings();
            raw->store(bad.value);
            expectSame(p.readSettings(), expected);
        }
}

// The latency is 1.5 ms rounded, with a floor of 8 samples: 44100 × 0.0015 = 66.15 gives 66, and
// 4000 × 0.0015 = 6 is raised to 8.
TEST_F(ProcessorParameters, LatencyIsTheLimiterLookAhead)
{
    const struct
    {
        double rate;
        int latency;
    } cases[] = { { 44100.0, 66 }, { 48000.0, 72 }, { 4000.0, 8 }, { 96000.0, 144 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        VexolinProcessor p;
        // This sets the rate the processor reports, as a host does before preparing.
        p.setRateAndBufferSizeDetails(c.rate, 256);
        p.prepareToPlay(c.rate, 256);
        EXPECT_EQ(p.getLatencySamples(), c.latency);
    }
}

// Each preparation replaces the latency from the new rate; the block size plays no part.
TEST_F(ProcessorParameters, RepreparingFollowsTheNewRate)
{
    processor.prepareToPlay(48000.0, 512);
    EXPECT_EQ(processor.getLatencySamples(), 72);
    processor.prepareToPlay(44100.0, 128);
    EXPECT_EQ(processor.getLatencySamples(), 66);
}

// Preparing clears the on-screen keyboard state, so a key held before preparation does not stay
// down.
TEST_F(ProcessorParameters, PreparationReleasesEveryOnScreenKey)
{
    processor.keyboardState.noteOn(1, 64, 0.8f);
    ASSERT_TRUE(processor.keyboardState.isNoteOn(1, 64));
    processor.prepareToPlay(48000.0, 512);
    EXPECT_FALSE(processor.keyboardState.isNoteOn(1, 64));

    // Nor does a key pressed before preparation come back as a queued event.
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    // The MIDI buffer is empty going in. An empty buffer after the block means the released key
    // was not turned back into an event.
    processor.processBlock(buffer, midi);
    EXPECT_TRUE(midi.isEmpty());
}

// `setValueNotifyingHost` takes normalised values, so plain values are converted first. For
// `echo`, whose range is 0 to 1, a value of 1 is already normalised.
TEST_F(ProcessorParameters, ParameterStateSurvivesASaveAndRestore)
{
    auto& src = processor.parameters;
    src.getParameter("rhythm")->setValueNotifyingHost(src.getParameter("rhythm")->convertTo0to1(7.0f));
    src.getParameter("tempo")->setValueNotifyingHost(src.getParameter("tempo")->convertTo0to1(150.0f));
    src.getParameter("echo")->setValueNotifyingHost(1.0f);
    juce::MemoryBlock state;
    processor.getStateInformation(state);

    VexolinProcessor restored;
    // A separate instance starts from defaults, so the loaded values can only come from the saved
    // block.
    restored.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_FLOAT_EQ(restored.parameters.getRawParameterValue("rhythm")->load(), 7.0f);
    EXPECT_FLOAT_EQ(restored.parameters.getRawParameterValue("tempo")->load(), 150.0f);
    EXPECT_FLOAT_EQ(restored.parameters.getRawParameterValue("echo")->load(), 1.0f);
}

// The XML root names a different type, so its `rhythm` of 9 must not be applied, and the default
// of 0 remains.
TEST_F(ProcessorParameters, AStateOfAnotherInstrumentIsIgnored)
{
    juce::XmlElement foreign("SomethingElse");
    auto* param = foreign.createNewChildElement("PARAM");
    param->setAttribute("id", "rhythm");
    param->setAttribute("value", 9.0);
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary(foreign, state);
    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_FLOAT_EQ(processor.parameters.getRawParameterValue("rhythm")->load(), 0.0f);

    const char junk[] = "not a state at all";
    // `sizeof` counts the terminating null as one of the bytes passed in.
    processor.setStateInformation(junk, sizeof(junk));
    EXPECT_FLOAT_EQ(processor.parameters.getRawParameterValue("rhythm")->load(), 0.0f);
}

// The `unique_ptr` deletes the editor at the end of this test, while the fixture's processor is
// still alive.
TEST_F(ProcessorParameters, TheEditorIsTheFrontPanel)
{
    EXPECT_TRUE(processor.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(dynamic_cast<VexolinEditor*>(editor.get()), nullptr);
    EXPECT_EQ(editor->getWidth(), 1100);
    EXPECT_EQ(editor->getHeight(), 700);
}
