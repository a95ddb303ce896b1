// The audio block: sample-accurate events, any block size and sample rate, silent extra channels,
// and no heap allocation on the audio thread.
#include "ProcessorHarness.h"

#include <AllocationCounter.h>
#include <AudioMeasure.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using VXTest::ProcessorHarness;
using M = ProcessorHarness;

namespace
{
class ProcessorRender : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceRuntime;
};

// Left channel of two 512-sample blocks with the given events per block.
std::vector<float> twoBlocks(const std::vector<VXTest::StampedMessage>& first, const std::vector<VXTest::StampedMessage>& second)
{
    ProcessorHarness h(48000.0, 512);
    std::vector<float> left;
    h.runBlock(512, first, &left);
    h.runBlock(512, second, &left);
    h.run(4096, {}, &left);
    return left;
}

bool allFinite(const std::vector<float>& x)
{
    for (float v : x)
        if (!std::isfinite(v))
            return false;
    return true;
}
} // namespace

TEST_F(ProcessorRender, AnEventStampedPastTheBlockEndActsAfterTheWholeBlock)
{
    const auto atStartOfSecond = twoBlocks({}, { { 0, M::on(72) } });
    const auto pastEndOfFirst = twoBlocks({ { 600, M::on(72) } }, {});
    ASSERT_GT(VXTest::peak(atStartOfSecond), 0.01f);
    EXPECT_EQ(pastEndOfFirst, atStartOfSecond);
    EXPECT_EQ(VXTest::peak(pastEndOfFirst.data(), 512), 0.0f);
}

TEST_F(ProcessorRender, ANoteAtSampleZeroStartsWithTheBlockAndBlocksSplitOnlyWhereEventsAre)
{
    // One long block with the note half-way must sound exactly like two blocks with the note at the
    // start of the second: the block is rendered in two pieces split at the note, nothing more.
    ProcessorHarness one(48000.0, 1024), two(48000.0, 1024);
    std::vector<float> oneBlock, twoBlocks;
    one.runBlock(1024, { { 512, M::on(72) } }, &oneBlock);
    two.runBlock(512, {}, &twoBlocks);
    two.runBlock(512, { { 0, M::on(72) } }, &twoBlocks);
    one.run(4096, {}, &oneBlock);
    two.run(4096, {}, &twoBlocks);
    ASSERT_GT(VXTest::peak(oneBlock), 0.01f);
    EXPECT_EQ(oneBlock, twoBlocks);
}

TEST_F(ProcessorRender, EventsActAtTheirOwnSample)
{
    const auto at512 = twoBlocks({}, { { 0, M::on(72) } });
    const auto at256 = twoBlocks({ { 256, M::on(72) } }, {});
    const long onset512 = VXTest::firstAbove(at512, 1.0e-4f);
    const long onset256 = VXTest::firstAbove(at256, 1.0e-4f);
    ASSERT_GT(onset512, 0);
    EXPECT_NEAR(static_cast<double>(onset512 - onset256), 256.0, 1.0);
    // The output runs the limiter's look-ahead behind the keys.
    EXPECT_GE(onset256, 256 + 72);
}

TEST_F(ProcessorRender, ChannelsBeyondTheStereoPairAreSilenced)
{
    ProcessorHarness h(48000.0, 256);
    juce::AudioBuffer<float> buffer(4, 256);
    juce::MidiBuffer midi;
    midi.addEvent(M::on(72), 0);
    for (int ch = 0; ch < 4; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.5f, 256);
    h.processor->processBlock(buffer, midi);
    EXPECT_EQ(buffer.getMagnitude(2, 0, 256), 0.0f);
    EXPECT_EQ(buffer.getMagnitude(3, 0, 256), 0.0f);
    // The pair itself is overwritten, not mixed into.
    EXPECT_LT(buffer.getMagnitude(0, 0, 64), 0.5f);
}

// A host that hands over a rate no device runs at gets silence and the latency it was told before;
// its next usable preparation brings the sound back.
TEST_F(ProcessorRender, AnUnusableRateFromTheHostCostsSilenceAndKeepsTheLatency)
{
    const double rates[] = { 0.0, -44100.0, std::nan(""), HUGE_VAL, 1.0e12 };
    ProcessorHarness h(48000.0, 512);
    const int latency = h.processor->getLatencySamples();
    for (double rate : rates)
    {
        SCOPED_TRACE(rate);
        h.prepare(rate, 512);
        EXPECT_EQ(h.processor->getLatencySamples(), latency);
        h.processor->pushAction(VX::StartStop, 0);
        std::vector<float> left, right;
        h.run(9600, { { 0, M::on(48) }, { 0, M::on(52) }, { 0, M::on(55) }, { 3, M::on(72) } }, &left, &right);
        EXPECT_TRUE(allFinite(left) && allFinite(right));
        EXPECT_EQ(VXTest::peak(left), 0.0f);
        EXPECT_EQ(VXTest::peak(right), 0.0f);

        h.prepare(48000.0, 512);
        left.clear();
        h.run(9600, { { 0, M::on(72) } }, &left);
        EXPECT_GT(VXTest::rms(left), 0.005);
        h.run(512, { { 0, M::off(72) } });
    }
}

