// Song states a hostile or broken host may hand over: text that is not strictly UTF-8 (markup hidden in
// overlong forms), parameter trees with foreign attributes and elements, values and text runs at the
// length bound. Each is either refused with the song left as it was, or read and then saved as a small,
// clean song that a fresh instance reads back to the same bytes. The sanitizer build runs these too.
#include "ProcessorHarness.h"
#include "SongStateSamples.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
class HostileState : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceRuntime;
};

constexpr std::size_t kMaxStateBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxValueBytes = 16 * 1024;

using VXTest::repeated;

std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

float raw(VexolinProcessor& p, const juce::String& id) { return p.parameters.getRawParameterValue(id)->load(); }

// A processor holding a song away from every default: parameters, edits and a stopped loop.
void makeSong(VexolinProcessor& p)
{
    for (const auto& [id, value] : { std::pair<const char*, float> { "tempo", 150.0f }, { "volume", 0.3f }, { "split", 70.0f } })
    {
        auto* param = p.parameters.getParameter(id);
        param->setValueNotifyingHost(param->convertTo0to1(value));
    }
    p.edits = VXTest::everyMapEdits();
    p.publishEdits();
    VXTest::installLoop(p.engineState(), VX::Stopped, 4, 1, true,
                        { VXTest::chordEvent(0, 0, 9, 1), VXTest::otherEvent(1, 4, 1, 2) });
}

std::string song(const std::string& inner) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Vexolin>" + inner + "</Vexolin>"; }

// What a song's own save must be whatever it was read from: inside the reader's bounds, and read by a
// fresh instance into a song that saves to the same bytes.
void expectSurvivesItsOwnSave(VexolinProcessor& p)
{
    const juce::MemoryBlock saved = VXTest::saved(p);
    ASSERT_GT(saved.getSize(), 9u);
    EXPECT_LE(saved.getSize(), kMaxStateBytes);
    VexolinProcessor fresh;
    const auto before = fresh.publishedEdits();
    VXTest::restore(fresh, saved);
    EXPECT_NE(fresh.publishedEdits(), before) << "the save was refused";
    EXPECT_TRUE(VXTest::saved(fresh) == saved);
}
} // namespace

TEST_F(HostileState, TextThatIsNotStrictlyUtf8IsRefusedBeforeAnyParserSeesIt)
{
    // Overlong forms decode to markup in the framework's parser: C0 BC is '<', C0 BE '>', C0 A2 '"'.
    std::string overlongTags;
    for (int tags = 0; tags < 40000; tags += 3000)
        overlongTags += repeated("\xC0\xBC" "a\xC0\xBE", std::size_t(std::min(3000, 40000 - tags))) + "<!---->";
    const std::string tone = "<Tone part='solo' key='4' name='";
    struct Case
    {
        const char* name;
        std::string xml;
    };
    const std::vector<Case> cases = {
        // The parser would loop for ever on the instruction hidden in it: the host hangs.
        { "27 bytes with an instruction inside", "<Vexolin>\xC0\xBC?a?\xC0\xBEt</Vexolin>" },
        // 200 kB, each run of hidden tags short enough for the text bound: the parser's recursion
        // overflows the stack.
        { "40,000 hidden tags", "<Vexolin>" + overlongTags + "</Vexolin>" },
        // The framework reads value="0.5" value="0": volume 0.
        { "a repeated attribute behind hidden quotes",
          song("<PARAM id=\"volume\" value=\"0.5\xC0\xA2 value=\xC0\xA2" "0\"/>") },
        { "overlong in three bytes", song("<Custom>" + tone + "\xE0\x80\xBC'/></Custom>") },
        { "overlong in four bytes", song("<Custom>" + tone + "\xF0\x80\x80\xBC'/></Custom>") },
        { "overlong U+007F", song("<Custom>" + tone + "\xC1\xBF'/></Custom>") },
        { "a surrogate half", song("<Custom>" + tone + "\xED\xA0\x80'/></Custom>") },
        { "a surrogate pair in two halves", song("<Custom>" + tone + "\xED\xA0\xBD\xED\xB8\x80'/></Custom>") },
        { "a surrogate as a character number", song("<Custom>" + tone + "&#xD800;'/></Custom>") },
        { "a low surrogate as a decimal number", song("<Custom>" + tone + "&#57343;'/></Custom>") },
        { "U+110000", song("<Custom>" + tone + "\xF4\x90\x80\x80'/></Custom>") },
        { "a lead byte F5", song("<Custom>" + tone + "\xF5\x80\x80\x80'/></Custom>") },
        { "a byte FF", song("<Custom>" + tone + "\xFF'/></Custom>") },
        { "a continuation byte alone", song("<Custom>" + tone + "a\x80'/></Custom>") },
        { "two bytes cut short", song("<Custom>" + tone + "\xC3'/></Custom>") },
        { "three bytes cut short", song("<Custom>" + tone + "\xE2\x82'/></Custom>") },
        { "four bytes cut short", song("<Custom>" + tone + "\xF0\x9F\x98'/></Custom>") },
        { "cut short at the end of the text", song("<PARAM id=\"tempo\" value=\"60\"/>") + "\xE2\x82" },
    };

    ASSERT_EQ(cases[0].xml.size(), 27u);
    ASSERT_EQ(cases[1].xml.size(), 9u + 40000u * 5u + 14u * 7u + 10u);

    VexolinProcessor p;
    makeSong(p);
    const juce::MemoryBlock before = VXTest::saved(p);
    const auto published = p.publishedEdits();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VXTest::restore(p, VXTest::wrapped(c.xml));
        EXPECT_EQ(p.publishedEdits(), published);
        EXPECT_TRUE(VXTest::saved(p) == before);
    }
    VXTest::expectSameEdits(p.edits, VXTest::everyMapEdits());
}

