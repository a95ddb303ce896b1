// A bounded random search over damaged songs: a valid song is mutated (bytes flipped, pieces cut,
// repeated or inserted, numbers replaced by extreme and non-finite ones, the length field and the end of
// the block changed) and restored. Nothing may crash, what is restored must stay inside the ranges the
// engine relies on, and what is saved afterwards must be read again as the same song. The sanitizer
// build of this program runs the same loop.
#include "ProcessorHarness.h"
#include "SongStateSamples.h"

#include <content/Rhythms.h>
#include <dsp/Xorshift.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using VXTest::ProcessorHarness;

namespace
{
const char* const kTokens[] = {
    "nan", "inf", "-inf", "1e999", "-1e999", "1e38", "-99999999999", "99999999999", "-1", "0", "4096", "2147483648",
    "<E/>", "<E bar='300' step='99'/>", "<Custom>", "</Custom>", "<Loop>", "</Loop>", "<Tone part='solo'/>",
    "<Rhythm index='3'><Section which='5' bars='4' s0='x'/></Rhythm>", "<Part key='-7' var0='RRRR'/>",
    "\"", "'", "<", ">", "/>", "&amp;", "&#0;", "&#x1F3B9;", "&bogus;", "\xff", "\xc3", "<![CDATA[x]]>", "<!-- -->",
    "<Vexolin>", "</Vexolin>", "<?xml version='1.0'?>", " ", ",", ",,,,,,,,,,,,,,,,,,,,",
    // Markup hidden in overlong forms, bytes no strict UTF-8 holds, and what the framework's tree would
    // take from a parameter element: foreign tags, base64 attributes, text that grows when escaped.
    "\xC0\xBC", "\xC0\xBE", "\xC0\xA2", "\xE0\x80\xBC", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF0\x9F\x8E\xB9",
    " base64:x=\"-1.\"", " base64:value=\"AAAA\"", "<X id=\"tempo\" value=\"nan\"/>", "<PARAM id=\"tempo\" value=\"1e30\"/>",
    "\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"",
};

class Mutator
{
public:
    explicit Mutator(std::uint32_t seed) : random(seed) {}

    int below(int n) { return n <= 0 ? 0 : static_cast<int>(random.next() % static_cast<std::uint32_t>(n)); }

    void mutate(std::string& s)
    {
        const int count = 1 + below(4);
        for (int m = 0; m < count; ++m)
        {
            const int at = below(int(s.size()) + 1);
            switch (below(8))
            {
                case 0:
                    if (!s.empty())
                        s[std::size_t(std::min(at, int(s.size()) - 1))] = static_cast<char>(random.next());
                    break;
                case 1:
                    s.erase(std::size_t(at), std::size_t(below(64)));
                    break;
                case 2:
                    s.insert(std::size_t(at), s.substr(std::size_t(at), std::size_t(below(400))));
                    break;
                case 3:
                    s.insert(std::size_t(at), kTokens[below(int(std::size(kTokens)))]);
                    break;
                default:
                    replaceNumber(s, at);
                    break;
            }
        }
    }

    // The next quoted attribute value from `at` becomes an extreme or non-finite number.
    void replaceNumber(std::string& s, int at)
    {
        const auto open = s.find('"', std::size_t(at));
        if (open == std::string::npos)
            return;
        const auto close = s.find('"', open + 1);
        if (close == std::string::npos)
            return;
        s.replace(open + 1, close - open - 1, kTokens[below(12)]);
    }

