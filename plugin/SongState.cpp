#include "SongState.h"

#include <content/Rhythms.h>
#include <sound/Kits.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>

namespace VX
{
namespace
{
// The limits the reader holds a song to. A line never needs more than four bars of the rhythm's steps
// and the audio thread scans lines step by step; tone names are copied into the synths.
constexpr std::size_t kMaxToneName = 64;
constexpr int kMaxLineBars = 4;
// The format nests four elements deep.
constexpr int kMaxNesting = 256;
// The longest attribute value or text a song needs is a 64-step line or a tone name; the largest
// song (every rhythm, line and tone edited, a full loop) is about 0.45 MB. The framework's parser
// takes time growing with the square of an attribute's entities, and every later publication
// copies what the song brings, so anything far beyond that is not a song. A value or a run of text
// may hold up to 16,384 bytes as they stand in the document, entities counted as written.
constexpr std::size_t kMaxValueBytes = 16 * 1024;
constexpr int kMaxStateBytes = 4 * 1024 * 1024;
// Selections a part can have: the bank patterns 1..7 of the pattern parameters, the rhythms' own
// lines from 100 on, and the solo tones 0..15.
constexpr int kLastBankPattern = 7;
constexpr int kOwnLines = 100;
constexpr int kSoloTones = 16;
// "VC2!" read as a little-endian int: the framework's mark for XML state.
constexpr std::uint32_t kStateMagic = 0x21324356u;

// Decimal digits after an optional sign and leading blanks, as C reads an int; no digits gives 0.
// Out-of-range numbers saturate instead of wrapping, so clamping still sees their sign.
long long parseInteger(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min(value * 10 + static_cast<long long>(*p - '0'), static_cast<long long>(INT_MAX) + 1);
    return negative ? -value : value;
}

int clampInt(long long value, int lo, int hi)
{
    return static_cast<int>(std::clamp(value, static_cast<long long>(lo), static_cast<long long>(hi)));
}

bool has(const juce::XmlElement& e, const char* name) { return e.hasAttribute(name); }

long long integer(const juce::XmlElement& e, const juce::String& name, long long fallback)
{
    return e.hasAttribute(name) ? parseInteger(e.getStringAttribute(name)) : fallback;
}

int clamped(const juce::XmlElement& e, const char* name, int fallback, int lo, int hi)
{
    return clampInt(integer(e, name, fallback), lo, hi);
}

// A decimal as a float, never a NaN or an infinity (a NaN passes every clamp and then circulates for
// ever in the echo and reverb feedback): those read as missing.
bool finiteDecimal(const juce::String& text, float& out)
{
    double v = 0.0;
    if (!readDecimal(text, v) || !std::isfinite(static_cast<float>(v)))
        return false;
    out = static_cast<float>(v);
    return true;
}

bool ownLineOrBankPattern(int selection)
{
    return (selection >= 1 && selection <= kLastBankPattern)
           || (selection >= kOwnLines && selection < kOwnLines + static_cast<int>(factoryRhythms().size()));
}

// Keeps at most maxBytes bytes of a UTF-8 string, never cutting a character in two.
void truncateUtf8(std::string& s, std::size_t maxBytes)
{
    if (s.size() <= maxBytes)
        return;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xc0) == 0x80)
        --end;
    s.resize(end);
}

std::string text(const juce::XmlElement& e, const juce::String& name)
{
    return e.getStringAttribute(name).toStdString();
}

bool tagIs(const juce::XmlElement& e, const char* tag) { return e.getTagName().equalsIgnoreCase(tag); }

// --- Writing -----------------------------------------------------------------------------------------

void writeRhythm(juce::XmlElement& custom, int index, const RhythmEdit& edit)
{
    auto* r = custom.createNewChildElement("Rhythm");
    r->setAttribute("index", index);
    r->setAttribute("kit", edit.kit);
    r->setAttribute("swing", static_cast<double>(edit.swing));
    if (std::any_of(edit.tune.begin(), edit.tune.end(), [](float t) { return std::abs(t) > 0.0001f; }))
    {
        juce::StringArray tunings;
        for (float t : edit.tune)
            tunings.add(juce::String(static_cast<double>(t), 2));
        r->setAttribute("tune", tunings.joinIntoString(","));
    }
    for (int which = 0; which < kRhythmSections; ++which)
    {
        if (!edit.edited[std::size_t(which)])
            continue;
        const DrumSection& section = edit.sections[std::size_t(which)];
        auto* s = r->createNewChildElement("Section");
        s->setAttribute("which", which);
        s->setAttribute("bars", section.bars);
        for (int i = 0; i < kDrumCount; ++i)
            if (!section.lines[std::size_t(i)].empty())
                s->setAttribute("s" + juce::String(i), juce::String(section.lines[std::size_t(i)]));
    }
}