TEST_F(ProcessorRender, AnyBlockSizeAndSampleRateRendersTheAccompanimentCleanly)
{
    const struct
    {
        double rate;
        int block;
    } cases[] = {
        { 48000.0, 1 },    { 48000.0, 7 },    { 48000.0, 64 },   { 48000.0, 512 },  { 48000.0, 4096 },
        { 22050.0, 512 },  { 32000.0, 333 },  { 44100.0, 512 },  { 88200.0, 512 },  { 96000.0, 1024 },
        { 176400.0, 512 }, { 192000.0, 4096 }, { 192000.0, 1 },  { 22050.0, 7 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.block) + " samples");
        ProcessorHarness h(c.rate, c.block);
        EXPECT_EQ(h.processor->getLatencySamples(), std::max(8, static_cast<int>(std::lround(c.rate * 0.0015))));
        h.set("harmony", 2.0f);
        h.set("echo", 1.0f);
        h.processor->pushAction(VX::StartStop, 0);
        const int half = h.ms(500);
        std::vector<float> left, right;
        h.run(half * 2,
              { { 0, M::on(48) }, { 0, M::on(52) }, { 0, M::on(55) }, { 3, M::on(72) }, { half / 2, M::off(72) },
                { half / 2, M::on(76) }, { half, M::on(53) }, { half + 1, M::off(52) }, { half + 3, M::cc(64, 127) } },
              &left, &right);
        ASSERT_EQ(left.size(), static_cast<size_t>(half * 2));
        EXPECT_TRUE(allFinite(left));
        EXPECT_TRUE(allFinite(right));
        EXPECT_GT(VXTest::rms(left), 0.005);
        EXPECT_GT(VXTest::rms(right), 0.005);
        EXPECT_LE(VXTest::peak(left), 1.0f);
        EXPECT_LE(VXTest::peak(right), 1.0f);
        EXPECT_TRUE(h.engine().running);
    }
}

TEST_F(ProcessorRender, HostBlocksOfAnySizeGiveTheSameSamples)
{
    // A host that plays keys, the pedal and a chord change, asks for the ending and lets the tails ring
    // out hears the same samples whether it cuts its blocks at 512, 7 or single samples. The front panel's
    // commands arrive with a block, so the ending is asked for where every block size has a block start.
    const struct
    {
        double rate;
        int block;
    } cases[] = { { 96000.0, 7 }, { 44100.0, 1 }, { 44100.0, 7 } };
    constexpr int kCommon = 7 * 512;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, blocks of " + std::to_string(c.block));
        auto perform = [&c](int block) {
            ProcessorHarness h(c.rate, block);
            h.set("harmony", 2.0f);
            h.set("echo", 1.0f);
            h.set("rhythm", 14.0f); // Waltz
            h.set("chordPattern", 5.0f);
            h.processor->pushAction(VX::SyncStart, 0);
            auto at = [&c](double seconds) { return static_cast<int>(std::lround(seconds * c.rate)); };
            std::vector<float> left, right;
            const int ending = (at(4.0) / kCommon + 1) * kCommon;
            h.run(ending,
                  { { 0, M::on(48) }, { 0, M::on(52) }, { at(0.01), M::on(55) }, { at(0.8), M::on(72) },
                    { at(1.0), M::cc(64, 127) }, { at(1.2), M::off(72) }, { at(1.5), M::on(76) },
                    { at(1.9), M::cc(64, 0) }, { at(2.2), M::off(48) }, { at(2.2), M::off(52) },
                    { at(2.2), M::off(55) }, { at(2.21), M::on(53) }, { at(2.21), M::on(57) },
                    { at(2.22), M::on(48) }, { at(3.0), M::off(76) } },
                  &left, &right);
            h.processor->pushAction(VX::IntroEnding, 0);
            h.run(at(10.0), {}, &left, &right);
            return std::make_pair(left, right);
        };
        const auto whole = perform(512);
        const auto cut = perform(c.block);
        const std::size_t tail = whole.first.size() - static_cast<std::size_t>(c.rate);
        ASSERT_GT(VXTest::peak(whole.first.data() + tail - 4 * static_cast<std::size_t>(c.rate),
                               static_cast<std::size_t>(c.rate)), 0.0f) << "a tail rings out";
        const long first = VXTest::firstDifference(whole.first, whole.second, cut.first, cut.second);
        EXPECT_EQ(first, -1) << "differs from " << static_cast<double>(first) / c.rate << " s on";
    }
}

