/*
 * Builds fixtures and comparison helpers for the song-state tests. everyFieldTone and
 * everyMapEdits fill an Overrides with edits in all six maps. installLoop and the two event
 * builders put a recorded loop into an Engine under its loop lock. saved, restore, wrapped and
 * xmlText move a song to and from the processor's state bytes. The expectSame helpers compare
 * field by field, so a gtest failure names the field that differs, and expectSameEdits checks only
 * what a saved song keeps: sections and lines whose edited flag is set.
 */
#pragma once
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <string>

// Sample songs for the song-state tests: edits in every map, tones with every field off its default,
// a recorded loop, and comparisons that name the first field that differs.
namespace VXTest
{
// A tone whose every field differs from the ToneDef defaults and from the factory tones.
inline VX::ToneDef everyFieldTone(float shift)
{
    // Every field is assigned, so any field that a save or restore drops shows up in
    // expectSameTone. The shift gives the four tones in everyMapEdits different values.
    VX::ToneDef t;
    // The name carries the shift in tenths: for example, shift 0.3 gives 0.3f * 10.0f = 3, and so
    // "Edited 3".
    t.name = "Edited " + std::to_string(static_cast<int>(shift * 10.0f));
    t.wave = VX::kWaveFm;
    t.pulseWidth = 0.31f + shift;
    t.detune = 7.3f + shift;
    t.bar16 = 0.21f;
    t.bar8 = 0.62f;
    t.bar4 = 0.43f;
    t.bar223 = 0.14f;
    t.fmRatio = 2.5f + shift;
    t.fmIndex = 1.7f;
    t.fmDecay = 0.6f;
    t.noise = 0.05f;
    t.attack = 0.012f;
    t.decay = 0.45f;
    t.sustain = 0.55f;
    t.release = 0.33f;
    t.cutoff = 2345.6f + shift;
    t.keyTrack = 0.35f;
    t.filterEnv = 1.25f;
    t.filterDecay = 0.27f;
    t.resonance = 0.41f;
    t.vibRate = 4.9f;
    t.vibDepth = 0.15f;
    t.vibDelay = 0.22f;
    t.romRate = 11025.0f;
    t.bits = 10;
    t.octave = 1;
    t.gain = 0.8f + shift;
    t.glide = 0.04f;
    t.chorus = true;
    t.ensemble = true;
    t.octaveUp = 0.25f;
    return t;
}

// Edits in every one of the six maps, including a 12-step line key and both fills.
inline VX::Overrides everyMapEdits()
{
    // Each operator[] below creates its map entry. An entry exists whether or not any of its
    // edited flags is set.
    VX::Overrides e;
    VX::RhythmEdit& r = e.rhythms[0];
    r.kit = 3;
    r.swing = 0.6f;
    // Tunings step by 0.25 from -1.5, so drum 0 gets -1.5 and drum 6 gets 0.0. expectSameEdits
    // compares them to within 0.005 rather than exactly.
    for (int i = 0; i < VX::kDrumCount; ++i)
        r.tune[std::size_t(i)] = -1.5f + 0.25f * static_cast<float>(i);
    // Each line here is bars times 16 characters long: 16 for this one-bar section and 32 for the
    // two bars of section 5.
    r.sections[0].bars = 1;
    r.sections[0].lines[0] = "x...x...x...x...";
    r.sections[0].lines[1] = "....X.......X..g";
    // The edited flag decides which sections a save keeps. The comparison skips sections whose
    // flag is off.
    r.edited[0] = true;
    r.sections[5].bars = 2;
    r.sections[5].lines[4] = "xxxxxxxxxxxxxxxx?.?.?.?.?.?.?.?.";
    r.edited[5] = true;
    // Rhythm 14 carries the 12-character line, which is the 12-step case. Its kit and swing of -1
    // must come back exactly, because expectSameEdits compares them with equality.
    e.rhythms[14].kit = -1;
    e.rhythms[14].swing = -1.0f;
    e.rhythms[14].sections[2].bars = 1;
    e.rhythms[14].sections[2].lines[3] = "x..x..x..x..";
    e.rhythms[14].edited[2] = true;

    // Line keys follow the rule the edits tests show: twice the selection, plus one on a 12-step
    // rhythm. So 200 and 6 are 16-step keys, and 229 is the 12-step key of selection 114.
    e.bassLines[200].lines[0] = "R...5...R...5...";
    e.bassLines[200].edited[0] = true;
    e.bassLines[6].lines[2] = "R.R.R.R.R.R.R.R.";
    e.bassLines[6].edited[2] = true;
    e.chordLines[229].lines[1] = "X..x..X..x..";
    e.chordLines[229].edited[1] = true;
    e.chordLines[229].voicing = VX::Shell;
    // Key 200 carries only a voicing and no edited line. expectSameLines therefore compares its
    // voicing and its all-false flags, but no line text.
    e.chordLines[200].voicing = VX::Power;

    // Tone maps are keyed by the selection alone. Each entry gets its own shift, so a tone
    // restored under the wrong key fails the name and float checks.
    e.bassTones[100] = everyFieldTone(0.0f);
    e.chordTones[100] = everyFieldTone(0.1f);
    e.soloTones[0] = everyFieldTone(0.2f);
    e.soloTones[15] = everyFieldTone(0.3f);
    return e;
}

// Exact equality on every field: a round trip must give back the very same float values, not near
// ones.
inline void expectSameTone(const VX::ToneDef& a, const VX::ToneDef& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.wave, b.wave);
    EXPECT_EQ(a.pulseWidth, b.pulseWidth);
    EXPECT_EQ(a.detune, b.detune);
    EXPECT_EQ(a.bar16, b.bar16);
    EXPECT_EQ(a.bar8, b.bar8);
    EXPECT_EQ(a.bar4, b.bar4);
    EXPECT_EQ(a.bar223, b.bar223);
    EXPECT_EQ(a.fmRatio, b.fmRatio);
    EXPECT_EQ(a.fmIndex, b.fmIndex);
    EXPECT_EQ(a.fmDecay, b.fmDecay);
    EXPECT_EQ(a.noise, b.noise);
    EXPECT_EQ(a.attack, b.attack);
    EXPECT_EQ(a.decay, b.decay);
    EXPECT_EQ(a.sustain, b.sustain);
    EXPECT_EQ(a.release, b.release);
    EXPECT_EQ(a.cutoff, b.cutoff);
    EXPECT_EQ(a.keyTrack, b.keyTrack);
    EXPECT_EQ(a.filterEnv, b.filterEnv);
    EXPECT_EQ(a.filterDecay, b.filterDecay);
    EXPECT_EQ(a.resonance, b.resonance);
    EXPECT_EQ(a.vibRate, b.vibRate);
    EXPECT_EQ(a.vibDepth, b.vibDepth);
    EXPECT_EQ(a.vibDelay, b.vibDelay);
    EXPECT_EQ(a.romRate, b.romRate);
    EXPECT_EQ(a.bits, b.bits);
    EXPECT_EQ(a.octave, b.octave);
    EXPECT_EQ(a.gain, b.gain);
    EXPECT_EQ(a.glide, b.glide);
    EXPECT_EQ(a.chorus, b.chorus);
    EXPECT_EQ(a.ensemble, b.ensemble);
    EXPECT_EQ(a.octaveUp, b.octaveUp);
}