void writeLines(juce::XmlElement& custom, const char* part, const std::map<int, PartEdit>& lines)
{
    for (const auto& [key, edit] : lines)
    {
        auto* p = custom.createNewChildElement("Part");
        p->setAttribute("part", part);
        p->setAttribute("key", key);
        p->setAttribute("voicing", edit.voicing);
        for (int i = 0; i < 4; ++i)
            if (edit.edited[std::size_t(i)])
                p->setAttribute("var" + juce::String(i), juce::String(edit.lines[std::size_t(i)]));
    }
}

void writeTones(juce::XmlElement& custom, const char* part, const std::map<int, ToneDef>& tones)
{
    for (const auto& [key, tone] : tones)
    {
        auto* t = custom.createNewChildElement("Tone");
        t->setAttribute("part", part);
        t->setAttribute("key", key);
        writeTone(*t, tone);
    }
}

// The decimal fields of a tone in the order they are written.
struct DecimalField
{
    const char* name;
    float ToneDef::*field;
};

// clang-format off
constexpr DecimalField kDecimals[] = {
    { "pulseWidth",  &ToneDef::pulseWidth  },
    { "detune",      &ToneDef::detune      },
    { "bar16",       &ToneDef::bar16       },
    { "bar8",        &ToneDef::bar8        },
    { "bar4",        &ToneDef::bar4        },
    { "bar223",      &ToneDef::bar223      },
    { "fmRatio",     &ToneDef::fmRatio     },
    { "fmIndex",     &ToneDef::fmIndex     },
    { "fmDecay",     &ToneDef::fmDecay     },
    { "noise",       &ToneDef::noise       },
    { "attack",      &ToneDef::attack      },
    { "decay",       &ToneDef::decay       },
    { "sustain",     &ToneDef::sustain     },
    { "release",     &ToneDef::release     },
    { "cutoff",      &ToneDef::cutoff      },
    { "keyTrack",    &ToneDef::keyTrack    },
    { "filterEnv",   &ToneDef::filterEnv   },
    { "filterDecay", &ToneDef::filterDecay },
    { "resonance",   &ToneDef::resonance   },
    { "vibRate",     &ToneDef::vibRate     },
    { "vibDepth",    &ToneDef::vibDepth    },
    { "vibDelay",    &ToneDef::vibDelay    },
    { "romRate",     &ToneDef::romRate     },
    { "gain",        &ToneDef::gain        },
    { "glide",       &ToneDef::glide       },
    { "octaveUp",    &ToneDef::octaveUp    },
};
// clang-format on

// --- Reading -----------------------------------------------------------------------------------------

