#pragma once
#include "dsp/DelayLine.h"

namespace VX
{
// What the solo echo reads from the engine settings each segment.
struct EchoParams
{
    bool on = false;
    bool sync = true;        // time follows the tempo
    double tempo = 112;      // beats per minute
    float beats = 0.75f;     // echo time in beats when synced
    float timeMs = 375;      // echo time when not synced
    float repeats = 0.35f;   // 0..0.9
    float level = 0.35f;     // 0..1
};

// Ping-pong echo on the solo bus. The input enters the left line only and each line feeds the other, so
// repeats alternate left, right, left at the echo time, each one quieter and darker. It runs every segment,
// also when switched off, so that repeats already in the lines ring out.
class SoloEcho
{
public:
    // Allocates the two 2.6 s lines; not for the audio thread. The echo works sample by sample, so it needs
    // no block-sized scratch space and maxBlock only keeps the shape of the other output stages.
    void prepare(double sampleRate, int maxBlock);
    void reset() noexcept;
    // Adds the echo return to the solo bus in place.
    void process(float* soloL, float* soloR, int n, const EchoParams& p) noexcept;

    // Lines and damping states all exactly zero: silence in gives silence out, at the cost of a check.
    bool atRest() const noexcept { return quietRun >= left.size(); }

private:
    double sampleRate = 48000.0;
    DelayLine left, right;
    float currentDelay = 0.0f; // samples; 0 until the first segment sets it
    float dampL = 0.0f, dampR = 0.0f;
    float gain = 0.0f;         // on/off fade of the send
    // Samples in a row with no input and both damping states exactly 0. Once that run covers the line
    // length, both lines hold only zeros and silence in gives silence out.
    int quietRun = 0;
};
} // namespace VX
