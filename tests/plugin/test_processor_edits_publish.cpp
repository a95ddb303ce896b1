// Publication while audio runs: one thread renders block after block while this thread, as the
// message thread, changes and publishes the edits and saves and restores songs. The audio thread must
// never read a released snapshot (the sanitizer build of this program reports any such read).
#include "ProcessorHarness.h"
#include "SongStateSamples.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using VXTest::ProcessorHarness;
using M = ProcessorHarness;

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

    const auto start = std::chrono::steady_clock::now();
    int publications = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2200))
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
    stop = true;
    audio.join();

    EXPECT_GT(publications, 100);
    EXPECT_GT(blocks.load(), 100);
    EXPECT_TRUE(finite.load());
    // Snapshots were released while audio ran, and the last block played the newest one.
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(h.engine().appliedOverrides, p.publishedEdits().get());
}