void readRhythm(Overrides& edits, const juce::XmlElement& e)
{
    const auto& rhythms = factoryRhythms();
    if (!has(e, "index"))
        return;
    const long long index = integer(e, "index", -1);
    if (index < 0 || index >= static_cast<long long>(rhythms.size()))
        return;
    const int steps = rhythms[std::size_t(index)].stepsPerBar;
    RhythmEdit& edit = edits.rhythms[static_cast<int>(index)];

    edit.kit = clamped(e, "kit", -1, -1, static_cast<int>(factoryKits().size()) - 1);
    edit.swing = -1.0f;
    if (has(e, "swing"))
        finiteDecimal(e.getStringAttribute("swing"), edit.swing);

    if (has(e, "tune"))
    {
        const juce::String tune = e.getStringAttribute("tune");
        int start = 0;
        for (int i = 0; i < kDrumCount; ++i)
        {
            const int comma = tune.indexOfChar(start, ',');
            float value = 0.0f;
            if (finiteDecimal(tune.substring(start, comma < 0 ? tune.length() : comma), value))
                edit.tune[std::size_t(i)] = std::clamp(value, -12.0f, 12.0f);
            if (comma < 0)
                break;
            start = comma + 1;
        }
    }

    for (const auto* s : e.getChildIterator())
    {
        if (!tagIs(*s, "Section") || !has(*s, "which"))
            continue;
        const long long which = integer(*s, "which", 0);
        if (which < 0 || which >= kRhythmSections)
            continue;
        DrumSection& section = edit.sections[std::size_t(which)];
        section.bars = clamped(*s, "bars", 1, 1, 4);
        const std::size_t length = std::size_t(section.bars * steps);
        for (int i = 0; i < kDrumCount; ++i)
        {
            std::string line = text(*s, "s" + juce::String(i));
            if (!line.empty())
            {
                truncateUtf8(line, length);
                line.resize(length, '.');
            }
            section.lines[std::size_t(i)] = std::move(line);
        }
        edit.edited[std::size_t(which)] = true;
    }
}

void readPart(Overrides& edits, const juce::XmlElement& e)
{
    const bool bass = e.getStringAttribute("part") == "bass";
    const int key = clampInt(integer(e, "key", 0), INT_MIN, INT_MAX);
    // Line keys are twice the selection, plus one for 12-step rhythms.
    if (key < 0 || !ownLineOrBankPattern(key / 2))
        return;
    PartEdit& edit = (bass ? edits.bassLines : edits.chordLines)[key];
    edit.voicing = clamped(e, "voicing", -1, -1, 3);
    // Odd keys belong to 12-step rhythms.
    const std::size_t maxLine = std::size_t(kMaxLineBars * ((key & 1) != 0 ? 12 : 16));
    for (int i = 0; i < 4; ++i)
    {
        const juce::String name = "var" + juce::String(i);
        if (!e.hasAttribute(name))
            continue;
        std::string line = text(e, name);
        truncateUtf8(line, maxLine);
        edit.lines[std::size_t(i)] = std::move(line);
        edit.edited[std::size_t(i)] = true;
    }
}

void readTone(Overrides& edits, const juce::XmlElement& e)
{
    const juce::String part = e.getStringAttribute("part");
    const bool solo = part != "bass" && part != "chords";
    auto& tones = part == "bass" ? edits.bassTones : part == "chords" ? edits.chordTones : edits.soloTones;
    const int key = clampInt(integer(e, "key", 0), INT_MIN, INT_MAX);
    if (solo ? key < 0 || key >= kSoloTones : !ownLineOrBankPattern(key))
        return;
    ToneDef& tone = tones[key];

    if (has(e, "name"))
    {
        tone.name = text(e, "name");
        truncateUtf8(tone.name, kMaxToneName);
    }
    tone.wave = clamped(e, "wave", tone.wave, 0, 5);
    tone.bits = clamped(e, "bits", tone.bits, 2, 16);
    tone.octave = clamped(e, "octave", tone.octave, -2, 2);
    tone.chorus = integer(e, "chorus", tone.chorus ? 1 : 0) != 0;
    tone.ensemble = integer(e, "ensemble", tone.ensemble ? 1 : 0) != 0;
    for (const auto& d : kDecimals)
        if (has(e, d.name))
            finiteDecimal(e.getStringAttribute(d.name), tone.*d.field);
}

// Strictly valid UTF-8: every character in its shortest form, no surrogate halves, nothing above
// U+10FFFF and no sequence cut short. The framework's own check lets overlong forms through, which its
// parser then decodes: C0 BC becomes a '<' that no check of the bytes ever saw.
bool strictUtf8(const char* text, std::size_t size)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const auto* const end = s + size;
    while (s != end)
    {
        const unsigned lead = *s++;
        if (lead < 0x80)
            continue;
        // The continuation bytes that may follow, and the range the first of them must keep to: that
        // range is what rules out overlong forms (E0, F0), surrogates (ED) and code points past U+10FFFF (F4).
        std::ptrdiff_t more = 0;
        unsigned lo = 0x80, hi = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)
            more = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            more = 2;
            lo = lead == 0xe0 ? 0xa0 : 0x80;
            hi = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            more = 3;
            lo = lead == 0xf0 ? 0x90 : 0x80;
            hi = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false; // a continuation byte without a lead, C0, C1 (overlong) or F5 to FF
        if (end - s < more || *s < lo || *s > hi)
            return false;
        for (++s, --more; more > 0; ++s, --more)
            if ((*s & 0xc0) != 0x80)
                return false;
    }
    return true;
}

