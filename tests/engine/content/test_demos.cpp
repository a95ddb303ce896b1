/*
 * Tests buildDemo, which compiles a DemoSong into a DemoTimeline of step-timed events. A song
 * holds a rhythm, tempo, lead-in, parts of melody and chord text, and a plan of passes. Helpers
 * build a one-part, one-pass song and filter the compiled events by time or by kind. The first
 * group checks the ten built-in songs: event counts, ordering, variation changes and worked bars.
 * The second group pins the notation rules on small songs. The last group checks that each bad
 * input fails with its exact message, including digit runs too long for an int.
 */
#include "content/DemoCompiler.h"
#include "content/Demos.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace
{
using VX::DemoEvent;

// Holds what one buildDemo call produced; ok stays false unless the build reports success.
struct Compiled
{
    bool ok = false;
    std::string error;
    VX::DemoTimeline timeline;
};

Compiled compile(const VX::DemoSong& song)
{
    Compiled c;
    // buildDemo fills the timeline and error text through references and returns whether the song
    // compiled.
    c.ok = VX::buildDemo(song, c.timeline, c.error);
    return c;
}

// A one-part, one-pass song on "8 Beat" (16 steps per bar) unless the rhythm is given.
VX::DemoSong song(const char* melody, const char* chords, const char* leadIn = "", const char* rhythm = "8 Beat")
{
    VX::DemoSong s;
    s.title = "TEST";
    s.rhythm = rhythm;
    s.tempo = 100.0;
    s.leadIn = leadIn;
    // A single part, given as the melody text and the chord text with bars split by "|".
    s.parts = { { melody, chords } };
    // One pass of part 0, at variation 0, on the Toy Piano tone.
    s.plan = { { 0, 0, 0, "Toy Piano" } };
    return s;
}

std::vector<DemoEvent> eventsAt(const VX::DemoTimeline& t, int time)
{
    // Both filters keep the timeline's own order, so tests can compare the results position by
    // position.
    std::vector<DemoEvent> at;
    for (const auto& e : t.events)
        if (e.time == time)
            at.push_back(e);
    return at;
}

std::vector<DemoEvent> eventsOfKind(const VX::DemoTimeline& t, int kind)
{
    std::vector<DemoEvent> of;
    for (const auto& e : t.events)
        if (e.kind == kind)
            of.push_back(e);
    return of;
}

VX::Chord chord(int root, int type, int bass)
{
    VX::Chord c;
    c.root = root;
    c.type = type;
    c.bass = bass;
    return c;
}

// A default Chord, which is root -1, type 0 and bass -1; it is the expected chord of every event
// that isn't a chord change.
const VX::Chord kNoChord;
} // namespace

// ---------------------------------------------------------------------------------------------
// The built-in songs

TEST(DemoSongs, EverySongCompilesWithItsEventCount)
{
    // The expected event counts, in the order demoSongs() returns the songs.
    const int counts[] = { 352, 395, 235, 333, 391, 225, 405, 263, 357, 212 };
    const auto& songs = VX::demoSongs();
    // Guards the indexing of counts below.
    ASSERT_EQ(songs.size(), 10u);
    for (std::size_t i = 0; i < songs.size(); ++i)
    {
        SCOPED_TRACE(songs[i].title);
        const auto c = compile(songs[i]);
        ASSERT_TRUE(c.ok) << c.error;
        EXPECT_EQ(c.timeline.title, songs[i].title);
        EXPECT_EQ(c.timeline.tempo, songs[i].tempo);
        // The timeline keeps one tone entry for each pass in the plan.
        EXPECT_EQ(c.timeline.tones.size(), songs[i].plan.size());
        EXPECT_EQ(static_cast<int>(c.timeline.events.size()), counts[i]);
    }
}

