// Publication while audio runs: one thread renders block after block while this thread, as the
// message thread, changes and publishes the edits and saves and restores songs. The audio thread must
// never read a released snapshot (the sanitizer build of this program reports any such read), not
// even when a block stalls for far longer than the grace period.
#include "ProcessorHarness.h"
#include "SongStateSamples.h"

#include <AudioMeasure.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using VXTest::ProcessorHarness;
using M = ProcessorHarness;

namespace
{
// Waits for a state another thread brings about, for at most 20 s: a loaded machine may take long,
// a fixed wait would be either too short there or needlessly long elsewhere.
bool waitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

TEST(EditPublication, RenderingNeverReadsAReleasedSnapshotWhileTheMessageThreadPublishes)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    ProcessorHarness h(48000.0, 64);
    VexolinProcessor& p = *h.processor;

    // A song with a playing loop, restored now and then so the looper lock is contended too.
    VexolinProcessor source;
    source.edits = VXTest::everyMapEdits();
    VXTest::installLoop(source.engineState(), VX::Playing, 4, 0, true,
                        { VXTest::chordEvent(0, 0, 2, 1), VXTest::chordEvent(1, 8, 7, 2), VXTest::otherEvent(2, 0, 2, 0) });
    const juce::MemoryBlock song = VXTest::saved(source);

    p.publishEdits();
    const std::weak_ptr<const VX::Overrides> first = p.publishedEdits();
    p.pushAction(VX::StartStop, 0);

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::atomic<long> blocks { 0 };
    std::thread audio([&] {
        long n = 0;
        while (!stop.load())
        {
            // Solo notes keep the solo tone sounding; chord keys keep bass and chords moving.
            std::vector<VXTest::StampedMessage> events;
            if (n % 200 == 0)
                events = { { 0, M::on(72) }, { 1, M::on(40) }, { 2, M::on(43) } };
            else if (n % 200 == 100)
                events = { { 0, M::off(72) }, { 1, M::off(40) }, { 2, M::off(43) } };
            h.runBlock(64, events);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    if (!std::isfinite(h.buffer.getSample(ch, i)))
                        finite = false;
            blocks = ++n;
        }
    });