// Checks, without building anything, that a text is plain well-formed XML: an optional declaration,
// one root element, elements with quoted attributes, text, comments and the predefined and numeric
// entities, nested at most kMaxNesting deep, no attribute given twice in one element and no value
// or text longer than kMaxValueBytes. That is all a song state ever holds. The framework's parser is
// kept from the rest: it recurses once per nesting level (a state nested a million levels deep
// overflows the stack), loops for ever on a processing instruction followed by text inside an
// element, expands entities declared in a document type, keeps the last of two equal attributes
// while a lookup finds the first, and reads damaged markup in ways of its own.
class XmlGate
{
public:
    XmlGate(const char* text, std::size_t size) : p(text), end(text + size) {}

    bool wellFormed()
    {
        std::vector<std::string> open;
        bool rootSeen = false;
        for (;;)
        {
            const char* const run = p; // blanks before text belong to it
            skipSpace();
            if (p == end)
                return rootSeen && open.empty();
            if (*p != '<')
            {
                if (open.empty() || !text(run))
                    return false;
                continue;
            }
            if (startsWith("<!--"))
            {
                if (!skipPast("-->", 4))
                    return false;
            }
            else if (startsWith("<?"))
            {
                if (rootSeen || !skipPast("?>", 2))
                    return false;
            }
            else if (startsWith("</"))
            {
                p += 2;
                if (open.empty() || name() != std::string_view(open.back()))
                    return false;
                skipSpace();
                if (p == end || *p != '>')
                    return false;
                ++p;
                open.pop_back();
            }
            else if (startsWith("<!"))
                return false; // document types and character data sections
            else
            {
                if (rootSeen && open.empty())
                    return false; // a second root
                ++p;
                const std::string tag(name());
                if (tag.empty())
                    return false;
                bool selfClosing = false;
                if (!attributes(selfClosing))
                    return false;
                rootSeen = true;
                if (!selfClosing)
                {
                    open.push_back(tag);
                    if (int(open.size()) > kMaxNesting)
                        return false;
                }
            }
        }
    }

private:
    static bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool nameChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == ':' || c == '.';
    }

    bool skipSpace()
    {
        const char* from = p;
        while (p != end && space(*p))
            ++p;
        return p != from;
    }

    bool startsWith(const char* s) const
    {
        const std::size_t n = std::strlen(s);
        return std::size_t(end - p) >= n && std::equal(s, s + n, p);
    }

    bool skipPast(const char* terminator, std::size_t skipFirst)
    {
        const std::size_t n = std::strlen(terminator);
        const char* found = std::search(p + skipFirst, end, terminator, terminator + n);
        if (found == end)
            return false;
        p = found + n;
        return true;
    }

    std::string_view name()
    {
        const char* from = p;
        while (p != end && nameChar(*p))
            ++p;
        return std::string_view(from, std::size_t(p - from));
    }

    // At '&': one of the five named entities or a character number, up to its ';'.
    bool entity()
    {
        ++p;
        for (const char* named : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (startsWith(named))
            {
                p += std::strlen(named);
                return true;
            }
        if (p == end || *p != '#')
            return false;
        ++p;
        const bool hex = p != end && (*p == 'x' || *p == 'X');
        if (hex)
            ++p;
        std::uint32_t code = 0;
        int digits = 0;
        for (; p != end && *p != ';'; ++p, ++digits)
        {
            const int d = juce::CharacterFunctions::getHexDigitValue(static_cast<juce::juce_wchar>(*p));
            if (d < 0 || (!hex && d > 9) || digits >= 8)
                return false;
            code = code * (hex ? 16u : 10u) + std::uint32_t(d);
        }
        // A character number holds to what the bytes may hold: no surrogate halves, nothing past U+10FFFF.
        if (p == end || digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        ++p;
        return true;
    }

    // From `from` up to the next '<', at most kMaxValueBytes long.
    bool text(const char* from)
    {
        while (p != end && *p != '<')
        {
            if (std::size_t(p - from) >= kMaxValueBytes)
                return false;
            if (*p == '&')
            {
                if (!entity())
                    return false;
            }
            else if (*p == 0)
                return false;
            else
                ++p;
        }
        // An entity may have stepped past the bound.
        return std::size_t(p - from) <= kMaxValueBytes;
    }

    // After the tag name: name="value" pairs, each after a space, up to "/>" or ">".
    bool attributes(bool& selfClosing)
    {
        names.clear();
        for (;;)
        {
            const bool spaced = skipSpace();
            if (startsWith("/>") || (p != end && *p == '>'))
            {
                selfClosing = *p == '/';
                p += selfClosing ? 2 : 1;
                std::sort(names.begin(), names.end());
                return std::adjacent_find(names.begin(), names.end()) == names.end();
            }
            if (!spaced)
                return false;
            names.push_back(name());
            if (names.back().empty())
                return false;
            skipSpace();
            if (p == end || *p != '=')
                return false;
            ++p;
            skipSpace();
            if (p == end || (*p != '"' && *p != '\''))
                return false;
            const char quote = *p++;
            const char* value = p;
            while (p != end && *p != quote)
            {
                if (*p == '<' || *p == 0 || std::size_t(p - value) >= kMaxValueBytes)
                    return false;
                if (*p == '&')
                {
                    if (!entity())
                        return false;
                }
                else
                    ++p;
            }
            if (p == end || std::size_t(p - value) > kMaxValueBytes)
                return false;
            ++p;
        }
    }

    const char* p;
    const char* const end;
    std::vector<std::string_view> names; // the attributes of the element being read
};
} // namespace

