#pragma once
#include "sound/KitSynthesis.h"

#include <array>
#include <vector>

namespace VX
{
// Stereo position of each drum, -1 left .. +1 right.
inline constexpr std::array<float, kDrumCount> kPan {
    0.0f, 0.05f, -0.1f, 0.05f, 0.25f, 0.25f, 0.25f, -0.35f, -0.1f, 0.2f, -0.3f, 0.35f, 0.3f, -0.3f, 0.35f, -0.25f
};

// Plays the samples of one synthesised kit into the drum bus: 32 one-shot voices read at ROM rate / output
// rate without interpolation (the chip's aliasing is part of the sound), hat choke, same-drum fades and an
// optional two-pole output low-pass. Audio thread only; nothing here allocates.
struct DrumPlayer
{
    static constexpr int kVoiceCount = 32;

    struct Voice
    {
        const std::vector<float>* sample = nullptr;
        double pos = 0.0;      // read position in ROM samples
        double rate = 0.0;     // ROM samples per output sample
        float gain = 0.0f;     // velocity
        float gainL = 0.0f, gainR = 0.0f;
        float env = 1.0f;      // fade level
        float fadeStep = 0.0f; // subtracted from env per output sample; 0 = not fading
        int instrument = 0;
        bool active = false;
    };

    std::array<Voice, kVoiceCount> voices {};
    const KitRom* rom = nullptr;
    double sampleRate = 48000.0;
    bool lowpass = true;
    float lowpassCoef = 1.0f; // 1 passes the signal unchanged
    std::array<float, 4> lowpassState {}; // two stages left, two stages right
    int nextVoice = 0;

    // Sets the output rate, silences every voice and clears the low-pass. Not for the audio thread
    // while it renders.
    void prepare(double newSampleRate) noexcept;

    // Kit selection. Playing voices keep sounding: their samples live in the kit set, not in rom.
    void setKit(const KitRom* kit) noexcept { rom = kit; }
    void setLowpass(bool on, float coef) noexcept { lowpass = on; lowpassCoef = coef; }
    // One-pole coefficient for a kit: corner at 0.42 x its ROM rate, at most 0.4 x the output rate.
    static float lowpassCoefficient(double outputRate, float romRate) noexcept;

    // tune in semitones, clamped to two octaves either way.
    void trigger(int instrument, float velocity, float tune) noexcept;

    // Adds n samples of every playing voice into L and R, then low-passes the bus when the kit asks for it.
    void render(float* L, float* R, int n) noexcept;
};
} // namespace VX
