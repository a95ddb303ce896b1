/*
 * Turns the held chord keys into a Chord, voices it for the chord synth and picks bass notes for
 * line symbols. recogniseChord gathers the held keys and, by settings.chordMode, names a chord
 * from the key count, from a lone pitch class, or by scoring every held root against every chord
 * type. When the chord changes, chordChanged records it to the looper, moves the harmony notes and
 * re-sounds any tied bass and chord notes. buildVoicing fills voicingNotes and voicingCount and
 * updates voicingCentre, which pulls the next voicing towards the last one; bassNoteFor uses chord
 * and lastBassNote.
 */
#include "arranger/Engine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace VX
{
namespace
{
// Wraps negative values too: -1 gives 11, 13 gives 1.
int pitchClass(int x) { return ((x % 12) + 12) % 12; }

// Builds a 12-bit mask of the chord's pitch classes above root; fifthBit receives the bit of
// interval 7, or 0 if the type has none.
int maskOf(const std::vector<int>& intervals, int root, int* fifthBit)
{
    int mask = 0;
    *fifthBit = 0;
    for (int i : intervals)
    {
        const int bit = 1 << pitchClass(root + i);
        mask |= bit;
        if (i == 7)
            *fifthBit = bit;
    }
    return mask;
}

int bitCount(int mask)
{
    int n = 0;
    // Each pass clears the lowest set bit, so the loop runs once per set bit.
    for (; mask != 0; mask &= mask - 1)
        ++n;
    return n;
}

// Root note of the bass for a pitch class: G1 (31) .. F#2 (42).
int bassRoot(int pc) { return pc <= 6 ? 36 + pc : 24 + pc; }

// scale holds seven semitone offsets from the root.
bool inScale(const int* scale, int semitones)
{
    for (int k = 0; k < 7; ++k)
        if (scale[k] == semitones)
            return true;
    return false;
}
} // namespace

void Engine::recogniseChord()
{
    detectCountdown = -1;
    heldNotes.clear();
    for (int n = 0; n < 128; ++n)
        if (chordKeys[n])
            heldNotes.push_back(n);
    // With no key held the chord stays as it was, and a pending start keeps waiting.
    if (heldNotes.empty())
        return;

    const int mode = settings.chordMode;
    if (mode != Off)
    {
        // heldNotes is ascending and has no repeats.
        const int k = int(heldNotes.size());
        const int lowPc = pitchClass(heldNotes.front());
        int held = 0;
        for (int n : heldNotes)
            held |= 1 << pitchClass(n);

        bool found = false;
        Chord next;
        if (mode == Easy)
        {
            const int root = pitchClass(heldNotes.back());
            // The highest key is the root; 1, 2 or 3 keys give types 0, 1 or 2, and more give type
            // 4. For example, keys 48 and 55 give root 7, type 1.
            const int type = k == 1 ? 0 : (k == 2 ? 1 : (k == 3 ? 2 : 4));
            next = Chord { root, type, root };
            found = true;
        }
        else if (bitCount(held) == 1)
        {
            next = Chord { lowPc, 0, lowPc };
            found = true;
        }
        else
        {
            int best = -1000000, bestRoot = -1, bestType = 0;
            // Pass 1 accepts only chords that explain every held pitch class; pass 2 runs only if
            // pass 1 found nothing, and it allows one extra tone.
            for (int pass = 1; pass <= 2 && bestRoot < 0; ++pass)
                for (int r = 0; r < 12; ++r)
                {
                    // Only held pitch classes are tried as roots.
                    if ((held & (1 << r)) == 0)
                        continue;
                    for (int t = 0; t < kChordTypes; ++t)
                    {
                        int fifthBit = 0;
                        const int c = maskOf(kIntervals[t], r, &fifthBit);
                        // Types other than 9, 10 and 18 may leave out their fifth.
                        const bool fifthOptional = t != 9 && t != 10 && t != 18;
                        const int required = fifthOptional ? (c & ~fifthBit) : c;
                        if ((required & held) != required)
                            continue;
                        const int extras = bitCount(held & ~c);
                        if (extras > (pass == 1 ? 0 : 1))
                            continue;
                        // The score is 100 per held chord tone, minus 60 if a tone is missing
                        // (only an optional fifth can be), plus 50 when the root is the lowest
                        // key, minus the type index. For example, held C E G with C lowest on a
                        // three-tone type t scores 350 - t.
                        int score = 100 * bitCount(c & held) - ((c & ~held) != 0 ? 60 : 0)
                                    + (r == lowPc ? 50 : 0) - t;
                        if (extras == 1)
                            score -= 120;
                        // Only a strictly better score replaces: ties keep the lower root, then the lower type.
                        if (score > best)
                        {
                            best = score;
                            bestRoot = r;
                            bestType = t;
                        }
                    }
                }
            if (bestRoot >= 0)
            {
                // FingeredOnBass keeps the lowest key's pitch class as the bass, so an inversion
                // plays over its own bass note.
                next = Chord { bestRoot, bestType, mode == FingeredOnBass ? lowPc : bestRoot };
                found = true;
            }
        }

        if (found && next != chord)
        {
            chord = next;
            chordChanged();
        }
    }

    // A waiting start fires once any chord exists, even if this call did not change it.
    if (startPending && chord.root >= 0)
    {
        startPending = false;
        start();
    }
}

void Engine::chordChanged()
{
    looperRecordChord();

    for (int k = 0; k < 128; ++k)
        if (soloKeys[k] || sustainedKeys[k])
            moveHarmony(k);

    if (chord.root >= 0)
    {
        // A tied bass note is struck again at the new chord's pitch for bassHold. lastBassNote
        // follows it, so that later 'u' and 'd' steps start from this note.
        if (bassHold > 0)
        {
            const int note = bassNoteFor(bassSymbol);
            lastBassNote = note;
            bassSynth.noteOn(note, 0.8f, bassHold);
        }
        // The old chord's voices are put into release before the new voicing starts, so they are
        // no longer held.
        if (chordHold > 0)
        {
            for (auto& v : chordSynth.voices)
                if (v.active)
                {
                    v.stage = ToneSynth::kRelease;
                    v.held = false;
                    v.holdSamples = -1;
                }
            buildVoicing(chordVoicing());
            for (int i = 0; i < voicingCount; ++i)
                chordSynth.noteOn(voicingNotes[i], 0.74f, chordHold);
        }
    }
    else
        releaseAccompaniment();
}

void Engine::buildVoicing(Voicing v)
{
    const int root = chord.root < 0 ? 0 : chord.root;
    const int type = clampChordType(chord.type);

    // The root lands in 50..61, with its fifth and octave above it; for example, root 7 gives 55,
    // 62 and 67.
    if (v == Power)
    {
        int n = root + 48;
        while (n > 61)
            n -= 12;
        while (n < 50)
            n += 12;
        voicingNotes[0] = n;
        voicingNotes[1] = n + 7;
        voicingNotes[2] = n + 12;
        voicingNotes[3] = voicingNotes[4] = voicingNotes[5] = 0;
        voicingCount = 3;
        return;
    }

    int p[6] = {};
    int size = 0;
    // add ignores duplicates and anything beyond six entries.
    const auto add = [&](int x) {
        for (int i = 0; i < size; ++i)
            if (p[i] == x)
                return;
        if (size < 6)
            p[size++] = x;
    };
    const auto remove = [&](int x) {
        for (int i = 0; i < size; ++i)
            if (p[i] == x)
            {
                // The last entry moves into the gap, which breaks the order; the sort below
                // restores it.
                p[i] = p[size - 1];
                --size;
                return;
            }
    };

    if (v == Shell)
    {
        add(0);
        add(chordThird(type) % 12);
        const int seventh = chordSeventh(type);
        // Where the seventh is given as 12, the fifth takes its place.
        add((seventh == 12 ? chordFifth(type) : seventh) % 12);
    }
    else
    {
        for (int i : kIntervals[type])
            add(i % 12);
        // Top3 drops the root and then the fifth while four or more tones remain; the other
        // voicings drop only the fifth, and only from chords of five or more tones.
        if (v == Top3)
        {
            if (size >= 4)
                remove(0);
            if (size >= 4)
                remove(7);
        }
        else if (size >= 5)
            remove(7);
    }
    for (int i = 1; i < size; ++i) // ascending; a handful of entries
        for (int j = i; j > 0 && p[j - 1] > p[j]; --j)
            std::swap(p[j - 1], p[j]);

    // With centre 62, the target is 43.4 + 18.6 = 62, so voicings stay near 62 while 70% of the
    // last centre carries over.
    const float target = 0.7f * voicingCentre + 18.6f;
    float bestCost = 0.0f;
    bool haveBest = false;
    int best[6] = {};
    // Each rotation of the tones, started in the octave at 48 or at 60, is stacked upwards as
    // closely as possible. Stacks whose top note is above 82 are skipped, and the first stack
    // whose mean lies nearest the target wins.
    for (int j = 0; j < size; ++j)
        for (int base : { 48, 60 })
        {
            int notes[6] = {};
            notes[0] = pitchClass(root + p[j]) + base;
            int sum = notes[0];
            for (int k = 1; k < size; ++k)
            {
                const int pc = pitchClass(root + p[(j + k) % size]);
                int n = notes[k - 1] + 1;
                while (pitchClass(n) != pc)
                    ++n;
                notes[k] = n;
                sum += n;
            }
            if (notes[size - 1] > 82)
                continue;
            const float cost = std::fabs(float(sum) / float(size) - target);
            if (!haveBest || cost < bestCost)
            {
                haveBest = true;
                bestCost = cost;
                std::copy(notes, notes + 6, best);
            }
        }

    std::copy(best, best + 6, voicingNotes);
    // If every stack topped 82, the count is 0 and no chord notes sound; voicingCentre then keeps
    // its old value.
    voicingCount = haveBest ? size : 0;
    if (voicingCount > 0)
    {
        int sum = 0;
        for (int i = 0; i < voicingCount; ++i)
            sum += voicingNotes[i];
        voicingCentre = float(sum) / float(voicingCount);
    }
}

int Engine::bassNoteFor(char symbol) const
{
    const int r = chord.root < 0 ? 0 : chord.root;
    const int t = clampChordType(chord.type);
    const int n0 = bassRoot(r);
    int note = n0;
    switch (symbol)
    {
        case 'R':
        case 'B':
            // 'R' and 'B' play the chord's own bass note when it has one.
            note = bassRoot(chord.bass >= 0 ? chord.bass : r);
            break;
        case '3': note = n0 + chordThird(t); break;
        case '5': note = n0 + chordFifth(t); break;
        case '6': note = n0 + 9; break;
        case '7': note = n0 + chordSeventh(t); break;
        case '9': note = n0 + chordNinth(t); break;
        case 'o': note = n0 + 12; break;
        case 'l': note = n0 + chordFifth(t) - 12; break;
        case 'a': note = n0 - 1; break;
        case 'u':
        case 'd':
        {
            // Before any bass note has played, 'u' and 'd' give the root.
            if (lastBassNote == -1)
                break;
            const int p = lastBassNote;
            const int dir = symbol == 'u' ? 1 : -1;
            note = p;
            // Steps 1 to 3 semitones in the given direction to the first note that lies in the
            // chord's scale, counted from the root; if none does, the last note repeats.
            for (int k = 1; k <= 3; ++k)
                if (inScale(chordScale(t), pitchClass(p + dir * k - r)))
                {
                    note = p + dir * k;
                    break;
                }
            break;
        }
        default:
            break;
    }
    // Folds the note into 28..55 by octaves; for example, 60 becomes 48 and 26 becomes 38.
    while (note > 55)
        note -= 12;
    while (note < 28)
        note += 12;
    return note;
}
} // namespace VX
