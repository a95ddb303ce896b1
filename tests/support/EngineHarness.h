#pragma once
#include "AudioMeasure.h"
#include "arranger/Engine.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

// Drives a VX::Engine the way the processor does: settings, chord keys with the detection countdown,
// solo keys and commands, and renders audio. Header-only so every engine test can share it.
namespace VXTest
{
struct Stereo
{
    std::vector<float> left, right;
};

// Settings that keep the output plain: no reverb, no speaker colouring, no echo.
inline VX::EngineSettings drySettings()
{
    VX::EngineSettings s;
    s.reverb = 0.0f;
    s.speaker = false;
    s.echo = false;
    return s;
}

inline std::unique_ptr<VX::Engine> makeEngine(const VX::EngineSettings& s = drySettings(), double rate = 48000.0,
                                              int block = 512, const VX::Overrides* edits = nullptr)
{
    auto e = std::make_unique<VX::Engine>();
    e->setSettings(s);
    e->overrides = e->appliedOverrides = edits;
    e->prepare(rate, block);
    return e;
}

// Something done to the engine at a sample position, as a host does it between two calls.
struct Cue
{
    long at;
    std::function<void(VX::Engine&)> act;
};

// Renders n samples in calls of the given sizes in turn, cut at every cue (given in time order), and acts
// on each cue at its position.
inline Stereo renderCut(VX::Engine& e, long n, const std::vector<int>& pieces, const std::vector<Cue>& cues = {})
{
    Stereo out;
    out.left.assign(std::size_t(n), 0.0f);
    out.right.assign(std::size_t(n), 0.0f);
    std::size_t next = 0;
    for (long done = 0, i = 0; done < n; ++i)
    {
        for (; next < cues.size() && cues[next].at <= done; ++next)
            cues[next].act(e);
        long m = std::min<long>(pieces[std::size_t(i) % pieces.size()], n - done);
        if (next < cues.size())
            m = std::min(m, cues[next].at - done);
        e.process(out.left.data() + done, out.right.data() + done, int(m));
        done += m;
    }
    return out;
}

inline long firstDifference(const Stereo& a, const Stereo& b)
{
    return firstDifference(a.left, a.right, b.left, b.right);
}

inline Stereo render(VX::Engine& e, int n, int piece = 0)
{
    Stereo out;
    out.left.assign(std::size_t(n), 0.0f);
    out.right.assign(std::size_t(n), 0.0f);
    if (piece <= 0)
        piece = n;
    for (int done = 0; done < n;)
    {
        const int m = std::min(piece, n - done);
        e.process(out.left.data() + done, out.right.data() + done, m);
        done += m;
    }
    return out;
}

// Chord keys as the processor marks them: each key restarts the 30 ms detection countdown.
inline void chordKeysDown(VX::Engine& e, std::initializer_list<int> notes)
{
    for (int n : notes)
    {
        e.chordKeys[n] = true;
        e.detectCountdown = std::max(1, int(e.sampleRate * 0.03));
        if (e.syncArmed && !e.running)
        {
            e.syncArmed = false;
            e.startPending = true;
        }
    }
}

inline void chordKeysUp(VX::Engine& e, std::initializer_list<int> notes)
{
    for (int n : notes)
        e.chordKeys[n] = false;
}

// Holds a chord and renders until it is recognised.
inline void holdChord(VX::Engine& e, std::initializer_list<int> notes)
{
    chordKeysDown(e, notes);
    render(e, e.detectCountdown + 1);
}

inline void soloDown(VX::Engine& e, int note, float velocity = 0.8f)
{
    if (e.soloKeys[note] || e.sustainedKeys[note])
        e.releaseSoloKey(note);
    e.soloKeys[note] = true;
    e.sustainedKeys[note] = false;
    e.soloKeyOn(note, velocity);
}

inline void soloUp(VX::Engine& e, int note)
{
    if (!e.soloKeys[note])
        return;
    e.soloKeys[note] = false;
    if (e.pedal)
        e.sustainedKeys[note] = true;
    else
        e.releaseSoloKey(note);
}

// The sustain pedal goes down or up; letting it go releases every key it kept sounding.
inline void sustainPedal(VX::Engine& e, bool down)
{
    e.pedal = down;
    if (down)
        return;
    for (int n = 0; n < 128; ++n)
        if (e.sustainedKeys[n])
        {
            e.sustainedKeys[n] = false;
            e.releaseSoloKey(n);
        }
}

// Renders one sample at a time and returns the sample index (from now) at which each of the next
// `count` steps is played.
inline std::vector<long> stepTimes(VX::Engine& e, int count, long limit = 10000000)
{
    std::vector<long> times;
    float l = 0.0f, r = 0.0f;
    int lastStep = e.step, lastBar = e.bar;
    for (long k = 0; k < limit && int(times.size()) < count; ++k)
    {
        e.process(&l, &r, 1);
        if (e.step != lastStep || e.bar != lastBar)
            times.push_back(k);
        lastStep = e.step;
        lastBar = e.bar;
    }
    return times;
}

// Number of sounding voices of a synth that play `note`, not in release.
inline int voicesOn(const VX::ToneSynth& synth, int note)
{
    int n = 0;
    for (const auto& v : synth.voices)
        if (v.active && v.note == note && v.stage != VX::ToneSynth::kRelease)
            ++n;
    return n;
}

inline std::vector<int> soundingNotes(const VX::ToneSynth& synth)
{
    std::vector<int> notes;
    for (const auto& v : synth.voices)
        if (v.active && v.stage != VX::ToneSynth::kRelease)
            notes.push_back(v.note);
    std::sort(notes.begin(), notes.end());
    return notes;
}
} // namespace VXTest