    // Publications go on until snapshots have been released while audio ran, whatever the load on
    // the machine makes of the pace of either thread.
    int publications = 0;
    const auto enough = [&] { return publications > 100 && blocks.load() > 100 && first.expired(); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!enough() && std::chrono::steady_clock::now() < deadline)
    {
        const int i = publications++;
        VX::RhythmEdit& r = p.edits.rhythms[0];
        r.kit = i % 6;
        r.tune[std::size_t(i % 16)] = float(i % 7) - 3.0f;
        p.edits.soloTones[0] = VXTest::everyFieldTone(float(i % 5) * 0.1f);
        p.edits.soloTones[0].octave = i % 2;
        p.edits.bassTones[100].cutoff = 300.0f + float(i % 50) * 20.0f;
        p.edits.chordLines[200].voicing = i % 4;
        p.setPartLine(VX::Bass, i % 4, i % 2 == 0 ? "R...5...R...5..." : "R.R.R.R.R.R.R.R.");
        VX::DrumSection section;
        section.bars = 1 + i % 2;
        section.lines[0] = std::string(std::size_t(16 * section.bars), i % 3 == 0 ? 'x' : '.');
        p.setDrumSection(i % 6, section);
        if (i % 40 == 39)
        {
            VXTest::restore(p, song);
            juce::MemoryBlock block;
            p.getStateInformation(block);
        }
        if (i % 100 == 50)
            p.pushAction(VX::Variation, i % 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The block running now may have begun before the last publication; the one after it has not.
    const long seen = blocks.load();
    EXPECT_TRUE(waitFor([&] { return blocks.load() >= seen + 2; }));
    stop = true;
    audio.join();

    EXPECT_GT(publications, 100);
    EXPECT_GT(blocks.load(), 100);
    EXPECT_TRUE(finite.load());
    // Snapshots were released while audio ran, and the last block played the newest one.
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(h.engine().appliedOverrides, p.publishedEdits().get());
}

namespace
{
// Holds the audio thread inside a block, after it has taken its snapshot, until released: the
// keyboard state tells its listeners about the block's notes on the audio thread.
class StallingListener : public juce::MidiKeyboardState::Listener
{
public:
    void handleNoteOn(juce::MidiKeyboardState*, int, int, float) override
    {
        stalled = true;
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void handleNoteOff(juce::MidiKeyboardState*, int, int, float) override {}

    std::atomic<bool> stalled { false };
    std::atomic<bool> released { false };
};
} // namespace

TEST(EditPublication, ABlockThatStallsPastTheGracePeriodKeepsItsSnapshotAlive)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    // Half-second blocks: the drums read the rhythm edit step by step all through one.
    constexpr int kBlock = 24000;
    ProcessorHarness h(48000.0, kBlock);
    VexolinProcessor& p = *h.processor;
    p.edits = VXTest::everyMapEdits(); // rhythm 0, the current one, has edited sections
    p.publishEditsAt(0.0);
    const std::weak_ptr<const VX::Overrides> held = p.publishedEdits();
    p.pushAction(VX::StartStop, 0);
    h.runBlock(kBlock);
    ASSERT_TRUE(h.engine().running);

    StallingListener listener;
    p.keyboardState.addListener(&listener);
    std::vector<float> left;
    std::thread audio([&] { h.runBlock(kBlock, { { 0, M::on(72) } }, &left); });
    ASSERT_TRUE(waitFor([&] { return listener.stalled.load(); }));

    // Two publications, the second far beyond the grace period of the first replacement.
    p.edits.rhythms[0].kit = 1;
    p.publishEditsAt(10000.0);
    const std::weak_ptr<const VX::Overrides> second = p.publishedEdits();
    p.edits.rhythms[0].kit = 2;
    p.publishEditsAt(20000.0);
    EXPECT_FALSE(held.expired()) << "the stalled block still reads it";
    EXPECT_TRUE(second.expired()) << "no block took it: released as soon as it was replaced";

    listener.released = true;
    audio.join();
    p.keyboardState.removeListener(&listener);
    ASSERT_EQ(left.size(), std::size_t(kBlock));
    EXPECT_GT(VXTest::peak(left), 0.01f) << "the stalled block went on playing";
    for (float v : left)
        ASSERT_TRUE(std::isfinite(v));

    // The next block takes the newest snapshot; the publication after it lets the old ones go.
    h.runBlock(64);
    EXPECT_EQ(h.engine().appliedOverrides, p.publishedEdits().get());
    p.publishEditsAt(30000.0);
    EXPECT_TRUE(held.expired());
    EXPECT_TRUE(second.expired());
}

TEST(EditPublication, AStalledBlockHoldsOnlyTheSnapshotItTookWhilePublicationsGoOn)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    ProcessorHarness h(48000.0, 512);
    VexolinProcessor& p = *h.processor;
    p.edits = VXTest::everyMapEdits();
    p.publishEditsAt(0.0);
    const std::weak_ptr<const VX::Overrides> held = p.publishedEdits();
    p.pushAction(VX::StartStop, 0);
    h.runBlock(512);

    StallingListener listener;
    p.keyboardState.addListener(&listener);
    std::vector<float> left;
    std::thread audio([&] { h.runBlock(512, { { 0, M::on(72) } }, &left); });
    ASSERT_TRUE(waitFor([&] { return listener.stalled.load(); }));

    // A publication every millisecond for two seconds, far past the grace period, while the block
    // stands still. Only the newest and the one the block reads may stay.
    std::vector<std::weak_ptr<const VX::Overrides>> alive;
    std::size_t mostAlive = 0;
    for (int i = 1; i <= 2000; ++i)
    {
        p.edits.rhythms[0].kit = i % 6;
        p.edits.soloTones[0].cutoff = 300.0f + float(i);
        p.publishEditsAt(double(i));
        alive.push_back(p.publishedEdits());
        alive.erase(std::remove_if(alive.begin(), alive.end(), [](const auto& w) { return w.expired(); }), alive.end());
        mostAlive = std::max(mostAlive, alive.size() + (held.expired() ? 0 : 1));
    }
    EXPECT_FALSE(held.expired()) << "the stalled block still reads it";
    EXPECT_LE(mostAlive, 3u);

    listener.released = true;
    audio.join();
    p.keyboardState.removeListener(&listener);
    ASSERT_EQ(left.size(), std::size_t(512));
    for (float v : left)
        ASSERT_TRUE(std::isfinite(v));

    // The next block plays the newest; the snapshot the stalled block held goes with the next
    // publication, and the one after the grace period lets that block's snapshot go as well.
    h.runBlock(512);
    EXPECT_EQ(h.engine().appliedOverrides, p.publishedEdits().get());
    const std::weak_ptr<const VX::Overrides> lastPlayed = p.publishedEdits();
    p.publishEditsAt(2001.0);
    EXPECT_TRUE(held.expired());
    EXPECT_FALSE(lastPlayed.expired()) << "within its grace period";
    h.runBlock(512);
    p.publishEditsAt(3100.0);
    EXPECT_TRUE(lastPlayed.expired());
}
