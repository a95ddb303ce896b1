#include "content/DemoCompiler.h"

#include "content/Rhythms.h"
#include "content/Tones.h"

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <utility>

namespace VX
{
namespace
{
// One melody word: a MIDI pitch (-1 rest, -2 hold) and its length in sixteenth steps.
struct Note
{
    int pitch = -1;
    int steps = 1;
};

// One chord of a chord bar with the steps it lasts.
struct ChordSpan
{
    Chord chord;
    int steps = 0; // 0 until the bar's free steps are shared out
};

constexpr int kRest = -1;
constexpr int kHold = -2;
constexpr int kLowestPitch = 24;
constexpr int kHighestPitch = 108;

// A digit run saturates here while it is read: far beyond any octave or step count the notation can
// use, so the ordinary range and bar checks refuse it, and no run is long enough to overflow an int
// (or to wrap round to a plausible value). Sums of step counts saturate at the same value.
constexpr int kDigitCap = 1000000;

int addCapped(int a, int b)
{
    return std::min(a + b, kDigitCap);
}

// One or more decimal digits and nothing else.
bool readDigits(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = std::min(value * 10 + (c - '0'), kDigitCap);
    }
    return true;
}

// Stores the message of the first failing check and stops the parse.
bool fail(std::string& error, std::string message)
{
    error = std::move(message);
    return false;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::vector<std::string> words(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> result;
    std::string word;
    while (stream >> word)
        result.push_back(word);
    return result;
}

std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start))
    {
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// Note letter with optional accidental. The semitone is not wrapped (C flat gives -1, B sharp 12)
// so that the accidental never moves a melody note's octave number.
bool pitchClass(const std::string& text, int& semitone, std::size_t& used)
{
    static const int base[7] = { 9, 11, 0, 2, 4, 5, 7 }; // A B C D E F G
    if (text.empty() || text[0] < 'A' || text[0] > 'G')
        return false;
    semitone = base[text[0] - 'A'];
    used = 1;
    if (text.size() > 1 && (text[1] == '#' || text[1] == 'b'))
    {
        semitone += text[1] == '#' ? 1 : -1;
        used = 2;
    }
    return true;
}

bool parseNote(const std::string& word, Note& note, std::string& error)
{
    const std::string bad = "bad note " + quoted(word);
    const std::size_t colon = word.find(':');
    if (colon == std::string::npos)
        return fail(error, bad);
    if (!readDigits(word.substr(colon + 1), note.steps) || note.steps < 1)
        return fail(error, bad);

    const std::string name = word.substr(0, colon);
    if (name == "r" || name == "~")
    {
        note.pitch = name == "r" ? kRest : kHold;
        return true;
    }
    int semitone = 0;
    std::size_t used = 0;
    int octave = 0;
    if (!pitchClass(name, semitone, used) || !readDigits(name.substr(used), octave))
        return fail(error, bad);

    note.pitch = (semitone + 12) % 12 + 12 * octave + 12;
    if (note.pitch < kLowestPitch || note.pitch > kHighestPitch)
        return fail(error, "note out of range " + quoted(word));
    return true;
}

bool parseMelodyBar(const std::string& text, int stepsPerBar, std::vector<Note>& bar, std::string& error)
{
    int sum = 0;
    for (const auto& word : words(text))
    {
        Note note;
        if (!parseNote(word, note, error))
            return false;
        sum = addCapped(sum, note.steps);
        bar.push_back(note);
    }
    if (sum != stepsPerBar)
        return fail(error, "a bar of " + std::to_string(sum) + " steps, not " + std::to_string(stepsPerBar) + ": "
                               + quoted(text));
    return true;
}

bool parseMelody(const std::string& text, int stepsPerBar, std::vector<std::vector<Note>>& bars,
                 std::vector<Note>& ending, std::string& error)
{
    const auto pieces = split(text, "||");
    if (pieces.size() > 2)
        return fail(error, "more than one " + quoted("||"));

    for (const auto& barText : split(pieces[0], "|"))
    {
        bars.emplace_back();
        if (!parseMelodyBar(barText, stepsPerBar, bars.back(), error))
            return false;
    }
    if (pieces.size() == 2 && !parseMelodyBar(pieces[1], stepsPerBar, ending, error))
        return false;

    if (bars[0][0].pitch == kHold)
        return fail(error, "a part can't start with a hold");
    return true;
}

// Root letter, optional suffix, optional "/bass", optional ":steps", taken off from the right.
bool parseChordWord(const std::string& word, ChordSpan& span, std::string& error)
{
    const std::string bad = "bad chord " + quoted(word);
    std::string rest = word;

    span.steps = 0;
    const std::size_t colon = rest.find(':');
    if (colon != std::string::npos)
    {
        if (!readDigits(rest.substr(colon + 1), span.steps) || span.steps < 1)
            return fail(error, bad);
        rest.erase(colon);
    }

    int bass = -1;
    const std::size_t slash = rest.find('/');
    if (slash != std::string::npos)
    {
        const std::string bassText = rest.substr(slash + 1);
        int semitone = 0;
        std::size_t used = 0;
        if (!pitchClass(bassText, semitone, used) || used != bassText.size())
            return fail(error, bad);
        bass = (semitone + 12) % 12;
        rest.erase(slash);
    }

    int semitone = 0;
    std::size_t used = 0;
    if (!pitchClass(rest, semitone, used))
        return fail(error, bad);
    const std::string suffix = rest.substr(used);
    int type = 0;
    while (type < kChordTypes && suffix != kNames[type])
        ++type;
    if (type == kChordTypes)
        return fail(error, "unknown chord " + quoted(word));

    span.chord.root = (semitone + 12) % 12;
    span.chord.type = type;
    span.chord.bass = bass >= 0 ? bass : span.chord.root;
    return true;
}

bool parseChordBar(const std::string& text, int stepsPerBar, std::vector<ChordSpan>& bar, std::string& error)
{
    const auto chordWords = words(text);
    if (chordWords.empty())
        return fail(error, "an empty chord bar");

    int given = 0;
    int withoutSteps = 0;
    for (const auto& word : chordWords)
    {
        ChordSpan span;
        if (!parseChordWord(word, span, error))
            return false;
        given = addCapped(given, span.steps);
        withoutSteps += span.steps == 0 ? 1 : 0;
        bar.push_back(span);
    }

    if (withoutSteps > 0)
    {
        const int free = stepsPerBar - given;
        if (free <= 0 || free % withoutSteps != 0)
            return fail(error, "chords that don't divide the bar: " + quoted(text));
        for (auto& span : bar)
            if (span.steps == 0)
                span.steps = free / withoutSteps;
    }
    else if (given != stepsPerBar)
        return fail(error, "chords of " + std::to_string(given) + " steps in a bar: " + quoted(text));
    return true;
}

bool parseChords(const std::string& text, int stepsPerBar, std::vector<std::vector<ChordSpan>>& bars,
                 std::string& error)
{
    for (const auto& barText : split(text, "|"))
    {
        bars.emplace_back();
        if (!parseChordBar(barText, stepsPerBar, bars.back(), error))
            return false;
    }
    return true;
}

DemoEvent makeEvent(int time, int kind, int arg, Chord chord = {})
{
    DemoEvent event;
    event.time = time;
    event.kind = kind;
    event.arg = arg;
    event.chord = chord;
    return event;
}

// Turns melody notes into note-off and note-on events. The sounding note carries over from the
// lead-in through every pass, so a hold at the start of a bar lengthens the previous bar's note and
// each new note ends the one before it. The song's last note gets no note-off: the player ends it.
struct MelodyWriter
{
    int sounding = kRest;

    int write(const std::vector<Note>& notes, int time, std::vector<DemoEvent>& events)
    {
        for (const auto& note : notes)
        {
            if (note.pitch != kHold)
            {
                if (sounding >= 0)
                    events.push_back(makeEvent(time, DemoEvent::kNoteOff, sounding));
                sounding = note.pitch;
                if (note.pitch >= 0)
                    events.push_back(makeEvent(time, DemoEvent::kNoteOn, note.pitch));
            }
            time += note.steps;
        }
        return time;
    }
};
} // namespace

