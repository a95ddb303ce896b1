// The song state: the wrapper and XML written, the round trip into a fresh processor, the reader's
// defaults and clamps, and input that is damaged, foreign or huge.
#include "ProcessorHarness.h"
#include "SongState.h"
#include "SongStateSamples.h"

#include <AudioMeasure.h>

#include <content/Rhythms.h>
#include <sound/Kits.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using VXTest::ProcessorHarness;
using M = ProcessorHarness;

namespace
{
class SongState : public ::testing::Test
{
protected:
    // As a member it is constructed before the test body runs and destroyed after it, so every
    // processor and harness a test creates lives inside an initialised JUCE runtime.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
};

// juce::parseXML returns null for text it cannot parse; the helpers below dereference the result,
// so the fragments they are given must be well-formed.
std::unique_ptr<juce::XmlElement> parse(const std::string& xml) { return juce::parseXML(juce::String(xml)); }

// Wraps a fragment of edit elements in a Custom root so readOverrides sees them as its children,
// for example "<Rhythm index='0'/>" becomes "<Custom><Rhythm index='0'/></Custom>".
VX::Overrides readCustom(const std::string& inner)
{
    const auto custom = parse("<Custom>" + inner + "</Custom>");
    return VX::readOverrides(*custom);
}

// Parses one Loop element and hands it straight to readLoop, so clamps and sorting can be checked
// without a processor.
VX::SongLoop readLoopXml(const std::string& xml) { return VX::readLoop(*parse(xml)); }

// Reads the parameter's current value in its own range rather than the normalised 0..1 one, the
// unit every expectation here is written in.
float raw(VexolinProcessor& p, const char* id) { return p.parameters.getRawParameterValue(id)->load(); }

// setValueNotifyingHost takes a normalised value, so the plain value is converted first; a tempo
// of 131 becomes its position within the tempo range.
void setParam(VexolinProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter(id);
    param->setValueNotifyingHost(param->convertTo0to1(value));
}

// Parameters set away from their defaults for the round trip (ids and values in their own ranges).
struct ParamValue
{
    const char* id;
    float value;
};
// The values differ from the defaults, so a restored processor that fell back to a default would
// fail the comparison; each must lie in its parameter's own range for setParam.
const ParamValue kSongParameters[] = {
    { "bassPattern", 0.0f }, { "chordPattern", 0.0f }, { "split", 55.0f }, { "memory", 0.0f },
    { "autoFill", 2.0f },    { "loopLength", 0.0f },   { "tempo", 131.0f }, { "drums", 0.62f },
    { "bass", 0.58f },       { "chords", 0.44f },      { "solo", 0.91f },   { "volume", 0.7f },
    { "reverb", 0.52f },     { "speaker", 0.0f },      { "echo", 1.0f },    { "echoSync", 0.0f },
    { "echoTime", 210.0f },  { "echoDiv", 5.0f },      { "echoRepeats", 0.6f }, { "echoLevel", 0.5f },
    { "harmony", 2.0f },
};

// Six events in bar and step order, chords mixed with other kinds; the loop-saving test keeps the
// first three and checks the second (a chord at bar 1, step 0) and the third (a kind-1 event at
// bar 1, step 8) word for word, so reordering these breaks it.
std::vector<VX::Engine::LoopEvent> sampleLoop()
{
    return { VXTest::chordEvent(0, 0, 9, 1),      VXTest::chordEvent(1, 0, 5, 0),
             VXTest::otherEvent(1, 8, 1, 2),      VXTest::chordEvent(2, 6, 7, 2, 11),
             VXTest::otherEvent(3, 12, 2, 0),     VXTest::chordEvent(3, 15, 0, 3) };
}

// Everything a song carries, set on a prepared processor.
void makeSong(ProcessorHarness& h)
{
    for (const auto& pv : kSongParameters)
        setParam(*h.processor, pv.id, pv.value);
    // Edits are assigned directly and then published; a restore must refresh both copies, which
    // the round-trip test checks separately.
    h.processor->edits = VXTest::everyMapEdits();
    h.processor->publishEdits();
    // The arguments, as the tests below use them, are looper state, loop length in bars, start
    // variation and arrangement flag, then the events; here a playing 4-bar loop with start
    // variation 2.
    VXTest::installLoop(h.engine(), VX::Playing, 4, 2, true, sampleLoop());
}

// The same performance for any processor: start, chords on the keys (the loop takes them over),
// solo notes with the pedal.
std::vector<float> perform(ProcessorHarness& h)
{
    // Both processors are prepared with the same rate and block size, so any difference in output
    // comes from the restored state rather than from setup.
    h.prepare(48000.0, 512);
    std::vector<float> out;
    // Playback starts before the first block, so the chord keys below reach a running song.
    h.processor->pushAction(VX::StartStop, 0);
    // 300 ms with notes 48, 52 and 55 struck 10 samples apart as the chord input.
    h.run(h.ms(300), { { 0, M::on(48) }, { 10, M::on(52) }, { 20, M::on(55) } }, &out, &out);
    // Three seconds of solo: note 72 alone, then the sustain pedal (controller 64) down at 800 ms,
    // note 76 released at 1200 ms while the pedal is held, and the pedal up at 2500 ms, so pedal
    // handling is part of what must match.
    h.run(h.ms(3000), { { h.ms(100), M::on(72) }, { h.ms(600), M::off(72) }, { h.ms(800), M::cc(64, 127) },
                        { h.ms(900), M::on(76) }, { h.ms(1200), M::off(76) }, { h.ms(2500), M::cc(64, 0) } },
          &out, &out);
    return out;
}

std::string savedXml(VexolinProcessor& p) { return VXTest::xmlText(VXTest::saved(p)); }

using VXTest::repeated;

// The search restarts one character after each hit, so overlapping matches count: "aaaa" holds
// "aa" three times.
int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
} // namespace

