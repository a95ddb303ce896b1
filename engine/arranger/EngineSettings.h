#pragma once

namespace VX
{
// The parameter values as the engine reads them every block, switches already turned into flags and
// the auto-fill, loop-length and echo-division choices into bars and beats.
struct EngineSettings
{
    int rhythm = 0;          // factory rhythm index
    int bassPattern = 0;     // 0 = the rhythm's own line, 1..7 = bass bank pattern
    int chordPattern = 0;    // 0 = the rhythm's own line, 1..7 = chord bank pattern
    int soloTone = 0;        // factory tone 0..15
    int chordMode = 2;       // VX::ChordMode
    int split = 60;          // MIDI note
    bool memory = true;      // the chord stays when the chord keys are let go
    int autoFillBars = 0;    // 0 (off), 4, 8, 16
    int loopBars = 16;       // bars of the next loop recording
    bool loopArr = true;     // the looper records variations, fills and breaks
    double tempo = 112.0;    // beats per minute
    float drums = 0.75f;     // part levels 0..1
    float bass = 0.75f;
    float chords = 0.75f;
    float solo = 0.75f;
    float volume = 0.8f;
    float reverb = 0.3f;
    bool speaker = true;
    bool echo = false;
    bool echoSync = true;    // echo time follows the tempo
    float echoTime = 375.0f; // milliseconds
    float echoBeats = 0.75f; // beats
    float echoRepeats = 0.35f;
    float echoLevel = 0.35f;
    int harmony = 0;         // harmony notes added to a solo key, 0..2
};
} // namespace VX
