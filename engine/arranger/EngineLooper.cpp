#include "arranger/Engine.h"

#include <algorithm>

// The chord looper. The song state copies the loop on the message thread under loopLock, so every
// change that begins or ends a recording or a loop is made under the lock, and whatever was read
// before taking it is read again inside: a restore may have replaced the loop in between.
namespace VX
{
void Engine::lockLoop() noexcept
{
    while (loopLock.exchange(true, std::memory_order_acquire))
    {
    }
}

void Engine::unlockLoop() noexcept { loopLock.store(false, std::memory_order_release); }

// LooperRec, LooperPlay, LooperClear.
void Engine::looperButton(int code)
{
    lockLoop();
    const int state = looperState;
    switch (code)
    {
        case LooperRec:
            if (state == Armed)
                looperState = loopCount > 0 ? Stopped : Idle;
            else if (state == Recording)
            {
                looperState = Idle;
                loopCount = 0;
            }
            else
                looperState = Armed; // the stored loop stays until the new recording begins
            break;
        case LooperPlay:
            if (state == Playing)
                looperState = Stopped;
            else if (state == Stopped)
            {
                looperState = Playing;
                loopBar = -1; // waits for the next main-section bar line, or for start
                loopPlayIndex = 0;
            }
            break;
        case LooperClear:
            looperState = Idle;
            loopCount = 0;
            break;
        default:
            break;
    }
    unlockLoop();
}

void Engine::beginLoopRecording()
{
    lockLoop();
    if (looperState == Armed)
    {
        looperState = Recording;
        loopCount = 0;
        loopBars = std::clamp(settings.loopBars, 1, 256);
        loopArrangement = settings.loopArr;
        loopBar = 0;
        loopPlayIndex = 0;
        loopStartVariation = variation;
        if (!loopApplying)
        {
            loopEvents[0] = LoopEvent { 0, step, 0, 0, chord };
            loopCount = 1;
        }
    }
    unlockLoop();
}

void Engine::storeLoopEvent(int kind, int arg)
{
    if (!running || loopApplying || looperState != Recording || loopBar < 0 || loopCount >= kMaxLoopEvents)
        return;
    lockLoop();
    const int count = loopCount;
    const int at = loopBar;
    if (looperState == Recording && at >= 0 && count < kMaxLoopEvents && (kind == 0 || loopArrangement))
    {
        loopEvents[count] = LoopEvent { at, step, kind, arg, chord };
        loopCount = count + 1;
    }
    unlockLoop();
}

// Variation (1, variation), fill (2, 0) and break (3, 0) events while running.
void Engine::loopRecord(int kind, int arg)
{
    if (kind >= 1 && kind <= 3)
        storeLoopEvent(kind, arg);
}

// Called first by chordChanged: records the new chord while recording.
void Engine::looperRecordChord() { storeLoopEvent(0, 0); }

// Called by start unless a demo plays; section tells whether an intro plays first.
void Engine::looperOnStart()
{
    const int state = looperState;
    if (state == Armed && section != Intro)
    {
        beginLoopRecording();
        return;
    }
    if (state != Playing)
        return;

    // A playing loop restarts from its beginning; its opening chord sounds from the first bar on.
    LoopEvent first;
    bool applyFirst = false;
    lockLoop();
    if (looperState == Playing)
    {
        loopBar = section == Intro ? -1 : 0;
        loopPlayIndex = 0;
        if (loopCount > 0)
        {
            first = loopEvents[0];
            applyFirst = first.kind == 0 && first.chord.root >= 0 && first.chord != chord;
        }
    }
    unlockLoop();
    if (applyFirst)
    {
        loopApplying = true;
        chord = first.chord;
        chordChanged();
        loopApplying = false;
    }
}

// Called by stopNow: a recording in progress is discarded; a finished loop stays.
void Engine::looperOnStop()
{
    if (looperState != Recording)
        return;
    lockLoop();
    if (looperState == Recording)
    {
        looperState = Idle;
        loopCount = 0;
    }
    unlockLoop();
}

// Called at every bar line while running, after the section transition.
void Engine::looperBarLine()
{
    const int state = looperState;
    if (state == Recording || state == Playing)
    {
        if (loopBar < 0)
        {
            if (section == Main)
            {
                loopBar = 0;
                loopPlayIndex = 0;
            }
            return;
        }
        lockLoop();
        const int now = looperState;
        const int at = loopBar;
        if ((now == Recording || now == Playing) && at >= 0)
        {
            if (at + 1 >= loopBars)
            {
                // A recording becomes a loop; a playing loop wraps to its start.
                looperState = Playing;
                loopBar = 0;
                loopPlayIndex = 0;
                if (loopArrangement && section == Main)
                    variation = loopStartVariation;
            }
            else
                loopBar = at + 1;
        }
        unlockLoop();
    }
    else if (state == Armed && section == Main && demoIndex < 0)
        beginLoopRecording();
}

// Called at the start of every played step while no demo plays.
void Engine::looperPlayStep()
{
    if (looperState != Playing || loopBar < 0)
        return;
    // Never wait here: while the message thread copies the loop, the due events play at a later step.
    if (loopLock.exchange(true, std::memory_order_acquire))
        return;
    const int at = loopBar;
    if (looperState == Playing && at >= 0)
    {
        loopApplying = true;
        const int count = loopCount;
        for (int i = loopPlayIndex; i < count; i = loopPlayIndex)
        {
            const LoopEvent e = loopEvents[i];
            if (e.bar > at || (e.bar == at && e.step > step))
                break;
            loopPlayIndex = i + 1;
            if (e.kind == 0)
            {
                if (e.chord != chord)
                {
                    chord = e.chord;
                    chordChanged();
                }
            }
            else if (loopArrangement)
            {
                if (e.kind == 1)
                    action(Variation, e.arg);
                else if (e.kind == 2)
                    action(Fill, 0);
                else if (e.kind == 3)
                    action(Break, 0);
            }
        }
        loopApplying = false;
    }
    unlockLoop();
}
} // namespace VX