TEST_F(SongState, RoundTripIntoAFreshProcessorGivesBackEverythingAndTheSameSound)
{
    ProcessorHarness original;
    makeSong(original);
    // The saved block is kept as bytes so the restored processor's own save can be compared with
    // it exactly further down.
    const juce::MemoryBlock song = VXTest::saved(*original.processor);

    ProcessorHarness restored;
    // A fresh harness has default parameters, no edits and an idle looper, so everything checked
    // below must come from the block.
    VXTest::restore(*restored.processor, song);

    VXTest::expectSameEdits(original.processor->edits, restored.processor->edits);
    // Restoring must publish the edits as well as store them, and the published copy must equal
    // the stored one.
    ASSERT_NE(restored.processor->publishedEdits(), nullptr);
    VXTest::expectSameEdits(restored.processor->edits, *restored.processor->publishedEdits());
    // Walks every parameter the processor exposes rather than the song list, so a parameter
    // missing from the saved tree shows up too; each one must carry an id for the lookup.
    for (auto* param : original.processor->getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(param);
        ASSERT_NE(withId, nullptr);
        SCOPED_TRACE(withId->paramID.toStdString());
        EXPECT_EQ(raw(*restored.processor, withId->paramID.toRawUTF8()), raw(*original.processor, withId->paramID.toRawUTF8()));
    }

    const VX::Engine& a = original.engine();
    const VX::Engine& b = restored.engine();
    EXPECT_EQ(int(b.looperState), VX::Playing);
    EXPECT_EQ(b.loopBars, a.loopBars);
    EXPECT_EQ(b.loopStartVariation, a.loopStartVariation);
    EXPECT_EQ(b.loopArrangement, a.loopArrangement);
    ASSERT_EQ(int(b.loopCount), int(a.loopCount));
    for (int i = 0; i < a.loopCount; ++i)
    {
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(b.loopEvents[i].bar, a.loopEvents[i].bar);
        EXPECT_EQ(b.loopEvents[i].step, a.loopEvents[i].step);
        EXPECT_EQ(b.loopEvents[i].kind, a.loopEvents[i].kind);
        EXPECT_EQ(b.loopEvents[i].arg, a.loopEvents[i].arg);
        // Only chord events (kind 0) carry a chord worth comparing; other kinds are checked by
        // kind and arg alone.
        if (a.loopEvents[i].kind == 0)
        {
            EXPECT_EQ(b.loopEvents[i].chord, a.loopEvents[i].chord);
        }
    }

    // Saving the restored song writes the same bytes: nothing was lost and nothing doubled.
    EXPECT_EQ(VXTest::saved(*restored.processor), song);

    // The peak check keeps two silent outputs from passing the equality by accident; the
    // comparison itself is exact, sample for sample.
    const auto soundA = perform(original);
    const auto soundB = perform(restored);
    ASSERT_GT(VXTest::peak(soundA), 0.01f);
    EXPECT_TRUE(soundA == soundB);
}

TEST_F(SongState, TheWrapperHoldsTheXmlBehindMagicAndLength)
{
    VexolinProcessor p;
    const juce::MemoryBlock block = VXTest::saved(p);
    const auto* bytes = static_cast<const unsigned char*>(block.getData());
    // The wrapper takes nine bytes: four of magic, four of length and one closing zero byte, so a
    // real song is longer than that.
    ASSERT_GT(block.getSize(), 9u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "VC2!");
    // The length field is little-endian and counts only the XML between the header and the closing
    // zero: a 509-byte block holds 500 bytes of text.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), block.getSize() - 9);
    EXPECT_EQ(bytes[block.getSize() - 1], 0);

    // No edits and an idle looper: the parameter tree followed by an empty Custom.
    const std::string xml = VXTest::xmlText(block);
    // The XML opens with its declaration and is written on a single line.
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
    EXPECT_EQ(xml.find('\n'), std::string::npos);
    // Exactly 25 PARAM elements are written, even with every parameter at its default.
    EXPECT_EQ(occurrences(xml, "<PARAM "), 25);
    // The Custom element is written even when empty and is the root's last child.
    EXPECT_NE(xml.find("<Custom/></Vexolin>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<Loop"), std::string::npos);
}

TEST_F(SongState, EditsAreWrittenWithTheirAttributesInOrder)
{
    VX::Overrides e;
    VX::RhythmEdit& r = e.rhythms[2];
    r.kit = 4;
    r.swing = 0.6f;
    // With two decimals 0.00005 is written as 0.00; the tune attribute is still written because
    // slot 2 is not zero.
    r.tune[1] = 0.00005f;
    r.tune[2] = -1.5f;
    r.sections[1].bars = 1;
    r.sections[1].lines[0] = "x...x...x...x...";
    r.edited[1] = true;
    // A Part entry writes only the lines flagged edited, here var2, after its voicing.
    e.chordLines[14].lines[2] = "X.x.";
    e.chordLines[14].edited[2] = true;
    e.chordLines[14].voicing = 1;
    // Tones are written with every field, so a default ToneDef with only a name shows each field's
    // default in the expected text.
    VX::ToneDef t;
    t.name = "Flute";
    e.soloTones[3] = t;
    const juce::String xml = VX::writeOverrides(e)->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
    // The whole string is compared, so attribute order and number formatting are both fixed; a
    // float such as swing 0.6 is written as the nearest double, 0.6000000238418579.
    EXPECT_EQ(xml.toStdString(),
              "<Custom><Rhythm index=\"2\" kit=\"4\" swing=\"0.6000000238418579\" "
              "tune=\"0.00,0.00,-1.50,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00\">"
              "<Section which=\"1\" bars=\"1\" s0=\"x...x...x...x...\"/></Rhythm>"
              "<Part part=\"chords\" key=\"14\" voicing=\"1\" var2=\"X.x.\"/>"
              "<Tone part=\"solo\" key=\"3\" name=\"Flute\" wave=\"0\" bits=\"16\" octave=\"0\" chorus=\"0\" ensemble=\"0\" "
              "pulseWidth=\"0.5\" detune=\"0.0\" bar16=\"0.0\" bar8=\"1.0\" bar4=\"0.0\" bar223=\"0.0\" fmRatio=\"1.0\" "
              "fmIndex=\"0.0\" fmDecay=\"0.300000011920929\" noise=\"0.0\" attack=\"0.004999999888241291\" "
              "decay=\"0.300000011920929\" sustain=\"0.699999988079071\" release=\"0.1500000059604645\" cutoff=\"4000.0\" "
              "keyTrack=\"0.5\" filterEnv=\"0.0\" filterDecay=\"0.2000000029802322\" resonance=\"0.2000000029802322\" "
              "vibRate=\"5.5\" vibDepth=\"0.0\" vibDelay=\"0.300000011920929\" romRate=\"0.0\" gain=\"1.0\" glide=\"0.0\" "
              "octaveUp=\"0.0\"/></Custom>");

    // With every slot at zero the tune attribute is left out altogether.
    r.tune.fill(0.0f);
    EXPECT_FALSE(VX::writeOverrides(e)->getChildByName("Rhythm")->hasAttribute("tune"));
}

