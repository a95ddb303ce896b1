#pragma once
#include <string>
#include <vector>

namespace VX
{
// Oscillator wave codes of a tone.
enum Wave : int
{
    kWavePulse = 0,
    kWaveSaw = 1,
    kWaveTri = 2,
    kWaveSine = 3,
    kWaveOrgan = 4,
    kWaveFm = 5
};

// Every number the tone synthesiser needs to make one instrument sound.
// A default-constructed tone is an unreduced pulse at 50 % width.
struct ToneDef
{
    std::string name;
    int wave = kWavePulse;
    float pulseWidth = 0.5f;  // fraction of the period
    float detune = 0.0f;      // cents, second oscillator
    float bar16 = 0.0f;       // organ drawbars, 0..1
    float bar8 = 1.0f;
    float bar4 = 0.0f;
    float bar223 = 0.0f;
    float fmRatio = 1.0f;     // modulator frequency / note frequency
    float fmIndex = 0.0f;
    float fmDecay = 0.3f;     // seconds
    float noise = 0.0f;
    float attack = 0.005f;    // seconds
    float decay = 0.3f;       // seconds
    float sustain = 0.7f;     // 0..1
    float release = 0.15f;    // seconds
    float cutoff = 4000.0f;   // Hz
    float keyTrack = 0.5f;    // 0..1
    float filterEnv = 0.0f;   // octaves
    float filterDecay = 0.2f; // seconds
    float resonance = 0.2f;
    float vibRate = 5.5f;     // Hz
    float vibDepth = 0.0f;    // semitones
    float vibDelay = 0.3f;    // seconds
    float romRate = 0.0f;     // Hz, 0 = no sample-and-hold
    int bits = 16;            // 16 = no quantising
    int octave = 0;
    float gain = 1.0f;
    float glide = 0.0f;       // seconds, mono synths only
    bool chorus = false;
    bool ensemble = false;
    float octaveUp = 0.0f;    // level of the layer one octave up
};

// The 29 built-in tones: 0..15 solo tones, 16..28 accompaniment tones.
const std::vector<ToneDef>& factoryTones();

// Index of the first factory tone whose name equals `name` exactly, or -1.
int toneIndex(const std::string& name);

// Brings every number of a tone into the range the tone panel offers, a NaN or an infinity taking the
// default tone's value: one such number would otherwise run through the voice filters into the effect
// feedback and silence the instrument for good. `wave` and `bits` keep their own meaning outside the
// panel's range (no sound, coarser steps) and are left alone. Does not allocate.
void limitToneFields(ToneDef& tone);
} // namespace VX