TEST(DemoSongs, EventsAreOrderedByTimeThenKindAndOnlyChordsCarryAChord)
{
    for (const auto& s : VX::demoSongs())
    {
        SCOPED_TRACE(s.title);
        const auto c = compile(s);
        ASSERT_TRUE(c.ok) << c.error;
        const auto& ev = c.timeline.events;
        for (std::size_t i = 1; i < ev.size(); ++i)
        {
            ASSERT_LE(ev[i - 1].time, ev[i].time) << "event " << i;
            if (ev[i - 1].time == ev[i].time)
            {
                // At a shared step, kinds ascend. The worked example shows this gives note-off,
                // pass, chord, ending, note-on, so a note ends before the next one starts at the
                // same step.
                ASSERT_LE(ev[i - 1].kind, ev[i].kind) << "event " << i;
            }
        }
        for (const auto& e : ev)
        {
            if (e.kind != DemoEvent::kChord)
            {
                EXPECT_EQ(e.chord, kNoChord);
            }
        }
    }
}

TEST(DemoSongs, EveryPassAfterTheFirstChangesVariationHalfABarAhead)
{
    for (const auto& s : VX::demoSongs())
    {
        SCOPED_TRACE(s.title);
        const auto c = compile(s);
        ASSERT_TRUE(c.ok) << c.error;
        const auto& t = c.timeline;
        // A fill marks a pass that repeats the previous variation, as a test below shows, so this
        // also asserts that the built-in plans never repeat one back to back.
        EXPECT_TRUE(eventsOfKind(t, DemoEvent::kFill).empty());
        const auto passes = eventsOfKind(t, DemoEvent::kPass);
        const auto changes = eventsOfKind(t, DemoEvent::kVariation);
        ASSERT_EQ(passes.size(), s.plan.size());
        ASSERT_EQ(changes.size(), s.plan.size() - 1);
        for (std::size_t j = 1; j < passes.size(); ++j)
        {
            // The change lands half a bar before the pass it belongs to: with 12-step bars and a
            // pass at step 120, the change is at 114.
            EXPECT_EQ(changes[j - 1].time, passes[j].time - t.stepsPerBar / 2);
            EXPECT_EQ(changes[j - 1].arg, s.plan[j].variation);
        }
    }
}

TEST(DemoSongs, WeWishYouFollowsItsWorkedExample)
{
    const auto c = compile(VX::demoSongs()[9]);
    ASSERT_TRUE(c.ok) << c.error;
    const auto& t = c.timeline;
    // A 12-step bar with a two-bar intro puts pass 0 at step 24. An 8-bar pass is 96 steps, so the
    // passes start at 24, 120 and 216.
    EXPECT_EQ(t.stepsPerBar, 12);
    EXPECT_EQ(t.events.size(), 212u);
    EXPECT_EQ(t.firstChord, chord(0, 0, 0));

    // The intro covers steps 0..23; the lead-in G4 sounds from step 20.
    const auto lead = eventsAt(t, 20);
    ASSERT_EQ(lead.size(), 1u);
    EXPECT_EQ(lead[0].kind, DemoEvent::kNoteOn);
    EXPECT_EQ(lead[0].arg, 67);
    // The lead-in is aligned to end where pass 0 begins, so its 4 steps start at 20 and nothing is
    // earlier.
    EXPECT_EQ(t.events.front().time, 20);

    struct Expected
    {
        int kind;
        int arg;
        VX::Chord chord;
    };
    const struct
    {
        int time;
        std::vector<Expected> events;
    } steps[] = {
        { 24, { { DemoEvent::kNoteOff, 67, kNoChord }, { DemoEvent::kPass, 0, kNoChord },
                { DemoEvent::kChord, 0, chord(0, 0, 0) }, { DemoEvent::kNoteOn, 72, kNoChord } } },
        { 36, { { DemoEvent::kNoteOff, 71, kNoChord }, { DemoEvent::kChord, 0, chord(5, 0, 5) },
                { DemoEvent::kNoteOn, 69, kNoChord } } },
        { 48, { { DemoEvent::kNoteOff, 69, kNoChord }, { DemoEvent::kChord, 0, chord(2, 2, 2) },
                { DemoEvent::kNoteOn, 74, kNoChord } } },
        { 100, { { DemoEvent::kNoteOff, 69, kNoChord }, { DemoEvent::kChord, 0, chord(7, 2, 7) },
                 { DemoEvent::kNoteOn, 74, kNoChord } } },
        { 114, { { DemoEvent::kVariation, 1, kNoChord } } },
        { 116, { { DemoEvent::kNoteOff, 72, kNoChord }, { DemoEvent::kNoteOn, 67, kNoChord } } },
        { 120, { { DemoEvent::kNoteOff, 67, kNoChord }, { DemoEvent::kPass, 1, kNoChord },
                 { DemoEvent::kChord, 0, chord(0, 0, 0) }, { DemoEvent::kNoteOn, 72, kNoChord } } },
        { 300, { { DemoEvent::kNoteOff, 71, kNoChord }, { DemoEvent::kChord, 0, chord(0, 0, 0) },
                 { DemoEvent::kEnding, 0, kNoChord }, { DemoEvent::kNoteOn, 72, kNoChord } } },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE("step " + std::to_string(step.time));
        const auto at = eventsAt(t, step.time);
        ASSERT_EQ(at.size(), step.events.size());
        for (std::size_t i = 0; i < at.size(); ++i)
        {
            EXPECT_EQ(at[i].kind, step.events[i].kind) << "event " << i;
            EXPECT_EQ(at[i].arg, step.events[i].arg) << "event " << i;
            EXPECT_EQ(at[i].chord, step.events[i].chord) << "event " << i;
        }
    }

    // The chords of pass 0, bar by bar, with G7 after F:4 in the seventh bar.
    const int chordTimes[] = { 24, 36, 48, 60, 72, 84, 96, 100, 108 };
    const auto chords = eventsOfKind(t, DemoEvent::kChord);
    for (std::size_t i = 0; i < std::size(chordTimes); ++i)
        EXPECT_EQ(chords[i].time, chordTimes[i]) << "chord " << i;

    // The song ends on C5 with no note-off: the player releases it.
    EXPECT_EQ(t.events.back().kind, DemoEvent::kNoteOn);
    EXPECT_EQ(t.events.back().arg, 72);
}

