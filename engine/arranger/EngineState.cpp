#include "arranger/Engine.h"

#include <algorithm>
#include <cmath>

namespace VX
{
namespace
{
// Copies a tone into a synth without touching its voices (and without allocating). Edited tones come
// from song states and hosts as they were written, so their numbers are limited here, in the synth's copy.
void loadTone(ToneSynth& synth, const ToneDef& tone)
{
    synth.setTone(tone);
    limitToneFields(synth.tone);
    if (synth.mono)
        synth.glideTime = synth.tone.glide;
}

// A level or time as a caller hands it over: a NaN or an infinity takes the default, anything else is
// limited to the setting's range. The echo, reverb and speaker filters are recursive, and one value
// out of range (a huge level squares to an infinity) would stay in them for good.
float limited(float value, float fallback, float lo, float hi)
{
    return std::clamp(std::isfinite(value) ? value : fallback, lo, hi);
}

void limitSettings(EngineSettings& s)
{
    const EngineSettings d;
    s.drums = limited(s.drums, d.drums, 0.0f, 1.0f);
    s.bass = limited(s.bass, d.bass, 0.0f, 1.0f);
    s.chords = limited(s.chords, d.chords, 0.0f, 1.0f);
    s.solo = limited(s.solo, d.solo, 0.0f, 1.0f);
    s.volume = limited(s.volume, d.volume, 0.0f, 1.0f);
    s.reverb = limited(s.reverb, d.reverb, 0.0f, 1.0f);
    s.echoTime = limited(s.echoTime, d.echoTime, 10.0f, 2000.0f);
    // The shortest and the longest echo division.
    s.echoBeats = limited(s.echoBeats, d.echoBeats, 0.25f, 2.0f);
    s.echoRepeats = limited(s.echoRepeats, d.echoRepeats, 0.0f, 0.9f);
    s.echoLevel = limited(s.echoLevel, d.echoLevel, 0.0f, 1.0f);
    // The tempo keeps its own rule: anything not at least 30 (a NaN too) plays at 30.
    double t = s.tempo;
    if (!(t >= 30.0))
        t = 30.0;
    if (t > 300.0)
        t = 300.0;
    s.tempo = t;
}
} // namespace

Engine::Engine()
{
    for (auto& pair : harmonyNotes)
        pair[0] = pair[1] = 0;
}

int Engine::clampedRhythm() const noexcept
{
    const int count = int(factoryRhythms().size());
    return std::clamp(currentRhythm, 0, count - 1);
}

const Rhythm& Engine::rhythmNow() const { return factoryRhythms()[std::size_t(clampedRhythm())]; }

int Engine::stepsPerBar() const { return rhythmNow().stepsPerBar; }

double Engine::tempoNow() const noexcept
{
    // A demo's tempo is taken as the song gives it; 20 keeps the step clock finite whatever arrives.
    const double t = settings.tempo;
    return t >= 20.0 ? t : 20.0;
}

const RhythmEdit* Engine::rhythmEdit() const
{
    if (appliedOverrides == nullptr)
        return nullptr;
    const auto it = appliedOverrides->rhythms.find(currentRhythm);
    return it == appliedOverrides->rhythms.end() ? nullptr : &it->second;
}

int Engine::selectionKey(Part part) const
{
    const int x = part == Bass ? settings.bassPattern : settings.chordPattern;
    const int size = int(part == Bass ? bassBank().size() : chordBank().size());
    return (x > 0 && x < size) ? x : currentRhythm + 100;
}

int Engine::lineKey(Part part) const
{
    return selectionKey(part) * 2 + (stepsPerBar() == 12 ? 1 : 0);
}

const NotePattern& Engine::patternInUse(Part part) const
{
    const bool bass = part == Bass;
    const int x = bass ? settings.bassPattern : settings.chordPattern;
    const auto& bank = bass ? bassBank() : chordBank();
    if (x > 0 && x < int(bank.size()))
        return bank[std::size_t(x)];
    return bass ? rhythmNow().bass : rhythmNow().chords;
}

const std::string& Engine::lineFor(Part part, int v) const
{
    v = std::clamp(v, 0, 3);
    if (appliedOverrides != nullptr)
    {
        const auto& lines = part == Bass ? appliedOverrides->bassLines : appliedOverrides->chordLines;
        const auto it = lines.find(lineKey(part));
        if (it != lines.end() && it->second.edited[std::size_t(v)])
            return it->second.lines[std::size_t(v)];
    }
    const NotePattern& p = patternInUse(part);
    return stepsPerBar() == 12 ? p.lines12[std::size_t(v)] : p.lines16[std::size_t(v)];
}

const DrumSection& Engine::drumSectionFor(int which) const
{
    which = std::clamp(which, 0, kRhythmSections - 1);
    if (const RhythmEdit* edit = rhythmEdit())
        if (edit->edited[std::size_t(which)])
            return edit->sections[std::size_t(which)];
    return rhythmNow().sections[std::size_t(which)];
}

int Engine::fillFor(int v) const
{
    // Only a rhythm that has a factory FILL B uses it; an edited FILL B alone does not count.
    const bool hasFillB = rhythmNow().sections[kFillB].bars >= 1;
    return (hasFillB && (v == 2 || v == 3)) ? kFillB : kFillA;
}

void Engine::setSettings(const EngineSettings& s)
{
    const int previousMode = settings.chordMode;
    settings = s;
    limitSettings(settings);
    userSettings = settings;

    applyDemoSettings();

    // Clamp before comparing: an out-of-range index must not look like a new rhythm every block.
    const int r = std::clamp(settings.rhythm, 0, int(factoryRhythms().size()) - 1);
    if (r == currentRhythm)
        pendingRhythm = -1;
    else if (running)
        pendingRhythm = r;
    else
    {
        currentRhythm = r;
        cachedTone[0] = cachedTone[1] = -1;
        applyKit();
        applyTones();
    }
    applyTones();

    if (settings.chordMode != previousMode)
    {
        std::fill(std::begin(chordKeys), std::end(chordKeys), false);
        if (settings.chordMode == Off)
        {
            chord = Chord {};
            chordChanged();
        }
    }
}

void Engine::applyDemoSettings()
{
    if (demoIndex < 0 || demoIndex >= int(demos.size()))
        return;
    const DemoTimeline& t = demos[std::size_t(demoIndex)];
    settings.rhythm = t.rhythm;
    settings.tempo = t.tempo;
    if (!t.plan.empty())
    {
        const int p = std::clamp(demoPass, 0, int(t.plan.size()) - 1);
        settings.harmony = t.plan[std::size_t(p)].harmony;
        if (p < int(t.tones.size()))
            settings.soloTone = t.tones[std::size_t(p)];
    }
    settings.bassPattern = 0;
    settings.chordPattern = 0;
    settings.autoFillBars = 0;
}

void Engine::applyKit()
{
    if (kitRoms.empty())
        return;
    int kit = rhythmNow().kit;
    if (const RhythmEdit* edit = rhythmEdit())
        if (edit->kit >= 0)
            kit = edit->kit;
    const int k = std::clamp(kit, 0, int(kitRoms.size()) - 1);
    const KitRom& rom = kitRoms[std::size_t(k)];
    drums.setKit(&rom);
    drums.setLowpass(factoryKits()[std::size_t(k)].lowpass,
                     DrumPlayer::lowpassCoefficient(drums.sampleRate, rom.rate));
}

void Engine::applyTones()
{
    if (settings.bassPattern != cachedTone[0])
    {
        cachedTone[0] = settings.bassPattern;
        loadTone(bassSynth, toneFor(Bass));
    }
    if (settings.chordPattern != cachedTone[1])
    {
        cachedTone[1] = settings.chordPattern;
        loadTone(chordSynth, toneFor(Chords));
    }
    if (settings.soloTone != cachedTone[2])
    {
        cachedTone[2] = settings.soloTone;
        const int i = std::clamp(settings.soloTone, 0, 15);
        const ToneDef* tone = &factoryTones()[std::size_t(i)];
        if (appliedOverrides != nullptr)
        {
            const auto it = appliedOverrides->soloTones.find(i);
            if (it != appliedOverrides->soloTones.end())
                tone = &it->second;
        }
        loadTone(soloSynth, *tone);
    }
}

const ToneDef& Engine::toneFor(Part part) const
{
    const bool bass = part == Bass;
    if (appliedOverrides != nullptr)
    {
        const auto& tones = bass ? appliedOverrides->bassTones : appliedOverrides->chordTones;
        const auto it = tones.find(selectionKey(bass ? Bass : Chords));
        if (it != tones.end())
            return it->second;
    }
    const int index = toneIndex(patternInUse(bass ? Bass : Chords).tone);
    return factoryTones()[std::size_t(index >= 0 ? index : 0)];
}

float Engine::drumTune(int instrument) const
{
    const RhythmEdit* edit = rhythmEdit();
    if (edit == nullptr || instrument < 0 || instrument >= kDrumCount)
        return 0.0f;
    return edit->tune[std::size_t(instrument)];
}

Voicing Engine::chordVoicing() const
{
    if (appliedOverrides != nullptr)
    {
        const auto it = appliedOverrides->chordLines.find(lineKey(Chords));
        if (it != appliedOverrides->chordLines.end() && it->second.voicing >= 0)
            return Voicing(std::min(it->second.voicing, 3));
    }
    return patternInUse(Chords).voicing;
}
} // namespace VX