TEST_F(ProcessorRender, ABlockOfNoSamplesStillTakesItsEvents)
{
    ProcessorHarness h(48000.0, 512);
    h.runBlock(0, { { 0, M::on(72) } });
    EXPECT_TRUE(h.engine().soloKeys[72]);
}

TEST_F(ProcessorRender, ManyBlocksWithMidiSysexAndRunningAccompanimentAllocateNothing)
{
    constexpr int blockSize = 256;
    constexpr int blocks = 3000; // 16 s at 48 kHz
    ProcessorHarness h(48000.0, blockSize);
    h.set("harmony", 2.0f);
    h.set("echo", 1.0f);
    h.set("autoFill", 1.0f);
    h.processor->pushAction(VX::StartStop, 0);

    // Everything a block receives is built beforehand: building MIDI buffers allocates, and that is
    // the host's business, not the audio thread's.
    const int chords[4][3] = { { 48, 52, 55 }, { 45, 48, 52 }, { 41, 45, 48 }, { 43, 47, 50 } };
    std::vector<juce::MidiBuffer> midi(blocks);
    for (int b = 0; b < blocks; ++b)
    {
        auto& m = midi[static_cast<size_t>(b)];
        m.ensureSize(4096); // room for the on-screen keyboard's events
        if (b % 40 == 0)
        {
            const auto& prev = chords[(b / 40 + 3) % 4];
            const auto& next = chords[(b / 40) % 4];
            for (int k = 0; k < 3; ++k)
                m.addEvent(M::off(prev[k]), 0);
            for (int k = 0; k < 3; ++k)
                m.addEvent(M::on(next[k]), 5 + k);
        }
        if (b % 7 == 0)
            m.addEvent(M::on(64 + (b / 7) % 12), 100);
        if (b % 7 == 3)
            m.addEvent(M::off(64 + (b / 7) % 12), 17);
        if (b % 100 == 50)
            m.addEvent(M::cc(64, 127), 3);
        if (b % 100 == 90)
            m.addEvent(M::cc(64, 0), 200);
        if (b == 2500)
            m.addEvent(M::cc(123, 0), 128);
        // System exclusive of many lengths, some beside notes at the same sample.
        if (b % 50 == 7)
        {
            const std::vector<juce::uint8> payload(std::size_t(4 + (b * 37) % 1500), 0x11);
            m.addEvent(juce::MidiMessage::createSysExMessage(payload.data(), int(payload.size())), (b / 50) % 2 == 0 ? 100 : 31);
        }
    }

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer warmUp;
    for (int i = 0; i < 8; ++i)
        h.processor->processBlock(buffer, warmUp);

    {
        // The counter does see this program's allocations.
        VXTest::AllocationCounter counter;
        auto probe = std::make_unique<int>(1);
        ASSERT_EQ(counter.count(), 1u);
    }

    std::size_t allocations = 0;
    double energy = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        // Message-thread work between blocks: commands, parameter moves and on-screen keys.
        if (b % 500 == 250)
            h.processor->pushAction(VX::Fill, 0);
        if (b % 500 == 400)
            h.processor->pushAction(VX::Variation, (b / 500) % 4);
        if (b == 1000)
            h.set("bassPattern", 3.0f);
        if (b == 1500)
            h.set("chordPattern", 5.0f);
        if (b == 1800)
            h.set("soloTone", 6.0f);
        if (b % 300 == 10)
            h.processor->keyboardState.noteOn(1, 79, 0.8f);
        if (b % 300 == 20)
            h.processor->keyboardState.noteOff(1, 79, 0.0f);
        if (b == 2600)
            h.processor->pushAction(VX::StartStop, 0);

        VXTest::AllocationCounter counter;
        h.processor->processBlock(buffer, midi[static_cast<size_t>(b)]);
        allocations += counter.count();
        energy += buffer.getRMSLevel(0, 0, blockSize);
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(energy, 1.0); // it did play
    EXPECT_TRUE(h.engine().running);
}