TEST(DemoSongs, JingleBellsRequestsItsEndingAtTheStartOfItsLastBar)
{
    const auto c = compile(VX::demoSongs()[0]);
    ASSERT_TRUE(c.ok) << c.error;
    const auto endings = eventsOfKind(c.timeline, DemoEvent::kEnding);
    ASSERT_EQ(endings.size(), 1u);
    // The lead-in G4... no: E4 (pitch 64) starts 4 steps before pass 0 at step 32, and the first
    // chord is E minor, with its bass on E.
    EXPECT_EQ(endings[0].time, 784); // (48 + 1) x 16
}

TEST(DemoSongs, GodRestYeStartsWithItsLeadInOverTheIntroOnEMinor)
{
    const auto c = compile(VX::demoSongs()[4]);
    ASSERT_TRUE(c.ok) << c.error;
    const auto& first = c.timeline.events.front();
    EXPECT_EQ(first.time, 28);
    EXPECT_EQ(first.kind, DemoEvent::kNoteOn);
    EXPECT_EQ(first.arg, 64);
    EXPECT_EQ(c.timeline.firstChord, chord(4, 1, 4));
}

TEST(DemoSongs, SilentNightHoldsItsLastNoteThroughTheFinalBar)
{
    const auto c = compile(VX::demoSongs()[2]);
    ASSERT_TRUE(c.ok) << c.error;
    const auto& t = c.timeline;
    // Pass 0: C4 starts bar 22 at (2 + 22) x 12 and lasts through the held bar 23 up to pass 1.
    const auto bar22 = eventsAt(t, 288);
    ASSERT_FALSE(bar22.empty());
    EXPECT_EQ(bar22.back().kind, DemoEvent::kNoteOn);
    EXPECT_EQ(bar22.back().arg, 60);
    // No note-off at 300, the start of the held bar 23, so C4 keeps sounding.
    for (const auto& e : eventsAt(t, 300))
        EXPECT_NE(e.kind, DemoEvent::kNoteOff);
    const auto pass1 = eventsAt(t, 312);
    ASSERT_FALSE(pass1.empty());
    EXPECT_EQ(pass1.front().kind, DemoEvent::kNoteOff);
    EXPECT_EQ(pass1.front().arg, 60);
}