TEST_F(SongState, ALoopIsSavedWheneverOneIsStored)
{
    // Each row is one looper setup: its state, how many sample events it holds, whether a Loop
    // element is expected and the play attribute it should carry.
    struct Case
    {
        int state;
        int events;
        bool saved;
        const char* play;
    };
    const Case cases[] = {
        { VX::Idle,      0, false, "" },
        { VX::Armed,     3, true,  "0" }, // arming keeps the loop until a new recording begins
        { VX::Recording, 3, false, "" },  // the old loop is gone, the new one not finished
        { VX::Playing,   3, true,  "1" },
        { VX::Stopped,   3, true,  "0" },
        { VX::Stopped,   0, false, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("state " + std::to_string(c.state) + ", " + std::to_string(c.events) + " events");
        VexolinProcessor p;
        auto events = sampleLoop();
        // Keeps the first c.events sample events, so the rows with three hold two chords and one
        // kind-1 event.
        events.resize(std::size_t(c.events));
        VXTest::installLoop(p.engineState(), c.state, 8, 1, false, events);
        const auto root = juce::parseXML(juce::String(savedXml(p)));
        const auto* loop = root->getChildByName("Loop");
        // A Loop element is written exactly when the row expects one; without it nothing else can
        // be checked.
        ASSERT_EQ(loop != nullptr, c.saved);
        if (!c.saved)
            continue;
        EXPECT_EQ(loop->getStringAttribute("play"), c.play);
        EXPECT_EQ(loop->getIntAttribute("length"), 8);
        EXPECT_EQ(loop->getIntAttribute("startVar"), 1);
        EXPECT_EQ(loop->getIntAttribute("arrangement"), 0);
        EXPECT_EQ(loop->getNumChildElements(), c.events);
        // A chord event built without a bass note is written with bass -1; the other kind writes
        // arg in place of root, chord and bass.
        const auto* chordE = loop->getChildElement(1);
        EXPECT_EQ(chordE->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()),
                  "<E bar=\"1\" step=\"0\" type=\"0\" root=\"5\" chord=\"0\" bass=\"-1\"/>");
        const auto* variationE = loop->getChildElement(2);
        EXPECT_EQ(variationE->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()),
                  "<E bar=\"1\" step=\"8\" type=\"1\" arg=\"2\"/>");

        // An armed looper's loop comes back ready to play.
        VexolinProcessor q;
        // Only a playing loop comes back playing; armed and stopped loops come back stopped, with
        // all their events.
        VXTest::restore(q, VXTest::saved(p));
        EXPECT_EQ(int(q.engineState().looperState), c.state == VX::Playing ? VX::Playing : VX::Stopped);
        EXPECT_EQ(int(q.engineState().loopCount), c.events);
    }
}

TEST_F(SongState, RhythmEntriesAreClampedAndCompleted)
{
    const int lastKit = int(VX::factoryKits().size()) - 1;
    // Three entries have an index that is missing or outside 0..15 and are dropped; index 1
    // carries the clamps, 14 the lower-case tags and 3 a non-finite tuning.
    const auto e = readCustom(
        "<Rhythm index='16' kit='2'/>"
        "<Rhythm kit='2'/>"
        "<Rhythm index='-1' kit='2'/>"
        "<Rhythm index='1' kit='99' swing='0.7' tune='1,2,3,4,5,6,7,8,9,10,11,30,-30,0.5,,-0.25,5,5,5,5'>"
        "  <Section which='0' bars='2' s3='x...x...x...x...x...'/>"
        "  <Section which='1' bars='1' s3='x...x...x...x...x...'/>"
        "  <Section which='2' bars='0' s0='x'/>"
        "  <Section which='3' bars='9' s0='x'/>"
        "  <Section which='6' bars='1' s0='x'/>"
        "  <Section which='-1' bars='1' s0='x'/>"
        "  <Section bars='1' s0='x'/>"
        "</Rhythm>"
        "<rhythm index='14' kit='-5'><SECTION which='4' s2='x'/></rhythm>"
        "<Rhythm index='3' tune='2,nan'/>");
    // Only indices 1, 14 and 3 survive.
    ASSERT_EQ(e.rhythms.size(), 3u);
    const VX::RhythmEdit& r = e.rhythms.at(1);
    // Kit 99 is clamped to the last factory kit.
    EXPECT_EQ(r.kit, lastKit);
    EXPECT_FLOAT_EQ(r.swing, 0.7f);
    // Twenty values are given and only the first sixteen are kept; 30 and -30 clamp to 12 and -12,
    // and the empty field reads as 0.
    const float tunes[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -12, 0.5f, 0, -0.25f };
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(r.tune[std::size_t(i)], tunes[i]) << "tuning " << i;
    // Section 0 is two bars of 16 steps, so its 20-step line is padded with dots to 32; section 1
    // is one bar, so the same line is cut to 16.
    EXPECT_EQ(r.sections[0].bars, 2);
    EXPECT_EQ(r.sections[0].lines[3], "x...x...x...x...x..." + std::string(12, '.'));
    // Lines that are not given stay empty, even in an edited section.
    EXPECT_TRUE(r.sections[0].lines[0].empty());
    EXPECT_EQ(r.sections[1].lines[3], "x...x...x...x...");
    // Zero bars becomes one and nine becomes four, the most a section may have: 4 × 16 = 64 steps.
    EXPECT_EQ(r.sections[2].bars, 1);
    EXPECT_EQ(r.sections[2].lines[0], "x" + std::string(15, '.'));
    EXPECT_EQ(r.sections[3].bars, 4);
    EXPECT_EQ(r.sections[3].lines[0].size(), 64u);
    // Sections 6 and -1 and the one without a which attribute are dropped, so only 0..3 are marked
    // edited.
    EXPECT_EQ(r.edited, (std::array<bool, 6> { true, true, true, true, false, false }));

    // Tags in any case; a 12-step rhythm's steps; a missing bars attribute reads as one bar.
    const VX::RhythmEdit& waltz = e.rhythms.at(14);
    // Kit -5 comes out as -1, and with no swing attribute the swing stays at -1.
    EXPECT_EQ(waltz.kit, -1);
    EXPECT_EQ(waltz.swing, -1.0f);
    EXPECT_TRUE(waltz.edited[4]);
    EXPECT_EQ(waltz.sections[4].bars, 1);
    // Rhythm 14 has 12 steps per bar, so one bar of "x" is padded to 12 rather than 16.
    EXPECT_EQ(waltz.sections[4].lines[2], "x" + std::string(11, '.'));

    // The tune list '2,nan' gives 2, then 0 for the unreadable value.
    EXPECT_FLOAT_EQ(e.rhythms.at(3).tune[0], 2.0f);
    EXPECT_EQ(e.rhythms.at(3).tune[1], 0.0f);
}