inline void expectSameLines(const std::map<int, VX::PartEdit>& a, const std::map<int, VX::PartEdit>& b)
{
    // The sizes must match first. The count check on each key then makes both maps hold the same
    // keys.
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [key, edit] : a)
    {
        SCOPED_TRACE("line key " + std::to_string(key));
        // The ASSERT returns from this helper on a missing key, before b.at would throw.
        ASSERT_EQ(b.count(key), 1u);
        const VX::PartEdit& other = b.at(key);
        EXPECT_EQ(edit.voicing, other.voicing);
        EXPECT_EQ(edit.edited, other.edited);
        for (int i = 0; i < 4; ++i)
        {
            // Line text is compared only in slots flagged as edited. The voicing and the flag
            // array itself are compared above for every key.
            if (edit.edited[std::size_t(i)])
            {
                EXPECT_EQ(edit.lines[std::size_t(i)], other.lines[std::size_t(i)]);
            }
        }
    }
}

inline void expectSameTones(const std::map<int, VX::ToneDef>& a, const std::map<int, VX::ToneDef>& b)
{
    // Same key-by-key pattern as expectSameLines, with the whole tone compared through
    // expectSameTone.
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [key, tone] : a)
    {
        SCOPED_TRACE("tone key " + std::to_string(key));
        ASSERT_EQ(b.count(key), 1u);
        expectSameTone(tone, b.at(key));
    }
}