// ---------------------------------------------------------------------------------------------
// The compiler's notation rules

TEST(DemoCompiler, AWholeBarNoteSoundsAtTheFirstPassStep)
{
    const auto c = compile(song("C4:16", "C"));
    ASSERT_TRUE(c.ok) << c.error;
    const auto notes = eventsOfKind(c.timeline, DemoEvent::kNoteOn);
    ASSERT_EQ(notes.size(), 1u);
    // With 16-step bars the two intro bars take steps 0..31, so pass 0's first note sounds at 32.
    EXPECT_EQ(notes[0].time, 32);
    EXPECT_EQ(notes[0].arg, 60);
    // The last note of a song gets no note-off.
    EXPECT_EQ(eventsOfKind(c.timeline, DemoEvent::kNoteOff).size(), 0u);
}

TEST(DemoCompiler, PitchesFollowLetterAccidentalAndOctave)
{
    const struct
    {
        const char* melody;
        int pitch;
    } cases[] = {
        { "A4:16", 69 }, { "C#5:16", 73 }, { "Bb4:16", 70 },
        { "Cb4:16", 71 }, // the accidental never changes the octave number
        { "B#3:16", 48 }, { "C1:16", 24 }, { "C8:16", 108 },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.melody);
        const auto c = compile(song(k.melody, "C"));
        ASSERT_TRUE(c.ok) << c.error;
        const auto notes = eventsOfKind(c.timeline, DemoEvent::kNoteOn);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].arg, k.pitch);
    }
}

TEST(DemoCompiler, HoldsLengthenAndRestsEndTheSoundingNote)
{
    // Two bars: G4 held a whole bar, then a rest that ends it and a hold after the rest that stays silent,
    // then a new note.
    const auto c = compile(song("G4:8 ~:8 | r:4 ~:4 E4:8", "C | C"));
    ASSERT_TRUE(c.ok) << c.error;
    const auto& t = c.timeline;
    const auto ons = eventsOfKind(t, DemoEvent::kNoteOn);
    const auto offs = eventsOfKind(t, DemoEvent::kNoteOff);
    ASSERT_EQ(ons.size(), 2u);
    EXPECT_EQ(ons[0].time, 32);
    EXPECT_EQ(ons[0].arg, 67);
    EXPECT_EQ(ons[1].time, 56);
    EXPECT_EQ(ons[1].arg, 64);
    ASSERT_EQ(offs.size(), 1u); // the rest ends G4; nothing ends the silence; E4 is the last note
    EXPECT_EQ(offs[0].time, 48);
    EXPECT_EQ(offs[0].arg, 67);
}

TEST(DemoCompiler, ChordStepsAreSharedOutAndSlashesSetTheBass)
{
    const struct
    {
        const char* chords;
        std::vector<int> times;
        std::vector<VX::Chord> chords_;
    } cases[] = {
        { "G", { 32 }, { chord(7, 0, 7) } },
        { "G D", { 32, 40 }, { chord(7, 0, 7), chord(2, 0, 2) } },
        { "G:8 D C", { 32, 40, 44 }, { chord(7, 0, 7), chord(2, 0, 2), chord(0, 0, 0) } },
        { "D:14 G:2", { 32, 46 }, { chord(2, 0, 2), chord(7, 0, 7) } },
        { "D/A:4 A7:4 D:8", { 32, 36, 40 }, { chord(2, 0, 9), chord(9, 2, 9), chord(2, 0, 2) } },
        { "Bb", { 32 }, { chord(10, 0, 10) } },
        { "Cbm(maj7)/F#", { 32 }, { chord(11, 15, 6) } },
        { "E5:8 F#m7b5:8", { 32, 40 }, { chord(4, 18, 4), chord(6, 5, 6) } },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.chords);
        const auto c = compile(song("C4:16", k.chords));
        ASSERT_TRUE(c.ok) << c.error;
        const auto got = eventsOfKind(c.timeline, DemoEvent::kChord);
        ASSERT_EQ(got.size(), k.times.size());
        for (std::size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].time, k.times[i]) << "chord " << i;
            EXPECT_EQ(got[i].chord, k.chords_[i]) << "chord " << i;
            EXPECT_EQ(got[i].arg, 0);
        }
        EXPECT_EQ(c.timeline.firstChord, k.chords_[0]);
    }
}

