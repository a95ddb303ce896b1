// Loads the built VST3 module through JUCE's VST3 hosting, as a music host would, and plays it.
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// The module's binary lies inside the bundle (Vexolin.vst3/Contents/<arch>-linux/); a host is
// given the bundle.
juce::File findModule()
{
    // Walks up from the binary's directory and stops at the filesystem root, where a directory is
    // its own parent; the first ancestor with the .vst3 extension is the bundle.
    for (auto dir = juce::File(VEXOLIN_VST3_BINARY_DIR); dir != dir.getParentDirectory(); dir = dir.getParentDirectory())
        if (dir.hasFileExtension(".vst3"))
            return dir;
    // An empty File when no ancestor is a bundle; SetUp then fails on isDirectory.
    return {};
}

// Square root of the mean square of n samples of one channel from start, summed in double; start +
// n must stay inside the buffer.
double rms(const juce::AudioBuffer<float>& b, int channel, int start, int n)
{
    double sum = 0.0;
    const float* x = b.getReadPointer(channel);
    for (int i = start; i < start + n; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    // An n of zero or less gives 0 and no division.
    return n > 0 ? std::sqrt(sum / n) : 0.0;
}

class Vst3Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module = findModule();
        ASSERT_TRUE(module.isDirectory()) << "no .vst3 bundle above " << VEXOLIN_VST3_BINARY_DIR;
        // Fills types from the bundle; it must hold exactly one plug-in type, which create and
        // every test read as types[0].
        format.findAllTypesForFile(types, module.getFullPathName());
        ASSERT_EQ(types.size(), 1);
    }

    std::unique_ptr<juce::AudioPluginInstance> create(double rate, int block)
    {
        juce::String error;
        // The instance gets the rate and block size here, but it still needs prepareToPlay before
        // it processes; error receives the reason for a failure.
        auto instance = format.createInstanceFromDescription(*types[0], rate, block, error);
        // EXPECT rather than ASSERT, since this helper returns a value; callers assert on null
        // themselves.
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    // The instrument's own parameters: the wrapper adds a bypass switch and, so that controllers
    // reach the instrument in VST3 hosts, one hidden parameter per MIDI controller.
    static juce::StringArray ownParameterNames(juce::AudioPluginInstance& p)
    {
        juce::StringArray names;
        for (auto* param : p.getParameters())
        {
            const auto name = param->getName(100);
            // Keeps every parameter that is not the bypass parameter and whose name does not begin
            // with "MIDI CC".
            if (param != p.getBypassParameter() && !name.startsWith("MIDI CC"))
                names.add(name);
        }
        return names;
    }

    // A plug-in announces a new latency through the host's component handler, which a JUCE host
    // handles on its message loop, as a real host's event loop would. A loaded machine may take a
    // while to get there: up to 20 s.
    static int latencyAfterMessages(juce::AudioPluginInstance& p, int expected)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
        // Returns as soon as the latency matches; otherwise it runs the message loop in 10 ms
        // slices until the deadline and returns whatever latency is reported, so the caller's
        // check shows the actual value.
        while (p.getLatencySamples() != expected && juce::Time::getMillisecondCounterHiRes() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        return p.getLatencySamples();
    }

    // Renders `blocks` blocks, with `first` as the first block's MIDI.
    static juce::AudioBuffer<float> render(juce::AudioPluginInstance& p, int block, int blocks, juce::MidiBuffer first)
    {
        // processBlock works in place, so the buffer needs the larger of the input and output
        // channel counts; only channels 0 and 1 are copied out.
        const int channels = std::max(p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
        juce::AudioBuffer<float> out(2, block * blocks);
        juce::AudioBuffer<float> buffer(channels, block);
        for (int i = 0; i < blocks; ++i)
        {
            // Cleared each block, so output from the previous block never reaches the plug-in as
            // input.
            buffer.clear();
            juce::MidiBuffer midi;
            // swapWith moves the events out of first, so only block 0 carries MIDI and every later
            // block gets an empty buffer.
            if (i == 0)
                midi.swapWith(first);
            p.processBlock(buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom(ch, i * block, buffer, ch, 0, block);
        }
        return out;
    }

    // Starts the message manager that latencyAfterMessages runs; declared first, so it is built
    // before format and destroyed after it.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    juce::VST3PluginFormat format;
    juce::File module;
    juce::OwnedArray<juce::PluginDescription> types;
};
} // namespace

TEST_F(Vst3Host, DescribesItselfAsAStereoSynthInstrument)
{
    // SetUp asserted exactly one type, so types[0] exists.
    const auto& d = *types[0];
    EXPECT_EQ(d.name, "Vexolin");
    EXPECT_EQ(d.descriptiveName, "Vexolin");
    EXPECT_EQ(d.manufacturerName, VEXOLIN_COMPANY);
    EXPECT_EQ(d.category, "Instrument|Synth");
    EXPECT_TRUE(d.isInstrument);
    EXPECT_EQ(d.numInputChannels, 0);
    EXPECT_EQ(d.numOutputChannels, 2);
    EXPECT_EQ(d.pluginFormatName, "VST3");
}

TEST_F(Vst3Host, HasOneStereoOutputBusTwentyFiveParametersAndReportsItsLatency)
{
    auto p = create(48000.0, 512);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getName(), "Vexolin");
    EXPECT_TRUE(p->acceptsMidi());
    EXPECT_FALSE(p->producesMidi());
    EXPECT_EQ(p->getBusCount(true), 0);
    ASSERT_EQ(p->getBusCount(false), 1);
    EXPECT_EQ(p->getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(p->getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    // StringArray equality compares element by element, so a change in the parameters' order fails
    // as well as a change in their names.
    const juce::StringArray expected { "Rhythm", "Bass pattern", "Chord pattern", "Solo tone", "Chord mode", "Split",
                                       "Memory", "Auto fill", "Looper length", "Looper records variations", "Tempo",
                                       "Drums", "Bass", "Chords", "Solo", "Volume", "Reverb", "Speaker", "Solo echo",
                                       "Echo sync", "Echo time", "Echo division", "Echo repeats", "Echo level",
                                       "Solo harmony" };
    EXPECT_EQ(ownParameterNames(*p), expected);

    // The reported latency follows the sample rate: 72 samples at 48 kHz and 66 at 44.1 kHz,
    // re-prepared after releaseResources.
    p->prepareToPlay(48000.0, 512);
    EXPECT_EQ(latencyAfterMessages(*p, 72), 72);
    p->releaseResources();
    p->prepareToPlay(44100.0, 512);
    EXPECT_EQ(latencyAfterMessages(*p, 66), 66);
    p->releaseResources();
}

TEST_F(Vst3Host, PlaysMidiNotesIntoBothChannels)
{
    auto p = create(48000.0, 512);
    ASSERT_NE(p, nullptr);
    p->prepareToPlay(48000.0, 512);

    // Eight blocks with no MIDI must stay below 1e-6 RMS.
    const auto silent = render(*p, 512, 8, {});
    EXPECT_LT(rms(silent, 0, 0, silent.getNumSamples()), 1.0e-6);

    juce::MidiBuffer notes;
    // Two notes on MIDI channel 1 at velocity 100, both at sample 0 of the first block.
    notes.addEvent(juce::MidiMessage::noteOn(1, 64, (juce::uint8) 100), 0);
    notes.addEvent(juce::MidiMessage::noteOn(1, 67, (juce::uint8) 100), 0);
    const auto played = render(*p, 512, 40, notes);
    const int n = played.getNumSamples();
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE(ch);
        EXPECT_GT(rms(played, ch, 0, n), 0.01);
        // A peak above 1.0 would mean clipped output.
        EXPECT_LE(played.getMagnitude(ch, 0, n), 1.0f);
    }
    // Nothing sounds before the reported latency has passed.
    EXPECT_LT(played.getMagnitude(0, 0, latencyAfterMessages(*p, 72)), 1.0e-6f);
    p->releaseResources();
}

TEST_F(Vst3Host, StateRestoresIntoASecondInstance)
{
    auto first = create(48000.0, 512);
    ASSERT_NE(first, nullptr);
    // Searches by name and returns null when no parameter has it.
    const auto findParam = [](juce::AudioPluginInstance& p, const juce::String& name) -> juce::AudioProcessorParameter* {
        for (auto* param : p.getParameters())
            if (param->getName(100) == name)
                return param;
        return nullptr;
    };
    auto* tempo = findParam(*first, "Tempo");
    auto* rhythm = findParam(*first, "Rhythm");
    ASSERT_NE(tempo, nullptr);
    ASSERT_NE(rhythm, nullptr);
    // Parameter values are normalised to 0..1: (150 - 40) / 200 = 0.55, which the second instance
    // must show as the text "150".
    tempo->setValueNotifyingHost((150.0f - 40.0f) / 200.0f);
    rhythm->setValueNotifyingHost(7.0f / 15.0f);

    juce::MemoryBlock state;
    first->getStateInformation(state);
    // An empty state would make the restore below prove nothing.
    ASSERT_GT(state.getSize(), 0u);

    auto second = create(48000.0, 512);
    ASSERT_NE(second, nullptr);
    // The second instance starts from its defaults, so the matching values can only come from the
    // restored state.
    second->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_NEAR(findParam(*second, "Tempo")->getValue(), (150.0f - 40.0f) / 200.0f, 1.0e-4f);
    EXPECT_NEAR(findParam(*second, "Rhythm")->getValue(), 7.0f / 15.0f, 1.0e-4f);
    EXPECT_EQ(findParam(*second, "Tempo")->getCurrentValueAsText(), "150");
}

// Hosts and validators read a plug-in's programs through its unit interface: the root unit's program
// list, each program by name. A blank name shows as an empty entry in a host's list.
TEST_F(Vst3Host, ListsItsOneProgramByName)
{
    using namespace Steinberg;
    auto p = create(48000.0, 512);
    ASSERT_NE(p, nullptr);

    // JUCE calls visitVST3Client only when the instance is a VST3 one; otherwise component stays
    // null and the assert below fails.
    struct ComponentOf : juce::ExtensionsVisitor
    {
        Vst::IComponent* component = nullptr;
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
    } visitor;
    p->getExtensions(visitor);
    ASSERT_NE(visitor.component, nullptr);
    Vst::IUnitInfo* units = nullptr;
    // A successful queryInterface hands over a reference, which the deleter on the next line
    // releases when the test returns, including on a failed assert.
    ASSERT_EQ(visitor.component->queryInterface(Vst::IUnitInfo::iid, reinterpret_cast<void**>(&units)), kResultOk);
    ASSERT_NE(units, nullptr);
    const std::unique_ptr<Vst::IUnitInfo, void (*)(Vst::IUnitInfo*)> release(units, [](Vst::IUnitInfo* u) { u->release(); });

    ASSERT_EQ(units->getProgramListCount(), 1);
    Vst::ProgramListInfo list {};
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(list.programCount, 1);
    Vst::UnitInfo root {};
    // Unit index 0 must be the root unit, and it must own the one program list.
    ASSERT_EQ(units->getUnitInfo(0, root), kResultOk);
    EXPECT_EQ(root.id, Vst::kRootUnitId);
    EXPECT_EQ(root.programListId, list.id);

    // String128 is a fixed UTF-16 array; zero-filling it keeps the name terminated.
    Vst::String128 name {};
    ASSERT_EQ(units->getProgramName(list.id, 0, name), kResultOk);
    // Vst::String128 is read through JUCE's UTF-16 character type to build a juce::String.
    const juce::String programName(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(name)));
    EXPECT_EQ(programName, "Default");
}