TEST_F(SongState, LinesKeepTheirTextUpToFourBars)
{
    const std::string long16(200, 'R');
    const auto e = readCustom("<Part part='bass' key='6' voicing='9' var1='R.5.' var3=''/>"
                              "<Part part='Bass' key='7' voicing='-5' var0='" + long16 + "'/>"
                              "<Part part='bass' key='200' var2='" + long16 + "'/>"
                              "<Part key=' 12xyz'/>");
    ASSERT_EQ(e.bassLines.size(), 2u);
    const VX::PartEdit& six = e.bassLines.at(6);
    // Voicing 9 is clamped to 3.
    EXPECT_EQ(six.voicing, 3);
    // var1 and var3 are given, so both are flagged edited; an empty var3 still counts and keeps
    // empty text.
    EXPECT_EQ(six.edited, (std::array<bool, 4> { false, true, false, true }));
    // Unlike rhythm section lines, part lines are not padded, so the four-character text stays as
    // given.
    EXPECT_EQ(six.lines[1], "R.5.");
    EXPECT_EQ(six.lines[3], "");
    // Key 200 is even, a 16-step line, so 200 characters are cut to four bars of 16, that is 64.
    EXPECT_EQ(e.bassLines.at(200).lines[2], std::string(64, 'R'));
    // "Bass" is not "bass": the entry goes to the chord lines. Odd keys are 12-step lines.
    ASSERT_EQ(e.chordLines.size(), 2u);
    // Voicing -5 reads as -1, and odd key 7 is a 12-step line, cut to 4 × 12 = 48.
    EXPECT_EQ(e.chordLines.at(7).voicing, -1);
    EXPECT_EQ(e.chordLines.at(7).lines[0], std::string(48, 'R'));
    // ' 12xyz' reads as key 12 despite the leading space and trailing letters; with no part and no
    // var attributes it is a chord entry with voicing -1 and no line edited.
    EXPECT_EQ(e.chordLines.at(12).voicing, -1);
    EXPECT_EQ(e.chordLines.at(12).edited, (std::array<bool, 4> {}));
}

TEST_F(SongState, TonesAreClampedAndMissingFieldsKeepTheirDefaults)
{
    // 62 one-byte characters and two two-byte ones make 66 bytes; cut to 64 bytes, the name keeps
    // the first accented character whole.
    const std::string longName = std::string(62, 'a') + "\xc3\xa9\xc3\xa9"; // two-byte characters at 62..65
    // 'BASS' does not match 'bass', and unlike Part elements, a Tone with an unknown part lands in
    // the solo tones.
    const auto e = readCustom("<Tone part='BASS' key='4' bits='1' wave='9' octave='-5' chorus='2' gain='0.25'/>"
                              "<Tone part='bass' key='100' bits='99' wave='-1' octave='7' ensemble='1'/>"
                              "<Tone part='chords' key='101' name='" + longName + "'/>"
                              "<Tone part='chords' key='101' cutoff='nan' detune='inf' attack='1e999' decay='-inf' "
                              "release='0.5' sustain='NaN'/>");
    ASSERT_EQ(e.soloTones.size(), 1u);
    const VX::ToneDef& solo = e.soloTones.at(4);
    // Bits clamp into 2..16, wave into 0..5 and octave into -2..2: 1 becomes 2, 9 becomes 5 and -5
    // becomes -2.
    EXPECT_EQ(solo.bits, 2);
    EXPECT_EQ(solo.wave, 5);
    EXPECT_EQ(solo.octave, -2);
    // chorus='2' turns chorus on.
    EXPECT_TRUE(solo.chorus);
    EXPECT_FALSE(solo.ensemble);
    EXPECT_EQ(solo.gain, 0.25f);

    // Key 100 takes the opposite extremes: bits 99 to 16, wave -1 to 0 and octave 7 to 2.
    const VX::ToneDef& bass = e.bassTones.at(100);
    EXPECT_EQ(bass.bits, 16);
    EXPECT_EQ(bass.wave, 0);
    EXPECT_EQ(bass.octave, 2);
    EXPECT_TRUE(bass.ensemble);

    // Absent and non-finite fields keep the defaults; a second element updates the first one's entry.
    const VX::ToneDef defaults;
    // Both chords elements share key 101: the name from the first survives the second, which
    // changes only release among its readable fields.
    const VX::ToneDef& chord = e.chordTones.at(101);
    EXPECT_EQ(chord.name, std::string(62, 'a') + "\xc3\xa9");
    EXPECT_EQ(chord.cutoff, defaults.cutoff);
    EXPECT_EQ(chord.detune, defaults.detune);
    EXPECT_EQ(chord.attack, defaults.attack);
    EXPECT_EQ(chord.decay, defaults.decay);
    EXPECT_EQ(chord.sustain, defaults.sustain);
    EXPECT_EQ(chord.release, 0.5f);
    EXPECT_EQ(chord.pulseWidth, defaults.pulseWidth);
    EXPECT_EQ(chord.wave, defaults.wave);
    EXPECT_EQ(chord.bits, defaults.bits);
}