TEST_F(HostileState, EveryValidCharacterIsReadAndSavedAgain)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // The first and last character of every length, and those next to the surrogates.
    const Case cases[] = {
        { "U+007F", "\x7F" },
        { "U+0080", "\xC2\x80" },
        { "U+07FF", "\xDF\xBF" },
        { "U+0800", "\xE0\xA0\x80" },
        { "U+D7FF", "\xED\x9F\xBF" },
        { "U+E000", "\xEE\x80\x80" },
        { "U+FFFF", "\xEF\xBF\xBF" },
        { "U+10000", "\xF0\x90\x80\x80" },
        { "U+1F3B9", "\xF0\x9F\x8E\xB9" },
        { "U+10FFFF", "\xF4\x8F\xBF\xBF" },
        { "U+10FFFF as a character number", "&#x10FFFF;" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VexolinProcessor p;
        const auto before = p.publishedEdits();
        VXTest::restore(p, VXTest::wrapped(song("<Custom><Tone part='solo' key='4' name='a" + c.bytes + "b'/></Custom>")));
        ASSERT_NE(p.publishedEdits(), before);
        const std::string expected = c.bytes[0] == '&' ? "a\xF4\x8F\xBF\xBF" "b" : "a" + c.bytes + "b";
        EXPECT_EQ(p.edits.soloTones.at(4).name, expected);
        expectSurvivesItsOwnSave(p);
    }
}