bool buildDemo(const DemoSong& song, DemoTimeline& timeline, std::string& error)
{
    timeline = DemoTimeline();
    timeline.title = song.title;

    const auto& rhythms = factoryRhythms();
    const auto found = std::find_if(rhythms.begin(), rhythms.end(),
                                    [&](const auto& rhythm) { return rhythm.name == song.rhythm; });
    if (found == rhythms.end())
        return fail(error, std::string("unknown rhythm ") + song.rhythm);
    timeline.rhythm = static_cast<int>(found - rhythms.begin());
    timeline.stepsPerBar = found->stepsPerBar;
    timeline.tempo = song.tempo;
    timeline.plan = song.plan;
    const int S = timeline.stepsPerBar;

    if (song.plan.empty())
        return fail(error, "an empty plan");

    for (const auto& pass : song.plan)
    {
        const int tone = toneIndex(pass.tone);
        if (tone < 0 || tone > 15)
            return fail(error, std::string("unknown solo tone ") + pass.tone);
        if (pass.part < 0 || pass.part >= static_cast<int>(song.parts.size()))
            return fail(error, "a plan names a missing part");
        if (pass.variation < 0 || pass.variation > 3 || pass.harmony < 0 || pass.harmony > 2)
            return fail(error, "variation or harmony out of range");
        timeline.tones.push_back(tone);
    }

    // The lead-in has no bar check: it only has to fit under the two-bar intro, ending where the
    // first pass begins.
    std::vector<Note> leadIn;
    int leadInSteps = 0;
    for (const auto& word : words(song.leadIn))
    {
        Note note;
        if (!parseNote(word, note, error))
            return false;
        leadInSteps = addCapped(leadInSteps, note.steps);
        leadIn.push_back(note);
    }
    if (leadInSteps > 2 * S)
        return fail(error, "a lead-in longer than the intro");

    auto& events = timeline.events;
    MelodyWriter melody;
    melody.write(leadIn, 2 * S - leadInSteps, events);

    // Each pass parses its part afresh: a part is validated where the plan first uses it.
    int barsBefore = 0;
    for (std::size_t j = 0; j < song.plan.size(); ++j)
    {
        const auto& pass = song.plan[j];
        const auto& part = song.parts[static_cast<std::size_t>(pass.part)];

        std::vector<std::vector<Note>> melodyBars;
        std::vector<Note> ending;
        if (!parseMelody(part.melody, S, melodyBars, ending, error))
            return false;
        std::vector<std::vector<ChordSpan>> chordBars;
        if (!parseChords(part.chords, S, chordBars, error))
            return false;
        if (melodyBars.size() != chordBars.size())
            return fail(error, "a part with " + std::to_string(melodyBars.size()) + " melody bars and "
                                   + std::to_string(chordBars.size()) + " chord bars");
        if (j + 1 == song.plan.size() && !ending.empty())
            melodyBars.back() = ending;

        const int passStart = (barsBefore + 2) * S;
        events.push_back(makeEvent(passStart, DemoEvent::kPass, static_cast<int>(j)));
        if (j > 0)
        {
            // Half a bar ahead: the accompaniment fills over the last half bar into the new pass.
            const int previous = song.plan[j - 1].variation;
            if (pass.variation == previous)
                events.push_back(makeEvent(passStart - S / 2, DemoEvent::kFill, 0));
            else
                events.push_back(makeEvent(passStart - S / 2, DemoEvent::kVariation, pass.variation));
        }

        for (std::size_t k = 0; k < melodyBars.size(); ++k)
        {
            const int barStart = passStart + static_cast<int>(k) * S;
            int time = barStart;
            for (const auto& span : chordBars[k])
            {
                events.push_back(makeEvent(time, DemoEvent::kChord, 0, span.chord));
                time += span.steps;
            }
            if (j == 0 && k == 0)
                timeline.firstChord = chordBars[0][0].chord;
            melody.write(melodyBars[k], barStart, events);
        }
        barsBefore += static_cast<int>(melodyBars.size());
    }

    // At the start of the last bar, so the two-bar ending follows the song's last bar.
    events.push_back(makeEvent((barsBefore + 1) * S, DemoEvent::kEnding, 0));

    std::stable_sort(events.begin(), events.end(), [](const DemoEvent& a, const DemoEvent& b) {
        return a.time != b.time ? a.time < b.time : a.kind < b.kind;
    });
    return true;
}
} // namespace VX