TEST_F(SongState, NonFiniteSwingAndParametersTakeTheirDefaults)
{
    // A non-finite swing of either sign falls back to -1, the same as leaving swing out.
    const auto e = readCustom("<Rhythm index='0' swing='nan'/><Rhythm index='1' swing='1e999'/><Rhythm index='2' swing='-inf'/>");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(e.rhythms.at(i).swing, -1.0f) << "rhythm " << i;

    VexolinProcessor p;
    // Each parameter is first moved away from its default, so a restored default can be told apart
    // from an untouched value.
    setParam(p, "volume", 0.3f);
    setParam(p, "tempo", 90.0f);
    setParam(p, "drums", 0.2f);
    setParam(p, "reverb", 0.9f);
    std::string xml = savedXml(p);
    // Rewrites the value attribute of one PARAM in the saved text, replacing everything between
    // its opening quote and the next quote.
    const auto setValue = [&xml](const std::string& id, const std::string& value) {
        const std::string key = "id=\"" + id + "\" value=\"";
        const auto at = xml.find(key);
        ASSERT_NE(at, std::string::npos) << id;
        const auto start = at + key.size();
        xml.replace(start, xml.find('"', start) - start, value);
    };
    setValue("volume", "nan");
    setValue("tempo", "1e999");
    setValue("drums", "-inf");
    setValue("reverb", "0.25");
    // wrapped puts the edited text back into a block the restore accepts, so it goes through the
    // normal path.
    VXTest::restore(p, VXTest::wrapped(xml));
    // The non-finite values restore each parameter's default (0.8, 112 and 0.75), while the finite
    // 0.25 is taken as written.
    EXPECT_FLOAT_EQ(raw(p, "volume"), 0.8f);
    EXPECT_FLOAT_EQ(raw(p, "tempo"), 112.0f);
    EXPECT_FLOAT_EQ(raw(p, "drums"), 0.75f);
    EXPECT_FLOAT_EQ(raw(p, "reverb"), 0.25f);
}

TEST_F(SongState, LoopFieldsAreClampedAndEventsComeInPlayingOrder)
{
    {
        SCOPED_TRACE("play 0 and three events");
        // play='0' with events present reads as stopped.
        const auto loop = readLoopXml("<Loop play='0' length='4'><E bar='0' step='0' type='0' root='9' chord='1'/>"
                                      "<E bar='1'/><E bar='2' step='3' type='1' arg='2'/></Loop>");
        EXPECT_EQ(loop.playState, VX::Stopped);
        EXPECT_EQ(loop.events.size(), 3u);
    }
    {
        SCOPED_TRACE("no events");
        // A loop without events reads as idle, whatever play says.
        EXPECT_EQ(readLoopXml("<Loop play='1' length='4'/>").playState, VX::Idle);
    }
    {
        SCOPED_TRACE("defaults");
        // A lower-case e element is accepted, and every missing attribute takes a default: length
        // 16, start variation 0, arrangement on, and a zeroed event with a default chord.
        const auto loop = readLoopXml("<Loop><e/></Loop>");
        EXPECT_EQ(loop.playState, VX::Stopped);
        EXPECT_EQ(loop.length, 16);
        EXPECT_EQ(loop.startVariation, 0);
        EXPECT_TRUE(loop.arrangement);
        ASSERT_EQ(loop.events.size(), 1u);
        const auto& ev = loop.events[0];
        EXPECT_EQ(ev.bar, 0);
        EXPECT_EQ(ev.step, 0);
        EXPECT_EQ(ev.kind, 0);
        EXPECT_EQ(ev.arg, 0);
        EXPECT_EQ(ev.chord, VX::Chord {});
    }
    {
        SCOPED_TRACE("clamped");
        // Each field is clamped into range: play 7 means playing, length 500 becomes 256, startVar
        // 9 becomes 3, and arrangement 0 turns it off.
        const auto loop = readLoopXml("<Loop play='7' length='500' startVar='9' arrangement='0'>"
                                      "<E bar='-3' step='20' type='7' arg='-1' root='12' chord='25' bass='40'/>"
                                      "<E step='-4' type='-2' arg='9' root='-5' chord='-1' bass='-9'/></Loop>");
        EXPECT_EQ(loop.playState, VX::Playing);
        EXPECT_EQ(loop.length, 256);
        EXPECT_EQ(loop.startVariation, 3);
        EXPECT_FALSE(loop.arrangement);
        ASSERT_EQ(loop.events.size(), 2u);
        // The first event's step 20 clamps to 15 and bar -3 to 0, while the second, with no bar
        // and step -4, lands at bar 0 step 0, so sorting puts it first.
        const auto& a = loop.events[1]; // step 15 sorts after step 0
        EXPECT_EQ(a.bar, 0);
        EXPECT_EQ(a.step, 15);
        // Type 7 clamps to 3 and arg -1 to 0; root 12, chord 25 and bass 40 clamp to 11, 18 and
        // 11.
        EXPECT_EQ(a.kind, 3);
        EXPECT_EQ(a.arg, 0);
        EXPECT_EQ(a.chord, (VX::Chord { 11, 18, 11 }));
        const auto& b = loop.events[0];
        EXPECT_EQ(b.step, 0);
        EXPECT_EQ(b.kind, 0);
        // Type -2 clamps to 0 and arg 9 to 3; root -5 and bass -9 become -1, and chord -1 becomes
        // 0.
        EXPECT_EQ(b.arg, 3);
        EXPECT_EQ(b.chord, (VX::Chord { -1, 0, -1 }));
        // Length 0 is raised to one bar.
        EXPECT_EQ(readLoopXml("<Loop length='0'><E/></Loop>").length, 1);
    }
    {
        // An event beyond the loop's end would never come due and would hold back all later ones.
        SCOPED_TRACE("order");
        // Bar 9 in a 4-bar loop is pulled back to the last bar, 3, keeping its step; events then
        // sort by bar and step, and the two at bar 2 step 4 keep their document order, roots 3
        // then 5.
        const auto loop = readLoopXml("<Loop length='4'><E bar='9' step='1' root='1'/><E bar='2' step='8' root='2'/>"
                                      "<E bar='2' step='4' root='3'/><E bar='0' step='0' root='4'/>"
                                      "<E bar='2' step='4' root='5'/></Loop>");
        std::vector<std::array<int, 3>> got;
        for (const auto& ev : loop.events)
            got.push_back({ ev.bar, ev.step, ev.chord.root });
        const std::vector<std::array<int, 3>> want = { { 0, 0, 4 }, { 2, 4, 3 }, { 2, 4, 5 }, { 2, 8, 2 }, { 3, 1, 1 } };
        EXPECT_EQ(got, want);
    }
    {
        SCOPED_TRACE("5000 events");
        // 5000 events, one on each step across bars of 16 steps, more than can be kept.
        std::string xml = "<Loop length='256'>";
        for (int i = 0; i < 5000; ++i)
            xml += "<E bar='" + std::to_string(i / 16) + "' step='" + std::to_string(i % 16) + "'/>";
        const auto loop = readLoopXml(xml + "</Loop>");
        // The first 4096 are kept; event 4095 sits at bar 4095 / 16 = 255, step 4095 % 16 = 15.
        ASSERT_EQ(loop.events.size(), 4096u);
        EXPECT_EQ(loop.events.back().bar, 255);
        EXPECT_EQ(loop.events.back().step, 15);
    }
}

