#pragma once
#include <arranger/Engine.h>
#include <arranger/Overrides.h>
#include <content/Tones.h>

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// The song state's XML: the user's edits as a `Custom` element and the chord loop as a `Loop` element,
// both children of the parameter tree's root. Writers produce exactly what the readers take back;
// readers accept anything and clamp what the engine indexes with, so a hand-edited or damaged song
// can only ever sound wrong, never crash.
namespace VX
{
// The chord loop as saved with a song.
struct SongLoop
{
    int playState = Idle;    // Idle, Playing or Stopped
    int length = 16;         // bars, 1..256
    int startVariation = 0;  // 0..3
    bool arrangement = true; // variations, fills and breaks were recorded
    std::vector<Engine::LoopEvent> events;
};

// A new `Custom` element holding every edit, owned by the caller.
std::unique_ptr<juce::XmlElement> writeOverrides(const Overrides& edits);

// The 32 tone attributes, in their fixed order, onto `element`.
void writeTone(juce::XmlElement& element, const ToneDef& tone);

// Every edit found in a `Custom` element.
Overrides readOverrides(const juce::XmlElement& custom);

// A new `Loop` element for a loop with at least one event.
std::unique_ptr<juce::XmlElement> writeLoop(const SongLoop& loop);

// The loop in a `Loop` element: fields clamped, bars kept inside the loop, events in playing order and
// at most the engine's table size of them.
SongLoop readLoop(const juce::XmlElement& loop);

// A decimal number as the song state holds it: leading blanks, an optional sign, digits with an
// optional point and exponent; what follows is ignored and text without a number reads as 0. Returns
// false, leaving `value` alone, for a number beyond the range of a double, an infinity or a NaN.
// Locale-independent, and safe for any exponent (the framework's own reader overflows on huge ones).
bool readDecimal(const juce::String& text, double& value);

// The parameter tree's XML behind the binary wrapper hosts store: magic, text length, UTF-8 text, 0.
void writeStateBlock(const juce::XmlElement& root, juce::MemoryBlock& destination);

// The XML inside a block written by writeStateBlock, or null when the block is not one. The framework's
// parser sees the text only once it is known to be strictly valid UTF-8 and plain XML inside the
// reader's bounds (4 MB, values and text runs of at most 16,384 bytes, 256 levels).
std::unique_ptr<juce::XmlElement> readStateBlock(const void* data, int sizeInBytes);
} // namespace VX