// Equal as far as a song can carry them: only edited sections and lines are saved.
inline void expectSameEdits(const VX::Overrides& a, const VX::Overrides& b)
{
    ASSERT_EQ(a.rhythms.size(), b.rhythms.size());
    for (const auto& [index, edit] : a.rhythms)
    {
        SCOPED_TRACE("rhythm " + std::to_string(index));
        ASSERT_EQ(b.rhythms.count(index), 1u);
        const VX::RhythmEdit& other = b.rhythms.at(index);
        EXPECT_EQ(edit.kit, other.kit);
        EXPECT_EQ(edit.swing, other.swing);
        // Tunings are the one field compared with a tolerance (0.005), so a small rounding in the
        // saved form still passes.
        for (int i = 0; i < VX::kDrumCount; ++i)
            EXPECT_NEAR(edit.tune[std::size_t(i)], other.tune[std::size_t(i)], 0.005f) << "tuning " << i;
        EXPECT_EQ(edit.edited, other.edited);
        // Six sections per rhythm. Unedited sections need not survive a save, so their bars and
        // lines are not compared.
        for (int s = 0; s < 6; ++s)
        {
            if (!edit.edited[std::size_t(s)])
                continue;
            EXPECT_EQ(edit.sections[std::size_t(s)].bars, other.sections[std::size_t(s)].bars) << "section " << s;
            EXPECT_EQ(edit.sections[std::size_t(s)].lines, other.sections[std::size_t(s)].lines) << "section " << s;
        }
    }
    {
        SCOPED_TRACE("bass lines");
        expectSameLines(a.bassLines, b.bassLines);
    }
    {
        SCOPED_TRACE("chord lines");
        expectSameLines(a.chordLines, b.chordLines);
    }
    {
        SCOPED_TRACE("bass tones");
        expectSameTones(a.bassTones, b.bassTones);
    }
    {
        SCOPED_TRACE("chord tones");
        expectSameTones(a.chordTones, b.chordTones);
    }
    {
        SCOPED_TRACE("solo tones");
        expectSameTones(a.soloTones, b.soloTones);
    }
}

// Installs a loop in the engine the way a restore does, under the looper lock.
inline void installLoop(VX::Engine& e, int state, int bars, int startVariation, bool arrangement,
                        const std::vector<VX::Engine::LoopEvent>& events)
{
    // All loop fields are written between lockLoop and unlockLoop, so anything that takes the same
    // lock sees either no loop or the whole one.
    e.lockLoop();
    // Precondition: events.size() must fit in loopEvents. The copy runs without a bound check.
    for (std::size_t i = 0; i < events.size(); ++i)
        e.loopEvents[i] = events[i];
    e.loopCount = static_cast<int>(events.size());
    e.loopBars = bars;
    e.loopStartVariation = startVariation;
    e.loopArrangement = arrangement;
    e.looperState = state;
    // Resets the playback position fields, so the installed loop is read again from its first
    // event.
    e.loopBar = -1;
    e.loopPlayIndex = 0;
    e.unlockLoop();
}

inline VX::Engine::LoopEvent chordEvent(int bar, int step, int root, int type, int bass = -1)
{
    // Kind 0 marks a chord event. A bass of -1 is the default when the chord has no separate bass
    // note.
    VX::Engine::LoopEvent ev;
    ev.bar = bar;
    ev.step = step;
    ev.kind = 0;
    ev.chord = VX::Chord { root, type, bass };
    return ev;
}

inline VX::Engine::LoopEvent otherEvent(int bar, int step, int kind, int arg)
{
    // For any non-chord kind: only kind and arg are set, and the chord field keeps LoopEvent's
    // default.
    VX::Engine::LoopEvent ev;
    ev.bar = bar;
    ev.step = step;
    ev.kind = kind;
    ev.arg = arg;
    return ev;
}

// The song as bytes, and back.
inline juce::MemoryBlock saved(VexolinProcessor& p)
{
    // Whatever the processor writes as its state, byte for byte.
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

inline void restore(VexolinProcessor& p, const juce::MemoryBlock& block)
{
    // The size is cast to int because setStateInformation takes an int size.
    p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// A state block around any XML text, as the framework wraps it.
inline juce::MemoryBlock wrapped(const std::string& xml)
{
    // Lays out a fixed int, then the text length, the text itself and a zero byte. xmlText strips
    // this layout again: 8 bytes in front and 1 at the end.
    juce::MemoryBlock block;
    {
        // The false argument makes writing start at the block's beginning. The stream is destroyed
        // when this scope ends, before the block is returned.
        juce::MemoryOutputStream out(block, false);
        out.writeInt(0x21324356);
        out.writeInt(static_cast<int>(xml.size()));
        out.write(xml.data(), xml.size());
        out.writeByte(0);
    }
    return block;
}

// `piece` written `times` times over.
inline std::string repeated(const std::string& piece, std::size_t times)
{
    std::string s;
    // Reserves the final size once, so long repeated pieces do not reallocate on every append.
    s.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}

// The XML text inside a saved block.
inline std::string xmlText(const juce::MemoryBlock& block)
{
    // Precondition: the block is at least 9 bytes. A 100-byte block, for example, yields 91
    // characters of text.
    return std::string(static_cast<const char*>(block.getData()) + 8, block.getSize() - 9);
}
} // namespace VXTest