TEST_F(SongState, RestoringReplacesEverythingAndALoopLessStateEmptiesTheLooper)
{
    // The target starts with edits in every map, a playing loop and tempo 150, all of which the
    // restore must replace.
    VexolinProcessor p;
    p.edits = VXTest::everyMapEdits();
    p.publishEdits();
    VXTest::installLoop(p.engineState(), VX::Playing, 4, 0, true, sampleLoop());
    setParam(p, "tempo", 150.0f);

    // The root tag's case does not matter; Custom and Loop do not stay in the parameter tree.
    VexolinProcessor source;
    setParam(source, "tempo", 77.0f);
    // The source has a single solo tone edit and no loop.
    source.edits.soloTones[2].name = "Only";
    std::string xml = savedXml(source);
    // The root tags are switched to upper case; 9 and 10 are the lengths of the opening and
    // closing tags.
    xml.replace(xml.find("<Vexolin>"), 9, "<VEXOLIN>");
    xml.replace(xml.find("</Vexolin>"), 10, "</VEXOLIN>");
    VXTest::restore(p, VXTest::wrapped(xml));

    EXPECT_FLOAT_EQ(raw(p, "tempo"), 77.0f);
    // Only the source's single edit remains; the target's own rhythms and other entries are gone,
    // not merged.
    ASSERT_EQ(p.edits.soloTones.size(), 1u);
    EXPECT_TRUE(p.edits.rhythms.empty());
    EXPECT_EQ(p.publishedEdits()->soloTones.at(2).name, "Only");
    // A song without a Loop element empties the looper rather than keeping the playing loop.
    EXPECT_EQ(int(p.engineState().looperState), VX::Idle);
    EXPECT_EQ(int(p.engineState().loopCount), 0);
    // Custom and Loop are taken out of the parameter tree after reading, so the next save below
    // writes a single Custom.
    EXPECT_FALSE(p.parameters.state.getChildWithName("Custom").isValid());
    EXPECT_FALSE(p.parameters.state.getChildWithName("Loop").isValid());
    const std::string again = savedXml(p);
    EXPECT_EQ(occurrences(again, "<Custom"), 1);
    // The root is written back in its own case, whatever case was read.
    EXPECT_EQ(again.rfind("<Vexolin>") != std::string::npos, true);

    // A length field larger than the data reads what is there.
    juce::MemoryBlock longer = VXTest::saved(source);
    const juce::uint32 huge = 0x7fffffff;
    longer.copyFrom(&huge, 4, 4);
    setParam(p, "tempo", 150.0f);
    VXTest::restore(p, longer);
    EXPECT_FLOAT_EQ(raw(p, "tempo"), 77.0f);
}

TEST_F(SongState, UnrecognisedBlocksChangeNothing)
{
    VexolinProcessor p;
    p.edits = VXTest::everyMapEdits();
    p.publishEdits();
    VXTest::installLoop(p.engineState(), VX::Stopped, 4, 1, true, sampleLoop());
    setParam(p, "tempo", 150.0f);
    // The processor holds edits, a stopped loop and tempo 150; before is the reference that every
    // rejected block must leave untouched, byte for byte.
    const juce::MemoryBlock before = VXTest::saved(p);

    juce::MemoryBlock wrongMagic = before;
    static_cast<char*>(wrongMagic.getData())[0] = 'W';
    juce::MemoryBlock zeroLength = before;
    // 0x80000000 is negative when read as a signed 32-bit length.
    const juce::uint32 zero = 0, negative = 0x80000000u;
    zeroLength.copyFrom(&zero, 4, 4);
    juce::MemoryBlock negativeLength = before;
    negativeLength.copyFrom(&negative, 4, 4);
    // A million opening tags, never closed.
    std::string nesting;
    for (int i = 0; i < 1000000; ++i)
        nesting += "<Vexolin>";

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };
    // Each block is cut short, malformed, foreign, nested too deep or too large, and none may
    // change any part of the state; eight bytes is less than the nine-byte wrapper, a 20000-byte
    // value passes the 16,384-byte value bound, and 420000 copies of a 10-byte element make 4.2
    // MB, over the 4 MB song bound.
    const std::vector<Case> cases = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock(before.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "zero length", zeroLength },
        { "negative length", negativeLength },
        { "not XML", VXTest::wrapped("this is not a song \x01\x02\xff") },
        { "another root", VXTest::wrapped("<?xml version=\"1.0\"?><Other><PARAM id=\"tempo\" value=\"60\"/></Other>") },
        { "invalid UTF-8", VXTest::wrapped("\xff\xfe<Vexolin><PARAM id=\"tempo\" value=\"60\"/></Vexolin") },
        { "deeply nested", VXTest::wrapped(nesting) },
        // The framework's parser would loop for ever on an instruction followed by text inside an element.
        { "instruction inside", VXTest::wrapped("<?xml version=\"1.0\"?><Vexolin><PARAM id=\"tempo\" value=\"60\"/><?x?>>") },
        { "document type", VXTest::wrapped("<!DOCTYPE Vexolin [<!ENTITY e \"<n><?x?>y</n>\">]><Vexolin>&e;</Vexolin>") },
        { "half a song", juce::MemoryBlock(before.getData(), before.getSize() / 2) },
        // The framework would set the parameter from the first and save the last.
        { "repeated attribute", VXTest::wrapped("<Vexolin><PARAM id=\"memory\" id=\"x\" value=\"0\"/></Vexolin>") },
        { "repeated attribute deeper", VXTest::wrapped("<Vexolin><PARAM id=\"tempo\" value=\"60\"/><Custom>"
                                                       "<Tone part='solo' key='1' gain='0.5' name='a' gain='0.1'/></Custom></Vexolin>") },
        { "a value longer than any song has", VXTest::wrapped("<Vexolin><PARAM id=\"tempo\" value=\"60\"/><Custom><Tone part='solo' key='1' name='"
                                                               + std::string(20000, 'a') + "'/></Custom></Vexolin>") },
        { "entities beyond any song", VXTest::wrapped("<Vexolin><PARAM id=\"tempo\" value=\"60\"/><Custom><Tone part='solo' key='1' name='"
                                                       + repeated("a&amp;", 4000) + "'/></Custom></Vexolin>") },
        { "text longer than any song has", VXTest::wrapped("<Vexolin><PARAM id=\"tempo\" value=\"60\"/>" + std::string(20000, 'x') + "</Vexolin>") },
        { "larger than any song", VXTest::wrapped("<Vexolin><PARAM id=\"tempo\" value=\"60\"/>" + repeated("<X a='1'/>", 420000) + "</Vexolin>") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The raw bytes go straight into setStateInformation, and the result is judged only by
        // comparing the next save with the reference.
        p.setStateInformation(c.block.getData(), static_cast<int>(c.block.getSize()));
        EXPECT_TRUE(VXTest::saved(p) == before);
    }
    // A null pointer with size zero is ignored as well.
    p.setStateInformation(nullptr, 0);
    EXPECT_TRUE(VXTest::saved(p) == before);
}