    juce::MemoryBlock block(const std::string& xml)
    {
        juce::MemoryBlock b = VXTest::wrapped(xml);
        switch (below(8))
        {
            case 0:
            {
                const auto length = static_cast<juce::uint32>(random.next());
                b.copyFrom(&length, 4, 4);
                break;
            }
            case 1:
                b.setSize(std::size_t(below(int(b.getSize()))) + 1);
                break;
            default:
                break;
        }
        return b;
    }

private:
    VX::Xorshift random;
};

// What the engine indexes with or feeds back must be inside its ranges after any restore.
void expectSane(VexolinProcessor& p)
{
    const VX::Engine& e = p.engineState();
    const int state = e.looperState;
    EXPECT_TRUE(state == VX::Idle || state == VX::Playing || state == VX::Stopped) << state;
    const int count = e.loopCount;
    ASSERT_GE(count, 0);
    ASSERT_LE(count, VX::Engine::kMaxLoopEvents);
    EXPECT_GE(e.loopBars, 1);
    EXPECT_LE(e.loopBars, 256);
    for (int i = 0; i < count; ++i)
    {
        const auto& ev = e.loopEvents[i];
        ASSERT_TRUE(ev.bar >= 0 && ev.bar < e.loopBars && ev.step >= 0 && ev.step <= 15) << "event " << i;
        ASSERT_TRUE(ev.kind >= 0 && ev.kind <= 3 && ev.arg >= 0 && ev.arg <= 3) << "event " << i;
        ASSERT_TRUE(ev.chord.root >= -1 && ev.chord.root <= 11 && ev.chord.type >= 0 && ev.chord.type <= 18) << "event " << i;
        if (i > 0)
        {
            const auto& prev = e.loopEvents[i - 1];
            ASSERT_TRUE(prev.bar < ev.bar || (prev.bar == ev.bar && prev.step <= ev.step)) << "event " << i;
        }
    }

    ASSERT_NE(p.publishedEdits(), nullptr);
    for (const auto& [index, r] : p.edits.rhythms)
    {
        ASSERT_TRUE(index >= 0 && index < 16);
        EXPECT_TRUE(r.kit >= -1 && r.kit <= 5);
        EXPECT_TRUE(std::isfinite(r.swing));
        for (float t : r.tune)
            EXPECT_TRUE(t >= -12.0f && t <= 12.0f);
        for (int s = 0; s < 6; ++s)
        {
            const std::size_t length = std::size_t(r.sections[std::size_t(s)].bars * VX::factoryRhythms()[std::size_t(index)].stepsPerBar);
            for (const auto& line : r.sections[std::size_t(s)].lines)
            {
                if (r.edited[std::size_t(s)] && !line.empty())
                {
                    EXPECT_EQ(line.size(), length);
                }
            }
        }
    }
    for (const auto* lines : { &p.edits.bassLines, &p.edits.chordLines })
        for (const auto& [key, edit] : *lines)
        {
            EXPECT_TRUE(edit.voicing >= -1 && edit.voicing <= 3);
            for (const auto& line : edit.lines)
                EXPECT_LE(line.size(), 64u);
        }
    for (const auto* tones : { &p.edits.bassTones, &p.edits.chordTones, &p.edits.soloTones })
        for (const auto& [key, t] : *tones)
        {
            EXPECT_LE(t.name.size(), 64u);
            EXPECT_TRUE(t.wave >= 0 && t.wave <= 5 && t.bits >= 2 && t.bits <= 16 && t.octave >= -2 && t.octave <= 2);
            for (float v : { t.pulseWidth, t.detune, t.bar16, t.bar8, t.bar4, t.bar223, t.fmRatio, t.fmIndex, t.fmDecay,
                             t.noise, t.attack, t.decay, t.sustain, t.release, t.cutoff, t.keyTrack, t.filterEnv,
                             t.filterDecay, t.resonance, t.vibRate, t.vibDepth, t.vibDelay, t.romRate, t.gain, t.glide,
                             t.octaveUp })
                EXPECT_TRUE(std::isfinite(v));
        }
    for (auto* param : p.getParameters())
        EXPECT_TRUE(std::isfinite(param->getValue()));
}

// A song read from any state saves within the reader's bounds, and a fresh instance reads that save
// into a song that saves to the same bytes.
void expectSurvivesItsOwnSave(VexolinProcessor& p)
{
    const juce::MemoryBlock saved = VXTest::saved(p);
    ASSERT_LE(saved.getSize(), 4u * 1024u * 1024u);
    VexolinProcessor fresh;
    VXTest::restore(fresh, saved);
    ASSERT_NE(fresh.publishedEdits(), nullptr) << "the save was refused";
    EXPECT_TRUE(VXTest::saved(fresh) == saved);
}
} // namespace

TEST(SongStateFuzz, MutatedSongsNeverBreakTheProcessor)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    VexolinProcessor source;
    source.edits = VXTest::everyMapEdits();
    VXTest::installLoop(source.engineState(), VX::Playing, 4, 1, true,
                        { VXTest::chordEvent(0, 0, 9, 1), VXTest::otherEvent(1, 4, 1, 2), VXTest::chordEvent(2, 6, 7, 2, 11),
                          VXTest::otherEvent(3, 0, 3, 0) });
    const std::string song = VXTest::xmlText(VXTest::saved(source));

    ProcessorHarness h(48000.0, 128);
    VXTest::restore(*h.processor, VXTest::saved(source));
    Mutator mutator(static_cast<std::uint32_t>(juce::SystemStats::getEnvironmentVariable("VEXOLIN_FUZZ_SEED", "1592627764").getLargeIntValue()));
    // VEXOLIN_FUZZ_ROUNDS runs a longer search by hand; the suite keeps to a few thousand rounds.
    const int kRounds = std::max(100, juce::SystemStats::getEnvironmentVariable("VEXOLIN_FUZZ_ROUNDS", "4000").getIntValue());
    int accepted = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        const auto before = h.processor->publishedEdits();
        std::string xml = song;
        mutator.mutate(xml);
        const juce::MemoryBlock block = mutator.block(xml);
        h.processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        SCOPED_TRACE("round " + std::to_string(round));
        if (h.processor->publishedEdits() != before)
        {
            ++accepted;
            expectSurvivesItsOwnSave(*h.processor);
        }
        expectSane(*h.processor);
        if (::testing::Test::HasFailure())
            break;
        if (round % 20 == 0)
        {
            h.processor->pushAction(VX::StartStop, 0);
            std::vector<float> left;
            h.run(1024, { { 0, ProcessorHarness::on(72) }, { 512, ProcessorHarness::off(72) } }, &left);
            for (float v : left)
                ASSERT_TRUE(std::isfinite(v));
        }
    }
    // Many damaged songs are still songs: the search reaches the reader, not only the gate.
    EXPECT_GT(accepted, kRounds / 10);
    std::printf("%d of %d damaged songs were read\n", accepted, kRounds);
}
