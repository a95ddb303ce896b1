#include "PluginProcessor.h"

#include <content/Patterns.h>
#include <content/Rhythms.h>
#include <content/Tones.h>

#include <algorithm>
#include <cmath>

namespace
{
// Grace period of a replaced snapshot the audio thread took: far longer than any audio block that may
// still be reading it.
constexpr double kRetireMs = 1000.0;

// Line edits exist for the bass and the chord part only. Any other part would file a line under
// the solo tone's number, where it would collide with the chord bank's keys.
int linePart(int part) { return std::clamp(part, 0, 1); }
int tonePart(int part) { return std::clamp(part, 0, 2); }

std::map<int, VX::PartEdit>& linesOf(VX::Overrides& e, int part) { return part == VX::Bass ? e.bassLines : e.chordLines; }
const std::map<int, VX::PartEdit>& linesOf(const VX::Overrides& e, int part) { return part == VX::Bass ? e.bassLines : e.chordLines; }
} // namespace

void VexolinProcessor::publishEdits() { publishEditsAt(juce::Time::getMillisecondCounterHiRes()); }

void VexolinProcessor::publishEditsAt(double nowMs)
{
    // The copy is complete before the audio thread can see its address.
    auto next = std::make_shared<const Snapshot>(Snapshot { edits, publications + 1 });
    publications = next->generation;
    const Snapshot* untaken = pendingSnapshot.exchange(next.get());
    // A snapshot that comes back from the slot was never taken: nothing else can reach it, and it
    // goes at once with its last owner below. However long a block stalls, it keeps only the one it
    // took, never the publications that came after it.
    if (snapshot != nullptr && snapshot.get() != untaken)
        retired.push_back({ nowMs, next->generation, std::move(snapshot) });
    snapshot = std::move(next);

    // Released here, on the message thread: the audio thread never frees a snapshot. A block that
    // began before this publication may still be reading the snapshot it took, however long it
    // stalls, until it acknowledges a newer one; with no block running, the next one takes the newest.
    const bool blockRunning = audioBusy.load();
    const std::uint64_t acknowledged = acknowledgedGeneration.load(std::memory_order_acquire);
    retired.erase(std::remove_if(retired.begin(), retired.end(),
                                 [&](const RetiredSnapshot& r) {
                                     return nowMs - r.retiredAtMs > kRetireMs && (!blockRunning || acknowledged >= r.replacedBy);
                                 }),
                  retired.end());
}

std::shared_ptr<const VX::Overrides> VexolinProcessor::publishedEdits() const
{
    if (snapshot == nullptr)
        return nullptr;
    return { snapshot, &snapshot->edits };
}

int VexolinProcessor::roundedParameter(const char* id) const
{
    const float raw = parameters.getRawParameterValue(id)->load();
    if (!std::isfinite(raw))
        return 0;
    return static_cast<int>(std::clamp(std::round(raw), -1.0e6f, 1.0e6f));
}

int VexolinProcessor::currentRhythm() const
{
    return std::clamp(roundedParameter("rhythm"), 0, static_cast<int>(VX::factoryRhythms().size()) - 1);
}

int VexolinProcessor::stepsPerBar() const { return VX::factoryRhythms()[std::size_t(currentRhythm())].stepsPerBar; }

VX::DrumSection VexolinProcessor::drumSection(int which) const
{
    which = std::clamp(which, 0, VX::kRhythmSections - 1);
    const auto it = edits.rhythms.find(currentRhythm());
    if (it != edits.rhythms.end() && it->second.edited[std::size_t(which)])
        return it->second.sections[std::size_t(which)];
    const VX::Rhythm& r = VX::factoryRhythms()[std::size_t(currentRhythm())];
    if (which == VX::kFillB && r.sections[VX::kFillB].bars < 1)
        return r.sections[VX::kFillA];
    return r.sections[std::size_t(which)];
}