TEST(DemoCompiler, LeadInEndsWhereTheFirstPassBegins)
{
    // Two 16-step lead-in notes exactly fill the 32-step intro, so D4 starts at step 0; one more
    // step makes it too long.
    const auto whole = compile(song("C4:16", "C", "D4:16 E4:16"));
    ASSERT_TRUE(whole.ok) << whole.error;
    EXPECT_EQ(whole.timeline.events.front().time, 0);
    EXPECT_EQ(whole.timeline.events.front().arg, 62);

    const auto tooLong = compile(song("C4:16", "C", "D4:16 E4:16 r:1"));
    EXPECT_FALSE(tooLong.ok);
    EXPECT_EQ(tooLong.error, "a lead-in longer than the intro");
}

TEST(DemoCompiler, AnEightBarPassRequestsItsEndingAtItsLastBar)
{
    const auto c = compile(song("C4:16 | C4:16 | C4:16 | C4:16 | C4:16 | C4:16 | C4:16 | C4:16",
                                "C | C | C | C | C | C | C | C"));
    ASSERT_TRUE(c.ok) << c.error;
    const auto passes = eventsOfKind(c.timeline, DemoEvent::kPass);
    const auto endings = eventsOfKind(c.timeline, DemoEvent::kEnding);
    ASSERT_EQ(passes.size(), 1u);
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_EQ(passes[0].time, 32);
    // The ending comes at the start of the last bar: 32 + 7 × 16 = 144.
    EXPECT_EQ(endings[0].time, 144);
}

TEST(DemoCompiler, TheSameVariationAgainFillsAndAnotherOneChanges)
{
    const struct
    {
        const char* rhythm;
        int second;
        int kind;
        int arg;
        int time;
    } cases[] = {
        { "8 Beat", 0, DemoEvent::kFill, 0, 48 - 8 },
        { "8 Beat", 3, DemoEvent::kVariation, 3, 48 - 8 },
        { "Waltz", 0, DemoEvent::kFill, 0, 36 - 6 },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(std::string(k.rhythm) + " to variation " + std::to_string(k.second));
        const bool waltz = std::string(k.rhythm) == "Waltz";
        auto s = song(waltz ? "C4:12" : "C4:16", "C", "", k.rhythm);
        s.plan = { { 0, 0, 0, "Toy Piano" }, { 0, k.second, 0, "Sax" } };
        const auto c = compile(s);
        ASSERT_TRUE(c.ok) << c.error;
        const auto& t = c.timeline;
        // One tone code per pass: Toy Piano is 0 and Sax is 11.
        EXPECT_EQ(t.tones, (std::vector<int>{ 0, 11 }));
        const auto at = eventsAt(t, k.time);
        ASSERT_EQ(at.size(), 1u);
        EXPECT_EQ(at[0].kind, k.kind);
        EXPECT_EQ(at[0].arg, k.arg);
    }
}

TEST(DemoCompiler, TheEndingBarReplacesTheLastBarInTheLastPassOnly)
{
    auto s = song("C4:16 | D4:8 G4:8 || E4:16", "C | G");
    s.plan = { { 0, 0, 0, "Toy Piano" }, { 0, 1, 0, "Toy Piano" } };
    const auto c = compile(s);
    ASSERT_TRUE(c.ok) << c.error;
    std::vector<int> pitches;
    for (const auto& e : eventsOfKind(c.timeline, DemoEvent::kNoteOn))
        pitches.push_back(e.arg);
    // Pass 0 plays C D G; pass 1, the last pass, swaps the final bar for the ending bar after
    // "||", so it plays C then E. The ending bar needs no chord bar of its own.
    EXPECT_EQ(pitches, (std::vector<int>{ 60, 62, 67, 60, 64 }));
}

