/*
 * Renders the engine's audio. process cuts the host buffer into calls of at most blockSize.
 * renderSegment runs sequencer steps, chord recognition, the demo countdown and strum delays at
 * their exact samples while the drum, bass, chord and solo parts render into their own buses.
 * outputChain then applies each tone's chorus or ensemble, the solo echo, a reverb send, the
 * optional speaker, the master gain and the limiter. Each step runs the looper or demo events
 * first and then plays drums and bass and chord lines, where each pattern character is one step.
 */
#include "arranger/Engine.h"

#include <algorithm>
#include <cmath>

namespace VX
{
namespace
{
// Velocities on a step divisible by 4 use the on-beat value and all other steps use the off-beat
// one.
constexpr float kBassOnBeat = 0.92f, kBassOffBeat = 0.8f;
constexpr float kChordOnBeat = 0.82f, kChordOffBeat = 0.74f, kChordAccent = 1.0f;
// Note gates are float constants on purpose: they decide the last sample of a note length.
constexpr float kGateTied = 0.98f, kGateShort = 0.85f;

// Clears only the first n samples; the buses hold blockSize samples and n never exceeds that.
void clear(std::vector<float>& v, int n) { std::fill(v.begin(), v.begin() + n, 0.0f); }
} // namespace

// renderSegment may return fewer samples than asked, so the loop continues from done. For example,
// with n = 1000 and blockSize 256, a segment cut at 100 is followed by a request for min(256,
// 900).
void Engine::process(float* left, float* right, int n)
{
    if (n <= 0)
        return;
    if (!playable)
    {
        std::fill(left, left + n, 0.0f);
        std::fill(right, right + n, 0.0f);
        return;
    }
    for (int done = 0; done < n;)
        done += renderSegment(left + done, right + done, std::min(blockSize, n - done));
}

// Compares every value outputChain reads; renderSegment ends a segment at the first sample where
// this comparison fails.
bool Engine::OutputSetup::operator==(const OutputSetup& o) const noexcept
{
    return chordEffect == o.chordEffect && soloEffect == o.soloEffect && echo.on == o.echo.on
           && echo.sync == o.echo.sync && echo.tempo == o.echo.tempo && echo.beats == o.echo.beats
           && echo.timeMs == o.echo.timeMs && echo.repeats == o.echo.repeats && echo.level == o.echo.level
           && drums == o.drums && bass == o.bass && chords == o.chords && solo == o.solo && reverb == o.reverb
           && volume == o.volume && speaker == o.speaker;
}

// Takes a snapshot of the current settings and tone flags; the echo tempo comes from tempoNow, so
// a synced echo follows tempo changes.
Engine::OutputSetup Engine::outputSetup() const noexcept
{
    // The ensemble wins over the chorus when a tone asks for both.
    auto effect = [](const ToneDef& tone) { return tone.ensemble ? 2 : tone.chorus ? 1 : 0; };
    OutputSetup setup;
    setup.chordEffect = effect(chordSynth.tone);
    setup.soloEffect = effect(soloSynth.tone);
    setup.echo.on = settings.echo;
    setup.echo.sync = settings.echoSync;
    setup.echo.tempo = tempoNow();
    setup.echo.beats = settings.echoBeats;
    setup.echo.timeMs = settings.echoTime;
    setup.echo.repeats = settings.echoRepeats;
    setup.echo.level = settings.echoLevel;
    setup.drums = settings.drums;
    setup.bass = settings.bass;
    setup.chords = settings.chords;
    setup.solo = settings.solo;
    setup.reverb = settings.reverb;
    setup.volume = settings.volume;
    setup.speaker = settings.speaker;
    return setup;
}

// Renders at most `length` samples and returns how many: a segment ends early where a chord, a step or
// a demo changes what the output chain does, so that the change takes effect at its own sample however
// the caller cuts its calls.
int Engine::renderSegment(float* left, float* right, int length)
{
    // The send buses are not cleared here because outputChain overwrites them completely.
    for (auto* bus : { &drumsL, &drumsR, &bassL, &bassR, &chordsL, &chordsR, &soloL, &soloR })
        clear(*bus, length);

    OutputSetup setup;
    for (int done = 0; done < length;)
    {
        // The first pass always records the setup that the whole segment will use.
        bool changes = done == 0;
        if (detectCountdown == 0)
        {
            recogniseChord();
            changes = true;
        }
        if (demoNextCountdown == 0)
        {
            demoCountdownDone();
            changes = true;
        }
        // A delay of 0 starts the note now; -1 frees the slot for playChordSymbol to reuse.
        for (auto& s : strumNotes)
            if (s.delay == 0)
            {
                chordSynth.noteOn(s.note, s.velocity, s.length);
                s.delay = -1;
            }
        // A fractional step length is rounded, so a step is due once fewer than half a sample
        // remain.
        if (running && samplesToStep < 0.5)
        {
            playStep();
            changes = true;
        }
        if (changes)
        {
            const OutputSetup now = outputSetup();
            // When a later event changes the setup, the segment stops here; the next call starts
            // at this sample with the new setup.
            if (done == 0)
                setup = now;
            else if (!(now == setup))
            {
                length = done;
                break;
            }
        }

        // m runs up to the next due event. For example, samplesToStep 5512.3 gives ceil(5511.8) =
        // 5512; the 0.3 left over is below 0.5, so the step plays on the next pass. max(1)
        // guarantees progress.
        int m = length - done;
        if (running)
            m = std::min(m, std::max(1, int(std::ceil(samplesToStep - 0.5))));
        if (detectCountdown > 0)
            m = std::min(m, detectCountdown);
        if (demoNextCountdown > 0)
            m = std::min(m, demoNextCountdown);
        for (const auto& s : strumNotes)
            if (s.delay > 0)
                m = std::min(m, s.delay);

        renderChunk(done, m);

        if (running)
            samplesToStep -= m;
        if (detectCountdown > 0)
            detectCountdown -= m;
        if (demoNextCountdown > 0)
            demoNextCountdown -= m;
        for (auto& s : strumNotes)
            if (s.delay > 0)
                s.delay -= m;
        // The hold counters count down but never go below 0.
        bassHold = std::max(0, bassHold - m);
        chordHold = std::max(0, chordHold - m);
        done += m;
    }

    // The whole segment passes through the chain with the setup taken at its first sample.
    outputChain(left, right, length, setup);
    return length;
}

void Engine::renderChunk(int o, int m)
{
    drums.render(drumsL.data() + o, drumsR.data() + o, m);
    bassSynth.process(bassL.data() + o, bassR.data() + o, m, 0.0f);
    chordSynth.process(chordsL.data() + o, chordsR.data() + o, m, -0.15f);
    soloSynth.process(soloL.data() + o, soloR.data() + o, m, 0.12f);
}

void Engine::outputChain(float* left, float* right, int n, const OutputSetup& setup)
{
    // Effect 2 selects the ensemble, 1 the chorus and 0 neither; each is processed in place on the
    // part's bus.
    if (setup.chordEffect == 2)
        chordEnsemble.process(chordsL.data(), chordsR.data(), n, 0.0f);
    else if (setup.chordEffect == 1)
        chordChorus.process(chordsL.data(), chordsR.data(), n, chorusSettings);
    if (setup.soloEffect == 2)
        soloEnsemble.process(soloL.data(), soloR.data(), n, 0.0f);
    else if (setup.soloEffect == 1)
        soloChorus.process(soloL.data(), soloR.data(), n, chorusSettings);

    soloEcho.process(soloL.data(), soloR.data(), n, setup.echo);

    // Fader gains follow a square law: a setting of 0.5 gives 0.25 × 0.9 = 0.225.
    const float gd = setup.drums * setup.drums * 0.9f;
    const float gb = setup.bass * setup.bass * 0.9f;
    const float gc = setup.chords * setup.chords * 0.9f;
    const float gs = setup.solo * setup.solo * 0.9f;
    const float rv = setup.reverb;
    const float* dL = drumsL.data();
    const float* dR = drumsR.data();
    const float* bL = bassL.data();
    const float* bR = bassR.data();
    const float* cL = chordsL.data();
    const float* cR = chordsR.data();
    const float* sL = soloL.data();
    const float* sR = soloR.data();
    float* wL = sendL.data();
    float* wR = sendR.data();
    // One channel per loop: with both in one, the compiler has too many pointers to check for overlap and
    // leaves the loop scalar.
    for (int k = 0; k < n; ++k)
        wL[k] = (dL[k] * gd * 0.12f + bL[k] * gb * 0.03f + cL[k] * gc * 0.3f + sL[k] * gs * 0.35f) * rv * 1.6f;
    for (int k = 0; k < n; ++k)
        wR[k] = (dR[k] * gd * 0.12f + bR[k] * gb * 0.03f + cR[k] * gc * 0.3f + sR[k] * gs * 0.35f) * rv * 1.6f;
    reverb.process(wL, wR, n);

    for (int k = 0; k < n; ++k)
        left[k] = dL[k] * gd + bL[k] * gb + cL[k] * gc + sL[k] * gs + wL[k];
    for (int k = 0; k < n; ++k)
        right[k] = dR[k] * gd + bR[k] * gb + cR[k] * gc + sR[k] * gs + wR[k];
    if (setup.speaker)
        speaker.process(left, right, n);
    // A volume of 1 gives a gain of 1.8 ahead of the limiter, which is the last stage.
    const float master = setup.volume * setup.volume * 1.8f;
    for (int k = 0; k < n; ++k)
    {
        left[k] *= master;
        right[k] *= master;
    }
    limiter.process(left, right, n);
}

// The looper plays only when no demo runs. demoIndex is read again afterwards because the looper's
// step does not start a demo, while a demo already running takes its own events.
void Engine::playStep()
{
    if (demoIndex < 0)
        looperPlayStep();
    if (demoIndex >= 0)
        demoPlayStep();
    if (running) // a demo or loop event may have stopped the accompaniment
    {
        playDrums();
        if (chord.root >= 0)
            playLines();
    }
    if (running)
        advanceStep();
}

// Picks the drum section. The intro's first bar uses section 0 and later bars use the fill for the
// variation. The main section loops over its own bar count.
void Engine::playDrums()
{
    const int spb = stepsPerBar();
    const int v = std::clamp(variation, 0, 3);
    const DrumSection* sec = nullptr;
    int sectionBar = 0;
    switch (section)
    {
        case Intro:
            sec = bar == 0 ? &drumSectionFor(0) : &drumSectionFor(fillFor(variation));
            break;
        case Main:
            sec = &drumSectionFor(v);
            sectionBar = bar % std::max(1, sec->bars);
            break;
        case FillIn:
            sec = &drumSectionFor(fillFor(pendingVariation));
            break;
        case BreakBar:
            sec = &breakSection(spb);
            break;
        case Ending:
            sec = bar == 0 ? &drumSectionFor(v) : &endSection(spb);
            break;
        default:
            return;
    }

    // The pending crash plays on step 0 before the bar-count check, so it sounds even when the
    // section has no pattern.
    if (step == 0 && crashPending)
    {
        drums.trigger(10, 0.8f, drumTune(10));
        crashPending = false;
    }
    if (sec->bars < 1)
        return;
    // With spb 16 and a 2-bar section at bar 3, sectionBar is 1, so step 4 reads position 20.
    const std::size_t pos = std::size_t(step + sectionBar * spb);
    for (int i = 0; i < kDrumCount; ++i)
    {
        const std::string& line = sec->lines[std::size_t(i)];
        if (pos >= line.size())
            continue;
        float velocity = 0.0f;
        switch (line[pos])
        {
            case 'X': velocity = 1.0f; break;
            case 'x': velocity = 0.72f; break;
            case 'g': velocity = 0.32f; break;
            // '?' advances a 32-bit xorshift and scales its top 24 bits to [0, 1), so the hit
            // plays at 0.72 about half the time.
            case '?':
            {
                std::uint32_t x = drumRandom;
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                drumRandom = x;
                if (float(x >> 8) * (1.0f / 16777216.0f) >= 0.5f)
                    velocity = 0.72f;
                break;
            }
            default: break;
        }
        if (velocity > 0.0f)
            drums.trigger(i, velocity, drumTune(i));
    }
}

void Engine::playLines()
{
    const int spb = stepsPerBar();
    const int v = std::clamp(variation, 0, 3);
    const std::string* lines[2] = { nullptr, nullptr };
    int lineBar = bar;
    switch (section)
    {
        case Intro:
            lines[0] = &lineFor(Bass, 0);
            lines[1] = &lineFor(Chords, 0);
            lineBar = bar == 0 ? 0 : 1;
            break;
        case Main:
        case FillIn:
            lines[0] = &lineFor(Bass, v);
            lines[1] = &lineFor(Chords, v);
            break;
        case BreakBar:
            lines[0] = &fixedLine(0, spb);
            lines[1] = &fixedLine(1, spb);
            lineBar = 0;
            break;
        case Ending:
            if (bar == 0)
            {
                lines[0] = &lineFor(Bass, v);
                lines[1] = &lineFor(Chords, v);
            }
            else
            {
                lines[0] = &fixedLine(2, spb);
                lines[1] = &fixedLine(3, spb);
            }
            lineBar = 0;
            break;
        default:
            return;
    }

    for (int part = 0; part < 2; ++part)
    {
        const std::string& line = *lines[part];
        if (line.empty())
            continue;
        // The line's bar count comes from its length. A 32-character line at spb 16 has 2 bars, so
        // bar 5 reads from position step + 16.
        const int nb = std::max(1, int(line.size()) / spb);
        const int pos = step + spb * (lineBar % nb);
        if (pos >= int(line.size()))
            continue;
        const char y = line[std::size_t(pos)];
        // '-' continues a tied note and '.' is silence; neither starts a note.
        if (y == '-' || y == '.')
            continue;
        if (part == 0)
            playBassSymbol(y, line, pos);
        else
            playChordSymbol(y, line, pos);
    }
}

// A following run of '-' ties the note to ties + 1 steps with gate 0.98. Otherwise the note lasts
// through the following '.' characters, up to 3 steps for bass or 2 for chords; a note whose run
// reaches the end of the line takes the longest length.
int Engine::noteLength(const std::string& line, int pos, bool bassPart, bool& tied) const
{
    const int size = int(line.size());
    int ties = 0;
    while (pos + 1 + ties < size && line[std::size_t(pos + 1 + ties)] == '-')
        ++ties;
    int steps = 0;
    float gate = kGateShort;
    tied = ties > 0;
    if (tied)
    {
        steps = ties + 1;
        gate = kGateTied;
    }
    else
    {
        const int longest = bassPart ? 3 : 2;
        int d = 1;
        while (pos + d < size && line[std::size_t(pos + d)] == '.')
            ++d;
        // At 44100 Hz and 120 BPM a step is 5512.5 samples. "X." gives 2 steps × 0.85 = 9371
        // samples, and "X--" gives 3 × 0.98 = 16206.
        steps = pos + d < size ? std::min(d, longest) : longest;
    }
    // Straight sixteenths: swing moves the steps but never stretches the notes.
    return int(sampleRate * 60.0 / tempoNow() * 0.25 * steps * double(gate));
}

// bassHold is set to the note's length only for tied notes and to 0 for all others.
void Engine::playBassSymbol(char y, const std::string& line, int pos)
{
    bool tied = false;
    const int samples = noteLength(line, pos, true, tied);
    const int note = bassNoteFor(y);
    bassSynth.noteOn(note, step % 4 == 0 ? kBassOnBeat : kBassOffBeat, samples);
    lastBassNote = note;
    bassHold = tied ? samples : 0;
    bassSymbol = y;
}

void Engine::playChordSymbol(char y, const std::string& line, int pos)
{
    // The voicing is rebuilt for every chord symbol, so it follows the current chord; an empty
    // voicing plays nothing.
    buildVoicing(chordVoicing());
    const int count = voicingCount;
    if (count <= 0)
        return;
    bool tied = false;
    const int len = noteLength(line, pos, false, tied);
    const float vel = step % 4 == 0 ? kChordOnBeat : kChordOffBeat;
    const int* v = voicingNotes;

    // Digits choose a single voice, wrapping by the voice count: '5' over 3 notes plays index 4 %
    // 3 = 1.
    if (y >= '1' && y <= '5')
    {
        chordSynth.noteOn(v[(y - '1') % count], vel, len);
        return;
    }
    if (y == 'X')
    {
        for (int i = 0; i < count; ++i)
            chordSynth.noteOn(v[i], kChordAccent, len);
    }
    else if (y == 'h')
    {
        // 'h' plays the top two voices when there are at least 3, and every voice otherwise.
        const int from = count >= 3 ? count - 2 : 0;
        for (int i = from; i < count; ++i)
            chordSynth.noteOn(v[i], vel, len);
    }
    else if (y == 's')
    {
        // Each later string sounds 12 ms after the one below it, shorter by the same amount.
        const int d = int(sampleRate * 0.012);
        chordSynth.noteOn(v[0], vel, len);
        for (int k = 1; k < count; ++k)
            for (auto& slot : strumNotes)
                if (slot.delay < 0)
                {
                    slot.delay = k * d;
                    slot.note = v[k];
                    slot.length = std::max(1, len - k * d);
                    slot.velocity = vel * 0.95f;
                    break;
                }
    }
    else
    {
        for (int i = 0; i < count; ++i)
            chordSynth.noteOn(v[i], vel, len);
    }
    chordHold = tied ? len : 0;
}
} // namespace VX