void VexolinProcessor::setDrumSection(int which, const VX::DrumSection& section)
{
    which = std::clamp(which, 0, VX::kRhythmSections - 1);
    VX::RhythmEdit& edit = edits.rhythms[currentRhythm()];
    edit.sections[std::size_t(which)].bars = section.bars;
    edit.sections[std::size_t(which)].lines = section.lines;
    edit.edited[std::size_t(which)] = true;
    publishEdits();
}

bool VexolinProcessor::drumEdited(int which) const
{
    const auto it = edits.rhythms.find(currentRhythm());
    return it != edits.rhythms.end() && it->second.edited[std::size_t(std::clamp(which, 0, VX::kRhythmSections - 1))];
}

int VexolinProcessor::kit() const
{
    const auto it = edits.rhythms.find(currentRhythm());
    if (it != edits.rhythms.end() && it->second.kit >= 0)
        return it->second.kit;
    return VX::factoryRhythms()[std::size_t(currentRhythm())].kit;
}

float VexolinProcessor::drumTune(int instrument) const
{
    const auto it = edits.rhythms.find(currentRhythm());
    return it == edits.rhythms.end() ? 0.0f : it->second.tune[std::size_t(std::clamp(instrument, 0, VX::kDrumCount - 1))];
}

bool VexolinProcessor::tuneEdited() const
{
    const auto it = edits.rhythms.find(currentRhythm());
    return it != edits.rhythms.end()
           && std::any_of(it->second.tune.begin(), it->second.tune.end(), [](float t) { return std::abs(t) > 0.0001f; });
}

int VexolinProcessor::selection(int part) const
{
    part = tonePart(part);
    if (part == VX::Solo)
        return std::clamp(roundedParameter("soloTone"), 0, 15);
    const int pattern = roundedParameter(part == VX::Bass ? "bassPattern" : "chordPattern");
    return pattern >= 1 ? pattern : 100 + currentRhythm();
}

int VexolinProcessor::lineKey(int part) const
{
    return selection(linePart(part)) * 2 + (stepsPerBar() == 12 ? 1 : 0);
}

const VX::NotePattern& VexolinProcessor::factoryPattern(int part) const
{
    const bool bass = linePart(part) == VX::Bass;
    const auto& bank = bass ? VX::bassBank() : VX::chordBank();
    const int p = roundedParameter(bass ? "bassPattern" : "chordPattern");
    if (p >= 1 && p < static_cast<int>(bank.size()))
        return bank[std::size_t(p)];
    const VX::Rhythm& r = VX::factoryRhythms()[std::size_t(currentRhythm())];
    return bass ? r.bass : r.chords;
}

void VexolinProcessor::setPartLine(int part, int line, const std::string& text)
{
    part = linePart(part);
    VX::PartEdit& edit = linesOf(edits, part)[lineKey(part)];
    const std::size_t i = std::size_t(std::clamp(line, 0, 3));
    edit.lines[i] = text;
    edit.edited[i] = true;
    publishEdits();
}

bool VexolinProcessor::lineEdited(int part, int line) const
{
    part = linePart(part);
    const auto& lines = linesOf(edits, part);
    const auto it = lines.find(lineKey(part));
    return it != lines.end() && it->second.edited[std::size_t(std::clamp(line, 0, 3))];
}

int VexolinProcessor::voicing() const
{
    const auto it = edits.chordLines.find(lineKey(VX::Chords));
    if (it != edits.chordLines.end() && it->second.voicing >= 0)
        return it->second.voicing;
    return factoryPattern(VX::Chords).voicing;
}

VX::ToneDef VexolinProcessor::tone(int part) const
{
    part = tonePart(part);
    const auto& tones = part == VX::Bass ? edits.bassTones : part == VX::Chords ? edits.chordTones : edits.soloTones;
    const int key = selection(part);
    const auto it = tones.find(key);
    if (it != tones.end())
        return it->second;
    const auto& factory = VX::factoryTones();
    if (part == VX::Solo)
        return factory[std::size_t(key)];
    const int index = VX::toneIndex(factoryPattern(part).tone);
    return factory[std::size_t(index >= 0 ? index : 0)];
}