TEST(DemoCompiler, APartIsCheckedWhereThePlanFirstUsesIt)
{
    auto s = song("C4:16", "C");
    s.parts.push_back({ "C4:15", "C" });
    // The bad 15-step bar in part 1 goes unnoticed while no pass plays that part.
    const auto unused = compile(s);
    EXPECT_TRUE(unused.ok) << unused.error;

    s.plan.push_back({ 1, 1, 0, "Toy Piano" });
    const auto used = compile(s);
    EXPECT_FALSE(used.ok);
    EXPECT_EQ(used.error, "a bar of 15 steps, not 16: \"C4:15\"");
}

// ---------------------------------------------------------------------------------------------
// Failures: the first failing check names the bad entry

TEST(DemoCompiler, RefusesBadEntriesWithTheirMessage)
{
    struct Case
    {
        const char* name;
        VX::DemoSong song;
        const char* message;
    };
    auto withRhythm = [](const char* rhythm) { return song("C4:16", "C", "", rhythm); };
    auto withPlan = [](std::vector<VX::DemoPass> plan) {
        auto s = song("C4:16", "C");
        s.plan = std::move(plan);
        return s;
    };
    // Only the first failing check reports. "tone before part" shows a pass's tone is checked
    // before its part and range. "two endings" shows the "||" count is checked before any note is
    // parsed, despite its bad "c4". A bar is quoted exactly as cut at "|", spaces included. Rhythm
    // names, note letters and chord letters are case-sensitive. In chord text, "||" leaves an
    // empty bar between the two pipes.
    const Case cases[] = {
        { "rhythm", withRhythm("8 beat"), "unknown rhythm 8 beat" },
        { "empty plan", withPlan({}), "an empty plan" },
        { "accompaniment tone", withPlan({ { 0, 0, 0, "Rubber Bass" } }), "unknown solo tone Rubber Bass" },
        { "missing tone", withPlan({ { 0, 0, 0, "Kazoo" } }), "unknown solo tone Kazoo" },
        { "part too high", withPlan({ { 1, 0, 0, "Sax" } }), "a plan names a missing part" },
        { "negative part", withPlan({ { -1, 0, 0, "Sax" } }), "a plan names a missing part" },
        { "variation", withPlan({ { 0, 4, 0, "Sax" } }), "variation or harmony out of range" },
        { "negative variation", withPlan({ { 0, -1, 0, "Sax" } }), "variation or harmony out of range" },
        { "harmony", withPlan({ { 0, 0, 3, "Sax" } }), "variation or harmony out of range" },
        { "tone before part", withPlan({ { 0, 0, 0, "Sax" }, { 5, 9, 9, "Kazoo" } }), "unknown solo tone Kazoo" },
        { "lower-case letter", song("c4:16", "C"), "bad note \"c4:16\"" },
        { "no octave", song("C:16", "C"), "bad note \"C:16\"" },
        { "no colon", song("C4", "C"), "bad note \"C4\"" },
        { "zero steps", song("C4:0", "C"), "bad note \"C4:0\"" },
        { "steps not digits", song("C4:x", "C"), "bad note \"C4:x\"" },
        { "no steps", song("C4:", "C"), "bad note \"C4:\"" },
        { "signed steps", song("C4:+16", "C"), "bad note \"C4:+16\"" },
        { "octave not digits", song("C4x:16", "C"), "bad note \"C4x:16\"" },
        { "rest with octave", song("r4:16", "C"), "bad note \"r4:16\"" },
        { "too high", song("C9:16", "C"), "note out of range \"C9:16\"" },
        { "too low", song("B0:16", "C"), "note out of range \"B0:16\"" },
        { "bad lead-in", song("C4:16", "C", "G4"), "bad note \"G4\"" },
        { "lead-in too long", song("C4:16", "C", "G4:33"), "a lead-in longer than the intro" },
        { "two endings", song("c4:16 || C4:16 || C4:16", "C"), "more than one \"||\"" },
        { "short bar", song("C4:8 | C4:16", "C | C"), "a bar of 8 steps, not 16: \"C4:8 \"" },
        { "long ending", song("C4:16 || C4:8 C4:12", "C"), "a bar of 20 steps, not 16: \" C4:8 C4:12\"" },
        { "empty melody bar", song("C4:16 | ", "C | C"), "a bar of 0 steps, not 16: \" \"" },
        { "starts with a hold", song("~:16", "C"), "a part can't start with a hold" },
        { "empty chord bar", song("C4:16 | C4:16 | C4:16", "C || G"), "an empty chord bar" },
        { "blank chord bar", song("C4:16 | C4:16", "C |  "), "an empty chord bar" },
        { "slash with a suffix", song("C4:16", "D/A7"), "bad chord \"D/A7\"" },
        { "no such letter", song("C4:16", "H"), "bad chord \"H\"" },
        { "lower-case chord", song("C4:16", "c"), "bad chord \"c\"" },
        { "chord zero steps", song("C4:16", "C:0"), "bad chord \"C:0\"" },
        { "chord steps not digits", song("C4:16", "C:x"), "bad chord \"C:x\"" },
        { "empty slash", song("C4:16", "C/"), "bad chord \"C/\"" },
        { "unknown suffix", song("C4:16", "Dmaj9"), "unknown chord \"Dmaj9\"" },
        { "chord steps with a letter", song("C4:16", "Cm:16x"), "bad chord \"Cm:16x\"" },
        { "eleven free steps for two", song("C4:16", "G:5 D C"), "chords that don't divide the bar: \"G:5 D C\"" },
        { "no free steps", song("C4:16", "G:16 D"), "chords that don't divide the bar: \"G:16 D\"" },
        { "given steps short", song("C4:16", "G:8 D:4"), "chords of 12 steps in a bar: \"G:8 D:4\"" },
        { "bar counts", song("C4:16 | C4:16 | C4:16 | C4:16", "C | C | C | C | C"),
          "a part with 4 melody bars and 5 chord bars" },
        { "waltz bar", song("C4:16", "C", "", "Waltz"), "a bar of 16 steps, not 12: \"C4:16\"" },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        const auto c = compile(k.song);
        EXPECT_FALSE(c.ok);
        EXPECT_EQ(c.error, k.message);
    }
}

