#include "Engine.h"

// The demo player's hooks into the commands, the transport and the renderer. Playback is filled in
// with the demo player itself; until then no demo ever starts, so demoIndex stays -1.
namespace VX
{
// The Demo command: x >= 0 plays song x, x < 0 the next one.
void Engine::demoCommand(int) {}

void Engine::demoStart(int) {}

// Ends demo playback and restores the user's chord, variation and settings.
void Engine::demoEnd()
{
    if (demoIndex < 0)
        return;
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
void Engine::demoPlayStep() {}

// Called at a bar line where the accompaniment has just stopped while a demo plays.
void Engine::demoSongStopped() {}

// Called when demoNextCountdown reaches 0.
void Engine::demoCountdownDone() { demoNextCountdown = -1; }
} // namespace VX