TEST_F(SongState, AStateNearItsSizeBoundIsReadWithinItsLimits)
{
    // A line and a name at the value bound of 16,384 bytes, 20000 tone entries and 100000 loop events: 3.6 MB.
    const std::string longValue(16384, 'x');
    std::string xml = "<Vexolin><Custom><Part part='bass' key='200' var0='" + longValue + "'/>"
                      "<Tone part='solo' key='1' name='" + longValue + "'/>";
    // Keys 0..19999, of which only 23 are chord selections.
    for (int i = 0; i < 20000; ++i)
        xml += "<Tone part='chords' key='" + std::to_string(i) + "' gain='0.5'/>";
    xml += "</Custom><Loop length='8'>";
    // In an 8-bar loop, every event after the first eight clamps to bar 7.
    for (int i = 0; i < 100000; ++i)
        xml += "<E bar='" + std::to_string(i) + "' root='2'/>";
    xml += "</Loop></Vexolin>";
    ASSERT_GT(xml.size(), 3000000u);

    ProcessorHarness h;
    VXTest::restore(*h.processor, VXTest::wrapped(xml));
    VexolinProcessor& p = *h.processor;
    // Both are cut to 64: four bars of 16 steps for the line, 64 bytes for the name.
    EXPECT_EQ(p.edits.bassLines.at(200).lines[0].size(), 64u);
    EXPECT_EQ(p.edits.soloTones.at(1).name.size(), 64u);
    // Only the keys a chord selection can have: bank patterns 1 to 7 and the 16 rhythms' own.
    EXPECT_EQ(p.edits.chordTones.size(), 23u);
    // Events are capped at kMaxLoopEvents; after clamping and sorting, the last one kept is at bar
    // 7.
    EXPECT_EQ(int(p.engineState().loopCount), VX::Engine::kMaxLoopEvents);
    EXPECT_EQ(p.engineState().loopEvents[VX::Engine::kMaxLoopEvents - 1].bar, 7);
    std::vector<float> out;
    // A processor loaded this heavily must still sound, so a solo note has to produce output.
    h.run(h.ms(200), { { 0, M::on(72) } }, &out);
    EXPECT_GT(VXTest::peak(out), 0.0f);
}

TEST_F(SongState, EntriesUnderKeysNoSelectionCanHaveAreDropped)
{
    struct Case
    {
        const char* element;
        int key;
        bool kept;
    };
    // Bass and chord selections are bank patterns 1..7 and rhythms' own lines 100..115; line keys
    // are twice those, plus one for 12-step rhythms. Solo selections are the tones 0..15.
    const Case cases[] = {
        { "<Part part='bass'", -2, false },   { "<Part part='bass'", 1, false },   { "<Part part='bass'", 2, true },
        { "<Part part='chords'", 15, true },  { "<Part part='chords'", 16, false }, { "<Part part='bass'", 199, false },
        { "<Part part='bass'", 200, true },   { "<Part part='chords'", 231, true }, { "<Part part='chords'", 232, false },
        { "<Tone part='bass'", 0, false },    { "<Tone part='bass'", 1, true },     { "<Tone part='chords'", 7, true },
        { "<Tone part='chords'", 8, false },  { "<Tone part='bass'", 99, false },   { "<Tone part='bass'", 100, true },
        { "<Tone part='chords'", 115, true }, { "<Tone part='bass'", 116, false },  { "<Tone part='solo'", -1, false },
        { "<Tone part='solo'", 0, true },     { "<Tone part='solo'", 15, true },    { "<Tone part='solo'", 16, false },
        { "<Tone part='solo'", 100, false },
    };
    for (const auto& c : cases)
    {
        // Each element carries both var0 and gain, so the same string works as a line entry or a
        // tone entry.
        const std::string element = std::string(c.element) + " key='" + std::to_string(c.key) + "' var0='R...' gain='0.5'/>";
        SCOPED_TRACE(element);
        const auto e = readCustom(element);
        // Summing every map checks both that a kept entry is stored once and that a dropped one
        // went nowhere.
        const std::size_t entries = e.bassLines.size() + e.chordLines.size() + e.bassTones.size() + e.chordTones.size()
                                    + e.soloTones.size();
        EXPECT_EQ(entries, c.kept ? 1u : 0u);
    }
}