// Digit runs saturate while they are read, so a long run can neither overflow nor wrap round to a
// plausible value (4294967312 is 2^32 + 16: a 32-bit reader that wraps would take it for 16).
TEST(DemoCompiler, LongDigitRunsAreRefusedByTheOrdinaryChecks)
{
    const struct
    {
        const char* name;
        VX::DemoSong song;
        const char* message;
    } cases[] = {
        { "melody steps wrap", song("C4:4294967312", "C"), "a bar of 1000000 steps, not 16: \"C4:4294967312\"" },
        { "melody steps", song("C4:99999999999999999999999999", "C"),
          "a bar of 1000000 steps, not 16: \"C4:99999999999999999999999999\"" },
        { "many long steps", song("C4:2147483647 C4:2147483647", "C"),
          "a bar of 1000000 steps, not 16: \"C4:2147483647 C4:2147483647\"" },
        { "octave", song("C99999999999999999999:16", "C"), "note out of range \"C99999999999999999999:16\"" },
        { "octave wraps", song("C4294967300:16", "C"), "note out of range \"C4294967300:16\"" },
        { "lead-in", song("C4:16", "C", "G4:4294967297"), "a lead-in longer than the intro" },
        { "chord steps", song("C4:16", "C:4294967312"), "chords of 1000000 steps in a bar: \"C:4294967312\"" },
        { "chord steps beside a free chord", song("C4:16", "C:4294967312 G"),
          "chords that don't divide the bar: \"C:4294967312 G\"" },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        const auto c = compile(k.song);
        EXPECT_FALSE(c.ok);
        EXPECT_EQ(c.error, k.message);
    }
}
