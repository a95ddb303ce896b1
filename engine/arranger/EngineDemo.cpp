#include "arranger/Engine.h"

#include <algorithm>

// The demo player: plays the compiled songs on the engine itself, with factory content only, and
// gives the user's chord, variation and settings back when demo playback ends.
namespace VX
{
// The Demo command: x >= 0 plays song x, x < 0 the next one.
void Engine::demoCommand(int x)
{
    const int count = int(demos.size());
    if (count == 0)
        return;
    if (x >= 0)
        demoStart(std::min(x, count - 1));
    else if (demoIndex < 0)
        demoStart(0);
    else if (demoIndex + 1 < count)
        demoStart(demoIndex + 1);
    else
        demoEnd();
}

void Engine::demoStart(int index)
{
    if (index < 0 || index >= int(demos.size()))
        return;
    if (demoIndex < 0)
    {
        // A chain of demos keeps what the first one saved.
        savedChord = chord;
        savedVariation = variation;
    }
    if (running)
        stopNow();
    demoReleaseNote();

    demoIndex = index;
    demoPass = 0;
    demoStep = 0;
    demoCursor = 0;
    demoNextCountdown = -1;

    if (appliedOverrides != nullptr)
    {
        appliedOverrides = nullptr;
        cachedTone[0] = cachedTone[1] = cachedTone[2] = -2;
        applyKit();
        applyTones();
    }

    applyDemoSettings();
    const DemoTimeline& song = demos[std::size_t(index)];
    pendingRhythm = -1;
    if (song.rhythm != currentRhythm)
    {
        currentRhythm = std::clamp(song.rhythm, 0, int(factoryRhythms().size()) - 1);
        cachedTone[0] = cachedTone[1] = -1;
        applyKit();
        applyTones();
    }
    applyTones();

    variation = song.plan.empty() ? 0 : std::clamp(song.plan.front().variation, 0, 3);
    introArmed = true;
    syncArmed = startPending = false;

    chord = song.firstChord;
    chordChanged();
    start();
}

// Ends demo playback and restores the user's chord, variation and settings.
void Engine::demoEnd()
{
    if (demoIndex < 0)
        return;
    demoReleaseNote();
    if (running)
        stopNow();
    demoIndex = -1;
    demoNextCountdown = -1;

    if (overrides != appliedOverrides)
    {
        appliedOverrides = overrides;
        cachedTone[0] = cachedTone[1] = cachedTone[2] = -2;
        applyKit();
        applyTones();
    }

    chord = savedChord;
    variation = savedVariation;
    settings = userSettings; // settings changed during the demo take effect now

    const int r = std::clamp(settings.rhythm, 0, int(factoryRhythms().size()) - 1);
    if (r != currentRhythm)
    {
        currentRhythm = r;
        cachedTone[0] = cachedTone[1] = -1;
        applyKit();
        applyTones();
    }
    applyTones();
    chordChanged();
}

void Engine::demoReleaseNote()
{
    if (demoNote < 0)
        return;
    soloKeys[demoNote] = false;
    releaseSoloKey(demoNote);
    demoNote = -1;
}

// Called at each played step while a demo plays, after the looper's turn.
void Engine::demoPlayStep()
{
    if (demoIndex < 0 || demoIndex >= int(demos.size()))
        return;
    const std::vector<DemoEvent>& events = demos[std::size_t(demoIndex)].events;
    while (demoCursor < events.size() && events[std::size_t(demoCursor)].time <= demoStep)
    {
        const DemoEvent& e = events[std::size_t(demoCursor)];
        ++demoCursor;
        switch (e.kind)
        {
            case DemoEvent::kNoteOff:
                if (demoNote == e.arg)
                    demoReleaseNote();
                break;
            case DemoEvent::kPass:
                demoPass = e.arg;
                applyDemoSettings();
                applyTones();
                break;
            case DemoEvent::kChord:
                if (e.chord != chord)
                {
                    chord = e.chord;
                    chordChanged();
                }
                break;
            case DemoEvent::kVariation:
                action(Variation, e.arg);
                break;
            case DemoEvent::kFill:
                action(Fill, 0);
                break;
            case DemoEvent::kEnding:
                if (running)
                    action(IntroEnding, 0);
                break;
            case DemoEvent::kNoteOn:
            {
                demoReleaseNote();
                const int note = e.arg;
                if (note < 0 || note > 127)
                    break;
                // A key the player holds is taken over as the player's own retrigger would: its
                // note and harmony end first, so the reference counts stay the key's alone.
                if (soloKeys[note] || sustainedKeys[note])
                    releaseSoloKey(note);
                soloKeys[note] = true;
                sustainedKeys[note] = false;
                soloKeyOn(note, 0.82f);
                demoNote = note;
                break;
            }
            default:
                break;
        }
        if (!running) // the song's own ending command stopped the accompaniment
            return;
    }
}

// The accompaniment has stopped while a demo plays: the song is over. Its melody note ends and the
// next song follows after a pause.
void Engine::demoSongStopped()
{
    demoReleaseNote();
    demoNextCountdown = int(sampleRate * 1.2);
}

// Called when demoNextCountdown reaches 0.
void Engine::demoCountdownDone()
{
    demoNextCountdown = -1;
    if (demoIndex < 0)
        return;
    if (demoIndex + 1 < int(demos.size()))
        demoStart(demoIndex + 1);
    else
        demoEnd();
}
} // namespace VX
