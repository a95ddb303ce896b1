#include "AllocationCounter.h"
#include "AudioMeasure.h"
#include "EngineHarness.h"

#include <gtest/gtest.h>

using namespace VXTest;

// Everything the audio thread does, over many blocks, with nothing allocated. This is the first
// engine of the program, so a table that preparation failed to build would be built (and counted) here.
TEST(EngineAllocation, RenderingAllocatesNothing)
{
    VX::EngineSettings s = drySettings();
    s.rhythm = 1;      // E.Piano chords through the chorus
    s.soloTone = 12;   // String Machine through the ensemble
    s.harmony = 2;
    s.echo = true;
    s.reverb = 0.4f;
    s.speaker = true;
    s.autoFillBars = 4;
    auto e = makeEngine(s, 48000.0, 512);

    std::vector<float> l(512), r(512);
    std::size_t allocations = 0;
    double level = 0.0;
    {
        AllocationCounter counter;
        chordKeysDown(*e, { 48, 52, 55 });
        e->action(VX::StartStop, 0);
        for (int n : { 72, 74, 76, 77, 79, 81, 83, 84 })
            soloDown(*e, n);
        for (int block = 0; block < 1200; ++block)
        {
            e->process(l.data(), r.data(), block % 3 == 0 ? 512 : 200 + block % 300);
            level = std::max(level, rms(l.data(), 200));
            switch (block)
            {
                case 100: chordKeysUp(*e, { 48, 52, 55 }); chordKeysDown(*e, { 45, 48, 52 }); break;
                case 200: e->action(VX::Fill, 0); break;
                case 300: s.bassPattern = 3; s.chordPattern = 4; e->setSettings(s); break; // first bank use
                case 400: e->action(VX::Break, 0); break;
                case 500: e->action(VX::Variation, 3); break;
                case 600: s.rhythm = 14; e->setSettings(s); break; // a 12-step rhythm at the next bar line
                case 700: soloUp(*e, 72); soloUp(*e, 76); break;
                case 800: chordKeysDown(*e, { 50, 53, 57, 60 }); break;
                case 900: e->action(VX::IntroEnding, 0); break;
                case 1000: e->action(VX::StartStop, 0); break;
                default: break;
            }
        }
        allocations = counter.count();
    }
    EXPECT_GT(level, 0.01);
    EXPECT_EQ(allocations, 0u);
}
