/*
 * Runs the accompaniment transport: starting and stopping, front-panel commands, and the step
 * clock that moves playback through the song sections. action first ends a playing demo for some
 * codes, then changes the section flags; requests that arrive in the last two steps of a bar only
 * set a pending flag. advanceStep adds each step's sample length to samplesToStep and calls
 * barLine at every bar end. barLine applies a rhythm change held back while running, then moves
 * between Intro, Main, FillIn, BreakBar and Ending. A finished ending calls stopNow, which also
 * ends a demo song.
 */
#include "arranger/Engine.h"

#include <algorithm>
#include <cmath>

namespace VX
{
void Engine::releaseAccompaniment()
{
    // Release stage, not held, and no automatic release that could restart the stage later.
    for (ToneSynth* synth : { &bassSynth, &chordSynth })
        for (auto& v : synth->voices)
            if (v.active)
            {
                v.stage = ToneSynth::kRelease;
                v.held = false;
                v.holdSamples = -1;
            }
    bassHold = chordHold = 0;
}

void Engine::start()
{
    if (pendingRhythm >= 0)
    {
        currentRhythm = std::min(pendingRhythm, int(factoryRhythms().size()) - 1);
        // The bass and chord tones can come from the rhythm's own lines, so marking both cached
        // tones invalid makes applyTones reload them for the new rhythm.
        cachedTone[0] = cachedTone[1] = -1;
        applyKit();
        applyTones();
        pendingRhythm = -1;
    }
    samplesToStep = 0.0;
    section = introArmed ? Intro : Main;
    running = true;
    introArmed = syncArmed = startPending = false;
    bar = step = 0;
    fillPending = breakPending = endingRequested = crashPending = false;
    // Chance steps repeat identically from every start of a rhythm.
    drumRandom = std::uint32_t(currentRhythm) * 977u + 0xC0FFEEu;
    if (drumRandom == 0)
        drumRandom = 0x1234567u;
    lastBassNote = -1;
    if (demoIndex < 0)
        looperOnStart(); // an intro (section Intro) delays a recording to the first main bar

}

void Engine::stopNow()
{
    // Read before running is cleared, so demoSongStopped runs only when this call actually stopped
    // playback.
    const bool wasRunning = running;
    running = false;
    releaseAccompaniment();
    for (auto& s : strumNotes)
        s.delay = -1;
    endingRequested = fillPending = breakPending = false;
    section = Main;
    bar = step = 0;
    looperOnStop();
    // Whatever stops a demo's accompaniment (its ending at a bar line, or intro/ending pressed during
    // the ending, mid-bar) ends the song: the melody note is released and the next song follows.
    if (wasRunning && demoIndex >= 0)
        demoSongStopped();
}

// With 16 steps a bar, a request on steps 0..13 turns the current bar into the fill at once. On
// steps 14 or 15 it waits, and barLine makes the next bar the fill. pendingVariation becomes the
// variation when the fill ends.
void Engine::startFill(int target)
{
    pendingVariation = target;
    if (step < stepsPerBar() - 2)
        section = FillIn;
    else
        fillPending = true;
}

void Engine::action(int code, int x)
{
    const bool demoPlays = demoIndex >= 0;
    switch (code)
    {
        case StartStop:
        case Reset:
            // StartStop and Reset only end the demo here; they do not go on to stop or start the
            // accompaniment.
            if (demoPlays)
            {
                demoEnd();
                return;
            }
            break;
        case SyncStart:
        case LooperRec:
        case LooperPlay:
        case LooperClear:
            // These buttons end a demo and then still act normally below.
            if (demoPlays)
                demoEnd();
            break;
        default:
            break;
    }

    switch (code)
    {
        case StartStop:
            if (running)
                stopNow();
            else
                start();
            break;
        case SyncStart:
            if (!running)
            {
                syncArmed = !syncArmed;
                startPending = false;
            }
            break;
        case IntroEnding:
            if (!running)
                introArmed = !introArmed;
            else if (section == Ending)
                stopNow();
            else
                endingRequested = true;
            break;
        case Variation:
        {
            const int v = std::clamp(x, 0, 3);
            if (!running)
            {
                variation = v;
                break;
            }
            loopRecord(1, v);
            // The new variation plays when Main resumes after an intro or break, through a fill
            // from Main, or by replacing the target of a running fill. During an ending it is
            // ignored.
            if (section == Intro || section == BreakBar)
                variation = v;
            else if (section == Main)
                startFill(v);
            else if (section == FillIn)
                pendingVariation = v;
            break;
        }
        case Fill:
            if (!running)
                break;
            loopRecord(2, 0);
            // A second Fill press while one is already waiting for the bar line does nothing.
            if (section == Main && !fillPending)
                startFill(variation);
            break;
        case Break:
            if (!running)
                break;
            loopRecord(3, 0);
            if (section == Main)
            {
                // A break asked for in the last two steps waits for the next bar line.
                if (step >= stepsPerBar() - 2)
                    breakPending = true;
                else
                {
                    section = BreakBar;
                    releaseAccompaniment();
                }
            }
            break;
        case Reset:
            stopNow();
            break;
        case LooperRec:
        case LooperPlay:
        case LooperClear:
            looperButton(code);
            break;
        case DrumPad:
            if (x >= 0 && x < kDrumCount)
                drums.trigger(x, 0.8f, drumTune(x));
            break;
        case Demo:
            demoCommand(x);
            break;
        default:
            break;
    }
}

// Gives the start of step s in beats, with the bar's length for any s past the last step. With
// eighth swing 0.6, the offsets are {0, 0.3, 0.6, 0.8}, so step 6 (b=1, q=2) starts at 1.6 beats
// and step 15 lasts 4 - 3.8 = 0.2 beats. Swing is limited to 0.5 (straight) .. 0.75.
double Engine::stepBeats(int s) const
{
    const Rhythm& r = rhythmNow();
    const int n = r.stepsPerBar;
    if (s >= n)
        return n * 0.25;
    double swing = r.swing;
    if (const RhythmEdit* edit = rhythmEdit())
        if (edit->swing >= 0.0f && std::isfinite(edit->swing))
            swing = edit->swing;
    const double sw = swing < 0.5 ? 0.5 : std::min(swing, 0.75);
    const int b = s / 4;
    const int q = s % 4;
    double offset = 0.0;
    if (r.swingUnit == 16)
    {
        const double offsets[4] = { 0.0, sw / 2.0, 0.5, 0.5 + sw / 2.0 };
        offset = offsets[q];
    }
    else
    {
        const double offsets[4] = { 0.0, sw / 2.0, sw, sw + (1.0 - sw) / 2.0 };
        offset = offsets[q];
    }
    return b + offset;
}

// Straight 16ths at 48000 Hz and 120 BPM: 0.25 * 48000 * 60 / 120 = 6000 samples.
double Engine::stepSamples(int s) const
{
    return (stepBeats(s + 1) - stepBeats(s)) * sampleRate * 60.0 / tempoNow();
}

void Engine::advanceStep()
{
    samplesToStep += stepSamples(step);
    if (demoIndex >= 0)
        ++demoStep;
    if (++step >= stepsPerBar())
    {
        step = 0;
        ++bar;
        barLine();
    }
}

void Engine::barLine()
{
    // A rhythm change asked for while running takes effect only here. In Main the bar count
    // restarts, so auto-fill counts from the new rhythm's first bar.
    if (pendingRhythm >= 0 && pendingRhythm != currentRhythm)
    {
        currentRhythm = std::min(pendingRhythm, int(factoryRhythms().size()) - 1);
        cachedTone[0] = cachedTone[1] = -1;
        applyKit();
        applyTones();
        if (section == Main)
            bar = 0;
    }
    pendingRhythm = -1;

    switch (section)
    {
        case Intro:
            // bar counts from 0 at start and is raised before barLine runs, so the intro lasts two
            // bars.
            if (bar >= 2)
            {
                section = Main;
                bar = 0;
            }
            break;
        case Main:
        {
            const int n = settings.autoFillBars;
            // The order sets priority: ending, then break, then requested fill, then auto-fill.
            if (endingRequested)
            {
                section = Ending;
                bar = 0;
                endingRequested = false;
            }
            else if (breakPending)
            {
                section = BreakBar;
                breakPending = false;
                releaseAccompaniment();
            }
            else if (fillPending)
            {
                section = FillIn;
                fillPending = false;
            }
            else if (n > 0 && bar % n == n - 1)
            {
                section = FillIn;
                pendingVariation = variation;
            }
            break;
        }
        case FillIn:
            if (endingRequested)
            {
                section = Ending;
                bar = 0;
                endingRequested = false;
            }
            else
            {
                section = Main;
                variation = pendingVariation;
                bar = 0;
                crashPending = true;
            }
            break;
        case BreakBar:
            if (endingRequested)
            {
                section = Ending;
                bar = 0;
                endingRequested = false;
            }
            else
            {
                section = Main;
                bar = 0;
            }
            break;
        case Ending:
            // The ending plays two bars, then stops everything.
            if (bar >= 2)
                stopNow();
            break;
        default:
            break;
    }

    // An ending that has just stopped playback skips the looper's bar line.
    if (running)
        looperBarLine();
}
} // namespace VX