bool readDecimal(const juce::String& text, double& value)
{
    const std::string s = text.toStdString();
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p != end && juce::CharacterFunctions::isWhitespace(*p))
        ++p;
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    double v = 0.0;
    if (p != end && ((*p >= '0' && *p <= '9') || *p == '.'))
    {
        const auto result = std::from_chars(p, end, v);
        if (result.ec == std::errc::result_out_of_range || !std::isfinite(v))
            return false;
        if (result.ec != std::errc())
            v = 0.0; // a point without digits
    }
    else
    {
        // The framework reads these words as an infinity and a NaN: no number a song can use.
        const auto word = [p, end](const char* w) {
            for (const char* c = p; *w != 0; ++c, ++w)
                if (c == end || juce::CharacterFunctions::toLowerCase(*c) != *w)
                    return false;
            return true;
        };
        if (word("inf") || word("nan"))
            return false;
    }
    value = negative ? -v : v;
    return true;
}

std::unique_ptr<juce::XmlElement> writeOverrides(const Overrides& edits)
{
    auto custom = std::make_unique<juce::XmlElement>("Custom");
    for (const auto& [index, edit] : edits.rhythms)
        writeRhythm(*custom, index, edit);
    writeLines(*custom, "bass", edits.bassLines);
    writeLines(*custom, "chords", edits.chordLines);
    writeTones(*custom, "bass", edits.bassTones);
    writeTones(*custom, "chords", edits.chordTones);
    writeTones(*custom, "solo", edits.soloTones);
    return custom;
}

void writeTone(juce::XmlElement& e, const ToneDef& tone)
{
    e.setAttribute("name", juce::String(tone.name));
    e.setAttribute("wave", tone.wave);
    e.setAttribute("bits", tone.bits);
    e.setAttribute("octave", tone.octave);
    e.setAttribute("chorus", tone.chorus ? 1 : 0);
    e.setAttribute("ensemble", tone.ensemble ? 1 : 0);
    for (const auto& d : kDecimals)
        e.setAttribute(d.name, static_cast<double>(tone.*d.field));
}

Overrides readOverrides(const juce::XmlElement& custom)
{
    Overrides edits;
    for (const auto* e : custom.getChildIterator())
    {
        if (tagIs(*e, "Rhythm"))
            readRhythm(edits, *e);
        else if (tagIs(*e, "Part"))
            readPart(edits, *e);
        else if (tagIs(*e, "Tone"))
            readTone(edits, *e);
    }
    return edits;
}

