#include "arranger/Engine.h"

#include <algorithm>
#include <cmath>

namespace VX
{
namespace
{
bool validNote(int n) { return n >= 0 && n < 128; }
} // namespace

void Engine::harmonyFor(int n, int out[2]) const
{
    out[0] = out[1] = -1;
    if (chord.root < 0 || settings.harmony <= 0)
        return;
    int tones = 0;
    for (int i : chordIntervals(chord.type))
        if (i <= 11) // the ninth never counts as a chord tone here
            tones |= 1 << ((chord.root + i) % 12);
    const int count = settings.harmony < 2 ? settings.harmony : 2;
    const int pcN = ((n % 12) + 12) % 12;
    int found = 0;
    int last = n;
    const int lowest = n - 24 > 0 ? n - 24 : 0;
    for (int m = n - 1; m >= lowest && found < count; --m)
    {
        const int pc = m % 12;
        if (pc == pcN || (tones & (1 << pc)) == 0 || last - m < 2)
            continue;
        if (found == 1 && pc == out[0] % 12)
            continue;
        out[found++] = m;
        last = m;
    }
}

void Engine::soloKeyOn(int n, float velocity)
{
    // Every write is guarded: a key outside 0..127 plays nothing and changes nothing.
    if (!validNote(n))
        return;
    // A velocity outside 0..1 would reach the voices and, through the echo and reverb feedback, stay
    // in the output: NaN for good, a huge one pinned at the limiter. NaN counts as 0.
    velocity = velocity > 0.0f ? std::min(velocity, 1.0f) : 0.0f;
    soloVelocity[n] = velocity;
    if (noteRefs[n] < 255)
        ++noteRefs[n];
    soloSynth.noteOn(n, velocity, -1);

    // A demo note may land on a key that still owns a pair: let that pair go before it is replaced.
    for (int& h : harmonyNotes[n])
    {
        const int old = h;
        h = -1;
        releaseNote(old);
    }

    int pair[2];
    harmonyFor(n, pair);
    harmonyNotes[n][0] = pair[0];
    harmonyNotes[n][1] = pair[1];
    for (int h : pair)
        if (validNote(h))
        {
            if (noteRefs[h] < 255)
                ++noteRefs[h];
            soloSynth.noteOn(h, velocity * 0.8f, -1);
        }
}

void Engine::releaseNote(int n)
{
    if (!validNote(n) || noteRefs[n] == 0)
        return;
    if (--noteRefs[n] > 0)
        return;
    for (auto& v : soloSynth.voices)
        if (v.active && v.held && v.note == n)
        {
            v.stage = ToneSynth::kRelease;
            v.held = false;
        }
}

void Engine::releaseSoloKey(int n)
{
    if (!validNote(n))
        return;
    releaseNote(n);
    for (int& h : harmonyNotes[n])
    {
        releaseNote(h);
        h = -1;
    }
}

void Engine::moveHarmony(int k)
{
    int next[2];
    harmonyFor(k, next);
    int* old = harmonyNotes[k];
    if (next[0] == old[0] && next[1] == old[1])
        return;

    const auto contains = [](const int* pair, int x) { return pair[0] == x || pair[1] == x; };
    int a[2] = { -1, -1 }, b[2] = { -1, -1 };
    int na = 0, nb = 0;
    for (int i = 0; i < 2; ++i)
    {
        if (old[i] >= 0 && !contains(next, old[i]))
            a[na++] = old[i];
        if (next[i] >= 0 && !contains(old, next[i]))
            b[nb++] = next[i];
    }
    const float w = soloVelocity[k] * 0.8f;
    const int moves = na > nb ? na : nb;
    for (int i = 0; i < moves; ++i)
    {
        const int from = a[i], to = b[i];
        if (validNote(from) && validNote(to) && noteRefs[from] == 1 && noteRefs[to] == 0)
        {
            ToneSynth::Voice* glider = nullptr;
            for (auto& v : soloSynth.voices)
                if (v.active && v.held && v.note == from && v.stage != ToneSynth::kRelease)
                {
                    glider = &v;
                    break;
                }
            if (glider != nullptr)
            {
                // The voice slides to the new note over about 25 ms instead of restarting.
                glider->note = to;
                glider->targetFreq = ToneSynth::notePitch(to, soloSynth.tone.octave);
                glider->slide = float(1.0 - std::exp(-1.0 / (0.025 * soloSynth.sampleRate)));
                noteRefs[from] = 0;
                noteRefs[to] = 1;
                continue;
            }
        }
        if (validNote(to))
        {
            if (noteRefs[to] < 255)
                ++noteRefs[to];
            soloSynth.noteOn(to, w, -1);
        }
        if (validNote(from))
            releaseNote(from);
    }
    old[0] = next[0];
    old[1] = next[1];
}
} // namespace VX