TEST_F(SongState, DecimalsWithHugeExponentsReadAsMissing)
{
    struct Case
    {
        const char* text;
        bool read;
        float value;
    };
    // Leading spaces, a plus sign, a bare fraction, an exponent and trailing junk are all read,
    // and text with no number reads as 0; exponents past float range, however large or small, and
    // NaN or infinity read as missing.
    const Case cases[] = {
        { "0.5", true, 0.5f },           { "  -2.25xyz", true, -2.25f },       { "+3", true, 3.0f },
        { ".5", true, 0.5f },            { "7e2", true, 700.0f },              { "abc", true, 0.0f },
        { "", true, 0.0f },              { "-", true, 0.0f },                  { "1e99999999999", false, 0.0f },
        { "-1e99999999999", false, 0.0f }, { "1e4294967295", false, 0.0f },   { "1e2147483648", false, 0.0f },
        { "1e-99999999999", false, 0.0f }, { "1e39", false, 0.0f },           { "1e999", false, 0.0f },
        { "nan", false, 0.0f },          { "-Infinity", false, 0.0f },
    };
    const VX::ToneDef defaults;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // The same text goes to a tone cutoff and to a tune slot in one read.
        const auto e = readCustom(std::string("<Tone part='solo' key='0' cutoff='") + c.text + "'/><Rhythm index='0' tune='1," + c.text + "'/>");
        // A missing value keeps the cutoff default and leaves 0 in the tune list; readable values
        // clamp to ±12 there, so 7e2 gives 12.
        EXPECT_EQ(e.soloTones.at(0).cutoff, c.read ? c.value : defaults.cutoff);
        EXPECT_EQ(e.rhythms.at(0).tune[1], c.read ? std::clamp(c.value, -12.0f, 12.0f) : 0.0f);

        VexolinProcessor p;
        // Reverb 0.9 is away from its 0.3 default, so a missing value visibly resets it; readable
        // values clamp into 0..1.
        setParam(p, "reverb", 0.9f);
        std::string xml = savedXml(p);
        const std::string key = "id=\"reverb\" value=\"";
        const auto start = xml.find(key) + key.size();
        xml.replace(start, xml.find('"', start) - start, c.text);
        VXTest::restore(p, VXTest::wrapped(xml));
        EXPECT_FLOAT_EQ(raw(p, "reverb"), c.read ? std::clamp(c.value, 0.0f, 1.0f) : 0.3f);
    }
}

TEST_F(SongState, ManyEditAndLoopElementsAreTakenOutInOnePass)
{
    // Custom and Loop elements by turns, as many as the size bound allows: taking each one out by
    // a search from the first child would take hours.
    VexolinProcessor source;
    setParam(source, "tempo", 90.0f);
    source.edits.soloTones[3].name = "First";
    VXTest::installLoop(source.engineState(), VX::Stopped, 4, 0, true, { VXTest::chordEvent(1, 0, 2, 1) });
    std::string xml = savedXml(source);
    // 250000 pairs of 16 bytes add 4,000,000 bytes after the song's own Custom and Loop.
    xml.insert(xml.rfind("</Vexolin>"), repeated("<Custom/><Loop/>", 250000));

    VexolinProcessor p;
    VXTest::restore(p, VXTest::wrapped(xml));
    // The song's own Custom and Loop, which come first, take effect, and the empty ones after them
    // change nothing.
    EXPECT_FLOAT_EQ(raw(p, "tempo"), 90.0f);
    EXPECT_EQ(p.edits.soloTones.at(3).name, "First");
    EXPECT_EQ(int(p.engineState().loopCount), 1);
    // Nothing from the extra elements survives into the next save.
    EXPECT_EQ(VXTest::saved(p), VXTest::saved(source));
}

TEST_F(SongState, TheLargestSongAUserCanMakeIsKeptWhole)
{
    // Every rhythm with all six sections four bars long, every line and tone key a selection can
    // have, a full loop, and values written at their longest.
    VexolinProcessor source;
    VX::Overrides& e = source.edits;
    const auto& rhythms = VX::factoryRhythms();
    for (int r = 0; r < int(rhythms.size()); ++r)
    {
        VX::RhythmEdit& edit = e.rhythms[r];
        edit.kit = int(VX::factoryKits().size()) - 1;
        edit.swing = 0.123456789f;
        edit.tune.fill(-11.75f);
        for (int s = 0; s < 6; ++s)
        {
            edit.sections[std::size_t(s)].bars = 4;
            // Each section is four bars at the rhythm's own steps per bar, for example 64 steps at
            // 16 per bar.
            edit.sections[std::size_t(s)].lines.fill(std::string(std::size_t(4 * rhythms[std::size_t(r)].stepsPerBar), 'X'));
            edit.edited[std::size_t(s)] = true;
        }
    }
    VX::ToneDef tone = VXTest::everyFieldTone(0.1f);
    tone.name = std::string(64, 'N');
    for (int selection : { 1, 2, 3, 4, 5, 6, 7, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115 })
    {
        for (int twelve = 0; twelve < 2; ++twelve)
            for (auto* lines : { &e.bassLines, &e.chordLines })
            {
                // Each selection has two line keys, twice the selection plus 0 for a 16-step line
                // or 1 for a 12-step one, filled to four bars of 64 or 48 characters.
                VX::PartEdit& edit = (*lines)[selection * 2 + twelve];
                edit.voicing = 3;
                edit.lines.fill(std::string(twelve != 0 ? 48 : 64, '-'));
                edit.edited.fill(true);
            }
        e.bassTones[selection] = tone;
        e.chordTones[selection] = tone;
    }
    for (int key = 0; key < 16; ++key)
        e.soloTones[key] = tone;
    std::vector<VX::Engine::LoopEvent> events;
    // A full loop: kMaxLoopEvents chord events laid out 16 per bar, each with a bass note.
    for (int i = 0; i < VX::Engine::kMaxLoopEvents; ++i)
        events.push_back(VXTest::chordEvent(i / 16, i % 16, 11, 18, 10));
    VXTest::installLoop(source.engineState(), VX::Stopped, 256, 3, true, events);

    const juce::MemoryBlock song = VXTest::saved(source);
    // Reports the size in the test output.
    std::printf("The largest song is %zu bytes\n", song.getSize());
    // Far inside the bound the reader holds a song to (4 MB).
    EXPECT_LT(song.getSize(), 1024u * 1024u);

    VexolinProcessor restored;
    VXTest::restore(restored, song);
    // Every edit, the whole loop and the exact bytes come back.
    VXTest::expectSameEdits(source.edits, restored.edits);
    EXPECT_EQ(int(restored.engineState().loopCount), VX::Engine::kMaxLoopEvents);
    EXPECT_EQ(VXTest::saved(restored), song);
}
