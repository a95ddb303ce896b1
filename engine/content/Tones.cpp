/*
 * Defines the 29 factory tones as a table of chained builder calls, and supports lookup by name
 * and range limiting of tones. Each row starts from a default ToneDef and changes only the fields
 * it names. buildFactoryTones copies the rows out in table order, so a row's position is its tone
 * index, and factoryTones caches that list in a function-local static on first call. toneIndex
 * searches the cached list, and limitToneFields pulls a tone's float fields into the ranges of
 * kFieldRanges and its octave into -2..2.
 */
#include "content/Tones.h"

#include <algorithm>
#include <cmath>

namespace VX
{
namespace
{
// Starts from the default tone and sets only what a row names, so each row below lists exactly
// the ways that tone differs from the plain pulse.
struct Tone
{
    // The tone being built; buildFactoryTones copies it out of each finished row.
    ToneDef d;

    // Every other field keeps its ToneDef default until a setter changes it; Square Lead, for
    // example, sets no wave, so it stays kWavePulse at pulseWidth 0.5.
    explicit Tone(const char* name) { d.name = name; }

    // Each setter stores its value unchecked and returns *this so calls chain; a later call of the
    // same setter overwrites an earlier one, and no range is applied here.
    Tone& wave(int v)          { d.wave = v;        return *this; }
    Tone& pulseWidth(float v)  { d.pulseWidth = v;  return *this; }
    Tone& detune(float v)      { d.detune = v;      return *this; }
    Tone& bar16(float v)       { d.bar16 = v;       return *this; }
    Tone& bar8(float v)        { d.bar8 = v;        return *this; }
    Tone& bar4(float v)        { d.bar4 = v;        return *this; }
    Tone& bar223(float v)      { d.bar223 = v;      return *this; }
    Tone& fmRatio(float v)     { d.fmRatio = v;     return *this; }
    Tone& fmIndex(float v)     { d.fmIndex = v;     return *this; }
    Tone& fmDecay(float v)     { d.fmDecay = v;     return *this; }
    Tone& noise(float v)       { d.noise = v;       return *this; }
    Tone& attack(float v)      { d.attack = v;      return *this; }
    Tone& decay(float v)       { d.decay = v;       return *this; }
    Tone& sustain(float v)     { d.sustain = v;     return *this; }
    Tone& release(float v)     { d.release = v;     return *this; }
    Tone& cutoff(float v)      { d.cutoff = v;      return *this; }
    Tone& keyTrack(float v)    { d.keyTrack = v;    return *this; }
    Tone& filterEnv(float v)   { d.filterEnv = v;   return *this; }
    Tone& filterDecay(float v) { d.filterDecay = v; return *this; }
    Tone& resonance(float v)   { d.resonance = v;   return *this; }
    Tone& vibRate(float v)     { d.vibRate = v;     return *this; }
    Tone& vibDepth(float v)    { d.vibDepth = v;    return *this; }
    Tone& vibDelay(float v)    { d.vibDelay = v;    return *this; }
    Tone& romRate(float v)     { d.romRate = v;     return *this; }
    Tone& bits(int v)          { d.bits = v;        return *this; }
    Tone& octave(int v)        { d.octave = v;      return *this; }
    Tone& gain(float v)        { d.gain = v;        return *this; }
    Tone& glide(float v)       { d.glide = v;       return *this; }
    // These two take no argument and can only switch their flag on, the default being off.
    Tone& chorus()             { d.chorus = true;   return *this; }
    Tone& ensemble()           { d.ensemble = true; return *this; }
    Tone& octaveUp(float v)    { d.octaveUp = v;    return *this; }
};

std::vector<ToneDef> buildFactoryTones()
{
    // Row positions are the tone indices the comments show, so inserting a row shifts every later
    // index. Fields a row leaves out keep their defaults: Disco Strings sets no sustain and so
    // holds at 0.7.
    const Tone rows[] = {
        // Solo tones 0..15, in the order of the front panel's tone bank.
        /*  0 */ Tone("Toy Piano")      .wave(kWaveFm).fmRatio(4).fmIndex(2.2f).fmDecay(0.12f).attack(0.002f).decay(0.7f).sustain(0).release(0.3f).cutoff(9000).romRate(22050).bits(10).gain(1.4f),
        /*  1 */ Tone("E.Piano")        .wave(kWaveFm).fmIndex(1.6f).fmDecay(0.35f).attack(0.002f).decay(1.6f).sustain(0).release(0.35f).cutoff(6000).bits(12).gain(1.6f).chorus(),
        /*  2 */ Tone("Reed Organ")     .wave(kWaveOrgan).bar16(0.6f).bar4(0.5f).bar223(0.3f).attack(0.02f).sustain(1).release(0.08f).cutoff(5000).vibRate(6.2f).vibDepth(0.06f).vibDelay(0).romRate(20000).bits(10).gain(1.15f),
        /*  3 */ Tone("Clarinet")       .noise(0.03f).attack(0.03f).sustain(0.9f).release(0.1f).cutoff(1700).keyTrack(0.8f).vibDepth(0.1f).vibDelay(0.4f).gain(0.64f),
        /*  4 */ Tone("Brassy")         .wave(kWaveSaw).attack(0.04f).sustain(0.8f).release(0.12f).cutoff(900).filterEnv(2.2f).filterDecay(0.25f).resonance(0.25f).vibDepth(0.08f).vibDelay(0.5f).gain(1.2f),
        /*  5 */ Tone("Harmonica")      .pulseWidth(0.25f).detune(6).noise(0.05f).attack(0.03f).sustain(0.85f).release(0.1f).cutoff(2600).vibRate(5).vibDepth(0.25f).vibDelay(0.25f).romRate(16000).bits(8).gain(0.88f),
        /*  6 */ Tone("Square Lead")    .sustain(0.9f).release(0.08f).cutoff(5000).vibDepth(0.15f).vibDelay(0.35f).gain(0.6f),
        /*  7 */ Tone("Saw Lead")       .wave(kWaveSaw).sustain(0.9f).release(0.08f).cutoff(3500).resonance(0.35f).vibDepth(0.12f).vibDelay(0.35f),
        /*  8 */ Tone("Vibes")          .wave(kWaveFm).fmRatio(4).fmIndex(0.8f).fmDecay(0.2f).attack(0.002f).decay(1.8f).sustain(0).release(0.6f).cutoff(7000).gain(1.3f).chorus(),
        /*  9 */ Tone("Music Box")      .wave(kWaveFm).fmRatio(5.4f).fmIndex(1.5f).fmDecay(0.08f).attack(0.001f).decay(0.9f).sustain(0).release(0.5f).cutoff(10000).romRate(22050).bits(9).octave(1).gain(1.3f),
        /* 10 */ Tone("Accordion")      .pulseWidth(0.35f).detune(10).attack(0.03f).sustain(1).release(0.08f).cutoff(3200).romRate(18000).bits(10).gain(0.7f),
        /* 11 */ Tone("Sax")            .pulseWidth(0.4f).noise(0.06f).attack(0.03f).sustain(0.85f).release(0.1f).cutoff(1500).filterEnv(1.2f).filterDecay(0.3f).vibDepth(0.15f).vibDelay(0.5f).gain(0.67f),
        /* 12 */ Tone("String Machine") .wave(kWaveSaw).attack(0.18f).decay(0.5f).sustain(1).release(1.1f).cutoff(2300).keyTrack(0.45f).resonance(0.05f).gain(0.75f).ensemble().octaveUp(0.75f),
        /* 13 */ Tone("Whistle")        .wave(kWaveSine).noise(0.04f).attack(0.05f).sustain(1).release(0.1f).cutoff(8000).vibDepth(0.2f).vibDelay(0.2f).octave(1).gain(0.72f),
        /* 14 */ Tone("Sync Lead")      .wave(kWaveFm).fmRatio(2).fmIndex(3).fmDecay(2).sustain(0.9f).release(0.1f).cutoff(6000).vibDepth(0.12f).vibDelay(0.4f).gain(0.86f),
        /* 15 */ Tone("Space")          .wave(kWaveTri).detune(7).attack(0.1f).sustain(1).release(0.5f).cutoff(6000).vibRate(4).vibDepth(0.3f).vibDelay(0).gain(1.5f).chorus(),
        // Accompaniment tones 16..28, named by the bass and chord patterns.
        /* 16 */ Tone("Rubber Bass")    .wave(kWaveFm).fmIndex(1.4f).fmDecay(0.12f).attack(0.003f).decay(0.5f).sustain(0.4f).release(0.06f).cutoff(1600).romRate(16000).bits(10).gain(1.3f),
        /* 17 */ Tone("Pick Bass")      .wave(kWaveSaw).attack(0.003f).decay(0.45f).sustain(0.5f).release(0.05f).cutoff(700).filterEnv(1.6f).filterDecay(0.12f).gain(1.2f),
        /* 18 */ Tone("Synth Bass")     .pulseWidth(0.3f).attack(0.002f).sustain(0.6f).release(0.04f).cutoff(500).filterEnv(2.5f).filterDecay(0.15f).resonance(0.4f).gain(1.2f),
        /* 19 */ Tone("Organ Bass")     .wave(kWaveOrgan).bar16(1).sustain(1).release(0.05f).cutoff(1500).gain(0.9f),
        /* 20 */ Tone("Cheap Piano")    .wave(kWaveFm).fmIndex(2.2f).fmDecay(0.25f).attack(0.002f).decay(1.2f).sustain(0).release(0.25f).cutoff(5000).romRate(20000).bits(10),
        /* 21 */ Tone("Organ Comp")     .wave(kWaveOrgan).bar16(0.4f).bar4(0.6f).bar223(0.2f).sustain(1).release(0.05f).cutoff(4500).romRate(18000).bits(9).gain(0.6f),
        /* 22 */ Tone("Strum Guitar")   .pulseWidth(0.3f).attack(0.002f).decay(0.7f).sustain(0).release(0.2f).cutoff(700).filterEnv(3).filterDecay(0.08f).gain(0.9f),
        /* 23 */ Tone("Pad Strings")    .wave(kWaveSaw).detune(14).attack(0.25f).sustain(1).release(0.5f).cutoff(2600).keyTrack(0.3f).gain(0.5f).chorus(),
        /* 24 */ Tone("Brass Stabs")    .wave(kWaveSaw).attack(0.01f).decay(0.2f).sustain(0.6f).release(0.1f).cutoff(800).filterEnv(2.5f).filterDecay(0.15f).gain(0.6f),
        /* 25 */ Tone("Funk Clav")      .pulseWidth(0.15f).attack(0.001f).decay(0.25f).sustain(0).release(0.05f).cutoff(1800).filterEnv(2).filterDecay(0.06f).resonance(0.3f).gain(0.8f),
        /* 26 */ Tone("Disco Strings")  .wave(kWaveSaw).detune(12).attack(0.02f).decay(0.4f).release(0.25f).cutoff(3500).gain(0.55f).chorus(),
        /* 27 */ Tone("Arp Bell")       .wave(kWaveFm).fmRatio(3).fmIndex(1).fmDecay(0.2f).attack(0.001f).decay(0.5f).sustain(0).release(0.3f).cutoff(8000).romRate(22050).bits(10),
        /* 28 */ Tone("Accordion Comp") .pulseWidth(0.35f).detune(10).attack(0.02f).sustain(1).release(0.06f).cutoff(2800).romRate(18000).bits(10).gain(0.6f),
    };

    std::vector<ToneDef> tones;
    // The array's element count, 29, sizes the vector exactly.
    tones.reserve(sizeof(rows) / sizeof(rows[0]));
    for (const Tone& row : rows)
        tones.push_back(row.d);
    return tones;
}
} // namespace

const std::vector<ToneDef>& factoryTones()
{
    // Built once on the first call and then only read; every later call returns the same vector.
    static const std::vector<ToneDef> tones = buildFactoryTones();
    return tones;
}

namespace
{
// Pairs a pointer to one float member of ToneDef with the inclusive range limitToneFields clamps
// it to. Only float members fit here, which is why octave is clamped on its own.
struct FieldRange
{
    float ToneDef::*field;
    float lo, hi;
};

// The tone panel's ranges.
// clang-format off
constexpr FieldRange kFieldRanges[] = {
    { &ToneDef::pulseWidth,  0.05f,  0.95f    },
    { &ToneDef::detune,      0.0f,   30.0f    },
    { &ToneDef::octaveUp,    0.0f,   1.0f     },
    { &ToneDef::noise,       0.0f,   0.3f     },
    { &ToneDef::fmRatio,     0.5f,   8.0f     },
    { &ToneDef::fmIndex,     0.0f,   5.0f     },
    { &ToneDef::fmDecay,     0.01f,  2.0f     },
    { &ToneDef::cutoff,      50.0f,  12000.0f },
    { &ToneDef::resonance,   0.0f,   0.9f     },
    { &ToneDef::filterEnv,   0.0f,   4.0f     },
    { &ToneDef::filterDecay, 0.01f,  2.0f     },
    { &ToneDef::keyTrack,    0.0f,   1.0f     },
    { &ToneDef::glide,       0.0f,   0.5f     },
    { &ToneDef::romRate,     0.0f,   32000.0f },
    { &ToneDef::gain,        0.2f,   2.0f     },
    { &ToneDef::attack,      0.001f, 2.0f     },
    { &ToneDef::decay,       0.01f,  3.0f     },
    { &ToneDef::sustain,     0.0f,   1.0f     },
    { &ToneDef::release,     0.01f,  3.0f     },
    { &ToneDef::bar16,       0.0f,   1.0f     },
    { &ToneDef::bar8,        0.0f,   1.0f     },
    { &ToneDef::bar4,        0.0f,   1.0f     },
    { &ToneDef::bar223,      0.0f,   1.0f     },
    { &ToneDef::vibDelay,    0.0f,   1.5f     },
    { &ToneDef::vibRate,     1.0f,   9.0f     },
    { &ToneDef::vibDepth,    0.0f,   0.6f     },
};
// clang-format on
} // namespace

// Walks kFieldRanges in order. A field absent from the table is never touched, so name, wave,
// bits, chorus and ensemble pass through unchanged.
void limitToneFields(ToneDef& tone)
{
    const ToneDef defaults; // an empty name: nothing is allocated
    for (const FieldRange& r : kFieldRanges)
    {
        // A reference into the caller's tone, so both the replacement and the clamp write back in
        // place.
        float& v = tone.*r.field;
        // Non-finite values are replaced first because std::clamp returns a NaN unchanged. Every
        // default lies inside its range, so the clamp then keeps a replaced value as it is: a NaN
        // resonance becomes 0.2 and stays 0.2, while a cutoff of 20000 becomes 12000.
        if (!std::isfinite(v))
            v = defaults.*r.field;
        v = std::clamp(v, r.lo, r.hi);
    }
    // octave is an int and needs no finiteness check; for example 3 becomes 2 and -5 becomes -2.
    tone.octave = std::clamp(tone.octave, -2, 2);
}

// A linear scan over the cached factory list comparing whole strings with case kept, so "pick
// bass" does not find "Pick Bass"; the first call may build that list. The -1 for an unknown name
// has to be checked before it is used to index factoryTones().
int toneIndex(const std::string& name)
{
    const std::vector<ToneDef>& tones = factoryTones();
    for (size_t i = 0; i < tones.size(); ++i)
        if (tones[i].name == name)
            return static_cast<int>(i);
    return -1;
}
} // namespace VX