TEST_F(HostileState, OnlyTheKnownParametersAndTheirCleanedValuesAreRestored)
{
    std::string manyAttributes = "<Vexolin";
    for (int i = 0; i < 80000; ++i)
        manyAttributes += " a" + std::to_string(i) + "='1'";
    manyAttributes += "><PARAM id=\"echoTime\" value=\"300\"/></Vexolin>";
    const std::string junk = "<J v='" + std::string(16000, '"') + "'/>";
    const std::string parameter = "<PARAM id=\"tempo\" value=\"100\"/>";

    struct Expected
    {
        const char* id;
        float value;
    };
    struct Case
    {
        const char* name;
        std::string xml;
        std::vector<Expected> values; // every other parameter at its default
    };
    const std::vector<Case> cases = {
        // The framework sizes a memory block from a base64 attribute: a negative size throws out of the
        // restore, a huge one takes seconds and bloats every later save.
        { "a base64 attribute on the root", "<Vexolin base64:x=\"-1.\"/>", {} },
        { "a base64 attribute asking for 100 MB", "<Vexolin base64:x=\"100000000.\"><PARAM id=\"tempo\" value=\"90\"/></Vexolin>",
          { { "tempo", 90.0f } } },
        { "base64:value after value", song("<PARAM id=\"volume\" value=\"0.5\" base64:value=\"AAAAAA==\"/>"), { { "volume", 0.5f } } },
        { "base64:value before value", song("<PARAM id=\"volume\" base64:value=\"AAAAAA==\" value=\"0.5\"/>"), { { "volume", 0.5f } } },
        // Only PARAM children are parameters: the framework would take any child with an id.
        { "a NaN under another tag", song("<X id=\"tempo\" value=\"nan\"/><PARAM id=\"drums\" value=\"0.2\"/>"), { { "drums", 0.2f } } },
        { "a value under another tag", song("<P id=\"tempo\" value=\"60\"/><X id=\"split\" value=\"40\"/>"), {} },
        { "the parameter tag in other letters", song("<param id=\"tempo\" value=\"60\"/>"), { { "tempo", 60.0f } } },
        { "unknown parameters and attributes", song("<PARAM id=\"bogus\" value=\"3\"/><PARAM id=\"split\" value=\"48\" extra=\"1\"><Y/></PARAM>"),
          { { "split", 48.0f } } },
        { "a parameter given twice", song("<PARAM id=\"tempo\" value=\"70\"/><PARAM id=\"tempo\" value=\"80\"/>"), { { "tempo", 70.0f } } },
        { "values beyond the ranges", song("<PARAM id=\"tempo\" value=\"1e30\"/><PARAM id=\"volume\" value=\"-5\"/>"),
          { { "tempo", 240.0f }, { "volume", 0.0f } } },
        { "no value or no number", song("<PARAM id=\"tempo\"/><PARAM id=\"volume\" value=\"1e999\"/>"), {} },
        { "text and comments", song("some text<!-- a comment --><PARAM id=\"tempo\" value=\"61\"/>more"), { { "tempo", 61.0f } } },
        // Saving these took 20 s (the framework's writer is quadratic in one element's attributes) ...
        { "80,000 root attributes", manyAttributes, { { "echoTime", 300.0f } } },
        // ... grew sixfold on the next save (quotes are escaped), past the size the reader accepts ...
        { "junk elements full of quotes", song("<PARAM id=\"tempo\" value=\"99\"/>" + repeated(junk, 75)), { { "tempo", 99.0f } } },
        // ... or grew past it by a few bytes per element.
        { "4.19 MB of parameters", song(repeated(parameter, 4190000 / parameter.size())), { { "tempo", 100.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.xml.size(), kMaxStateBytes);
        VexolinProcessor p;
        makeSong(p);
        const auto published = p.publishedEdits();
        VXTest::restore(p, VXTest::wrapped(c.xml));
        ASSERT_NE(p.publishedEdits(), published) << "refused";
        EXPECT_TRUE(p.edits.rhythms.empty() && p.edits.soloTones.empty());
        EXPECT_EQ(int(p.engineState().looperState), VX::Idle);

        for (auto* param : p.getParameters())
        {
            const auto& ranged = dynamic_cast<juce::RangedAudioParameter&>(*param);
            SCOPED_TRACE(ranged.paramID.toStdString());
            float expected = ranged.convertFrom0to1(ranged.getDefaultValue());
            for (const auto& e : c.values)
                if (ranged.paramID == e.id)
                    expected = e.value;
            EXPECT_FLOAT_EQ(raw(p, ranged.paramID), expected);
            EXPECT_FLOAT_EQ(ranged.getValue(), ranged.convertTo0to1(expected));
        }

        // The save holds the parameters and nothing else of what came in.
        const std::string all = VXTest::xmlText(VXTest::saved(p));
        EXPECT_LT(all.size(), 4096u);
        const std::string saved = all.substr(all.find("<Vexolin"));
        EXPECT_EQ(occurrences(saved, "<PARAM "), p.getParameters().size());
        EXPECT_EQ(occurrences(saved, "=\""), 2 * p.getParameters().size());
        EXPECT_EQ(occurrences(saved, "base64"), 0u);
        expectSurvivesItsOwnSave(p);
    }
}

TEST_F(HostileState, ASongAtEveryBoundSurvivesItsOwnSave)
{
    // Every edit a song can hold with every text at its longest and made of the characters that the
    // writer escapes the most: quotes become six bytes, characters beyond ASCII character numbers.
    const std::string quotes(64, '"');
    const std::string wide = repeated("\xF4\x8F\xBF\xBF", 16);
    std::string custom;
    for (int r = 0; r < 16; ++r)
    {
        custom += "<Rhythm index='" + std::to_string(r) + "' kit='2' swing='0.3' tune='" + repeated("-11.75,", 16) + "'>";
        for (int which = 0; which < 6; ++which)
        {
            custom += "<Section which='" + std::to_string(which) + "' bars='4'";
            for (int i = 0; i < 16; ++i)
                custom += " s" + std::to_string(i) + "='" + (i % 2 == 0 ? quotes : wide) + "'";
            custom += "/>";
        }
        custom += "</Rhythm>";
    }
    for (int selection : { 1, 2, 3, 4, 5, 6, 7, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115 })
    {
        for (int twelve = 0; twelve < 2; ++twelve)
            for (const char* part : { "bass", "chords" })
                custom += std::string("<Part part='") + part + "' key='" + std::to_string(selection * 2 + twelve) + "' voicing='3' var0='"
                          + quotes + "' var1='" + wide + "' var2='\t\r\n&amp;&lt;' var3='" + quotes + "'/>";
        for (const char* part : { "bass", "chords" })
            custom += std::string("<Tone part='") + part + "' key='" + std::to_string(selection) + "' name='" + quotes + "'/>";
    }
    for (int key = 0; key < 16; ++key)
        custom += "<Tone part='solo' key='" + std::to_string(key) + "' name='" + wide + "' cutoff='-1.2345678e-30'/>";
    std::string loop = "<Loop play='0' length='256'>";
    for (int i = 0; i < 4096; ++i)
        loop += "<E bar='" + std::to_string(i / 16) + "' step='" + std::to_string(i % 16) + "' root='11' chord='18' bass='10'/>";

    VexolinProcessor p;
    const auto before = p.publishedEdits();
    VXTest::restore(p, VXTest::wrapped(song("<Custom>" + custom + "</Custom>" + loop + "</Loop>")));
    ASSERT_NE(p.publishedEdits(), before);
    EXPECT_EQ(p.edits.rhythms.size(), 16u);
    EXPECT_EQ(p.edits.bassLines.size() + p.edits.chordLines.size(), 92u);
    EXPECT_EQ(int(p.engineState().loopCount), VX::Engine::kMaxLoopEvents);
    std::printf("The largest song of escaped text is %zu bytes\n", VXTest::saved(p).getSize());
    expectSurvivesItsOwnSave(p);
}

TEST_F(HostileState, ValuesAndTextRunsHoldAtMost16384Bytes)
{
    const auto name = [](const std::string& value) {
        return song("<PARAM id=\"tempo\" value=\"60\"/><Custom><Tone part='solo' key='1' name='" + value + "'/></Custom>");
    };
    const auto text = [](const std::string& run) { return song("<PARAM id=\"tempo\" value=\"60\"/>" + run); };
    const std::size_t n = kMaxValueBytes;
    struct Case
    {
        const char* name;
        std::string xml;
        bool read;
    };
    const std::vector<Case> cases = {
        { "a value of 16,384 bytes", name(std::string(n, 'v')), true },
        { "a value of 16,385 bytes", name(std::string(n + 1, 'v')), false },
        { "a value ending in an entity at 16,384 bytes", name(std::string(n - 5, 'v') + "&amp;"), true },
        { "a value whose last entity ends at 16,385 bytes", name(std::string(n - 4, 'v') + "&amp;"), false },
        { "a value whose last entity ends at 16,392 bytes", name(std::string(n - 2, 'v') + "&#x1F3B9;"), false },
        { "text of 16,384 bytes", text(std::string(n, 't')), true },
        { "text of 16,385 bytes", text(std::string(n + 1, 't')), false },
        { "text whose last entity ends at 16,385 bytes", text(std::string(n - 3, 't') + "&lt;"), false },
        { "text of 16,384 bytes after blanks", text(std::string(n - 1, ' ') + "t"), true },
        { "text of 16,385 bytes after blanks", text(std::string(n, ' ') + "t"), false },
        // Blanks between elements are no text.
        { "blanks between elements", text(std::string(3 * n, ' ') + "<X/>" + std::string(3 * n, '\n')), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VexolinProcessor p;
        const auto before = p.publishedEdits();
        VXTest::restore(p, VXTest::wrapped(c.xml));
        EXPECT_EQ(p.publishedEdits() != before, c.read);
        EXPECT_FLOAT_EQ(raw(p, "tempo"), c.read ? 60.0f : 112.0f);
    }
}