std::unique_ptr<juce::XmlElement> writeLoop(const SongLoop& loop)
{
    auto e = std::make_unique<juce::XmlElement>("Loop");
    e->setAttribute("play", loop.playState == Playing ? 1 : 0);
    e->setAttribute("length", loop.length);
    e->setAttribute("startVar", loop.startVariation);
    e->setAttribute("arrangement", loop.arrangement ? 1 : 0);
    // Built from the last event back, each put in front: adding at the end walks the whole list every
    // time, which made saving a full loop take tens of milliseconds.
    for (auto it = loop.events.rbegin(); it != loop.events.rend(); ++it)
    {
        const Engine::LoopEvent& ev = *it;
        auto* x = new juce::XmlElement("E");
        e->prependChildElement(x);
        x->setAttribute("bar", ev.bar);
        x->setAttribute("step", ev.step);
        x->setAttribute("type", ev.kind);
        if (ev.kind == 0)
        {
            x->setAttribute("root", ev.chord.root);
            x->setAttribute("chord", ev.chord.type);
            x->setAttribute("bass", ev.chord.bass);
        }
        else
            x->setAttribute("arg", ev.arg);
    }
    return e;
}

SongLoop readLoop(const juce::XmlElement& e)
{
    SongLoop loop;
    loop.playState = !has(e, "play") ? Stopped : (integer(e, "play", 0) != 0 ? Playing : Stopped);
    loop.length = clamped(e, "length", 16, 1, 256);
    loop.startVariation = clamped(e, "startVar", 0, 0, 3);
    loop.arrangement = integer(e, "arrangement", 1) != 0;
    for (const auto* x : e.getChildIterator())
    {
        if (!tagIs(*x, "E"))
            continue;
        if (loop.events.size() >= std::size_t(Engine::kMaxLoopEvents))
            break;
        Engine::LoopEvent ev;
        // An event past the loop's end would never come due and would hold back every event after it.
        ev.bar = clamped(*x, "bar", 0, 0, loop.length - 1);
        ev.step = clamped(*x, "step", 0, 0, 15);
        ev.kind = clamped(*x, "type", 0, 0, 3);
        ev.arg = clamped(*x, "arg", 0, 0, 3);
        ev.chord.root = clamped(*x, "root", -1, -1, 11);
        ev.chord.type = clamped(*x, "chord", 0, 0, kChordTypes - 1);
        ev.chord.bass = clamped(*x, "bass", -1, -1, 11);
        loop.events.push_back(ev);
    }
    // Playback walks the events in order and stops at the first one not yet due.
    std::stable_sort(loop.events.begin(), loop.events.end(), [](const Engine::LoopEvent& a, const Engine::LoopEvent& b) {
        return a.bar != b.bar ? a.bar < b.bar : a.step < b.step;
    });
    if (loop.events.empty())
        loop.playState = Idle;
    return loop;
}

void writeStateBlock(const juce::XmlElement& root, juce::MemoryBlock& destination)
{
    destination.reset();
    {
        juce::MemoryOutputStream out(destination, false);
        out.writeInt(static_cast<int>(kStateMagic));
        out.writeInt(0);
        root.writeTo(out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte(0);
    }
    const auto length = juce::ByteOrder::swapIfBigEndian(static_cast<std::uint32_t>(destination.getSize() - 9));
    destination.copyFrom(&length, 4, 4);
}

std::unique_ptr<juce::XmlElement> readStateBlock(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;
    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != kStateMagic)
        return nullptr;
    const auto length = static_cast<std::int32_t>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (length <= 0)
        return nullptr;
    // The text ends at the first 0 byte, as the framework's strings do: a length field larger than the
    // data takes in the closing 0 of the block.
    const int size = static_cast<int>(::strnlen(bytes + 8, std::size_t(std::min(sizeInBytes - 8, static_cast<int>(length)))));
    if (size > kMaxStateBytes || !strictUtf8(bytes + 8, std::size_t(size))
        || !XmlGate(bytes + 8, std::size_t(size)).wellFormed())
        return nullptr;
    return juce::parseXML(juce::String::fromUTF8(bytes + 8, size));
}
} // namespace VX
