#include "PluginProcessor.h"
#include "SongState.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace
{
const juce::XmlElement* firstChild(const juce::XmlElement& root, const char* tag)
{
    for (const auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase(tag))
            return child;
    return nullptr;
}

// A parameter value as a song gives it: a finite number, kept inside the parameter's range. Anything
// else reads as missing, so the parameter takes its default: a NaN or an infinity would pass every
// range check and poison the effect feedback, and the framework's own number reader overflows on
// huge exponents.
bool cleanValue(const juce::RangedAudioParameter& parameter, const juce::String& text, float& value)
{
    double v = 0.0;
    if (!VX::readDecimal(text, v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
        return false;
    const auto& range = parameter.getNormalisableRange();
    value = std::clamp(static_cast<float>(v), range.start, range.end);
    return true;
}

// The parameter tree a song restores, made afresh: one `PARAM` child per parameter of this instrument,
// in the order a new instance's tree holds them, with the value of the song's first `PARAM` child of
// that identifier (tag case ignored, like every tag of the song), cleaned, or the parameter's default.
// Nothing else in the song reaches the framework's tree: its attributes and other children would pass
// unread into every later save (growing on each one, or slowing it down to seconds), and some of them
// make the framework itself allocate without bound or read NaN into a parameter.
juce::ValueTree parameterTree(const juce::Array<juce::AudioProcessorParameter*>& all, const juce::Identifier& type,
                              const juce::XmlElement& root)
{
    std::vector<const juce::RangedAudioParameter*> known;
    for (const auto* parameter : all)
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameter))
            known.push_back(ranged);
    std::sort(known.begin(), known.end(),
              [](const auto* a, const auto* b) { return a->paramID.compare(b->paramID) < 0; });

    std::vector<const juce::XmlElement*> given(known.size(), nullptr);
    for (const auto* child : root.getChildIterator())
    {
        if (!child->getTagName().equalsIgnoreCase("PARAM"))
            continue;
        const juce::String id = child->getStringAttribute("id");
        const auto at = std::lower_bound(known.begin(), known.end(), id,
                                         [](const auto* p, const juce::String& name) { return p->paramID.compare(name) < 0; });
        if (at != known.end() && (*at)->paramID == id && given[std::size_t(at - known.begin())] == nullptr)
            given[std::size_t(at - known.begin())] = child;
    }

    juce::ValueTree tree(type);
    for (std::size_t i = 0; i < known.size(); ++i)
    {
        const auto& parameter = *known[i];
        float value = parameter.convertFrom0to1(parameter.getDefaultValue());
        if (given[i] != nullptr && given[i]->hasAttribute("value"))
            cleanValue(parameter, given[i]->getStringAttribute("value"), value);
        juce::ValueTree child("PARAM");
        child.setProperty("id", parameter.paramID, nullptr);
        child.setProperty("value", static_cast<double>(value), nullptr);
        tree.appendChild(child, nullptr);
    }
    return tree;
}

// Everything a song restores, read and built completely before any of it replaces the current song.
struct RestoredSong
{
    juce::ValueTree parameters;
    VX::Overrides edits;
    VX::SongLoop loop;
};

std::optional<RestoredSong> readSong(const void* data, int sizeInBytes,
                                     const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                     const juce::Identifier& type)
{
    const auto root = VX::readStateBlock(data, sizeInBytes);
    if (root == nullptr || !root->getTagName().equalsIgnoreCase(type.toString()))
        return std::nullopt;
    RestoredSong song;
    if (const auto* custom = firstChild(*root, "Custom"))
        song.edits = VX::readOverrides(*custom);
    if (const auto* element = firstChild(*root, "Loop"))
        song.loop = VX::readLoop(*element);
    song.parameters = parameterTree(parameters, type, *root);
    return song;
}
} // namespace

void VexolinProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    // Nothing may reach the host, which cannot catch it; should memory run out, the host gets nothing new.
    try
    {
        auto root = parameters.copyState().createXml();
        if (root == nullptr)
            root = std::make_unique<juce::XmlElement>(parameters.state.getType());
        root->addChildElement(VX::writeOverrides(edits).release());

        // Room for every event before the lock: the audio thread may be spinning on it meanwhile.
        VX::SongLoop loop;
        loop.events.reserve(std::size_t(VX::Engine::kMaxLoopEvents));
        engine.lockLoop();
        const int state = engine.looperState.load();
        // Arming keeps the stored loop until the next recording begins, so an armed looper saves it too.
        // A recording in progress has already let go of the old loop and is not a loop yet.
        if (state == VX::Armed || state == VX::Playing || state == VX::Stopped)
        {
            const int count = std::clamp(engine.loopCount.load(), 0, VX::Engine::kMaxLoopEvents);
            loop.events.assign(engine.loopEvents, engine.loopEvents + count);
            loop.playState = state;
            loop.length = engine.loopBars;
            loop.startVariation = engine.loopStartVariation;
            loop.arrangement = engine.loopArrangement;
        }
        engine.unlockLoop();

        if (!loop.events.empty())
            root->addChildElement(VX::writeLoop(loop).release());

        juce::MemoryBlock block;
        VX::writeStateBlock(*root, block);
        destData.swapWith(block);
    }
    catch (...)
    {
    }
}

void VexolinProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // All of the song is read and built before anything is replaced, so a refused or damaged state, or
    // memory running out while reading it, leaves the current song as it was. Nothing may reach the
    // host, which cannot catch it.
    try
    {
        auto song = readSong(data, sizeInBytes, getParameters(), parameters.state.getType());
        if (!song)
            return;

        // Then the swap: the parameter tree first, as the framework may still allocate there; the
        // edits and the loop cannot fail, and the publication allocates one copy of the edits.
        parameters.replaceState(song->parameters);
        // A parameter snaps what it is given to its steps, and the framework leaves the given value in
        // the tree when the snapped one is what the parameter already held: the tree is set to the
        // values the parameters hold, so that the next save is the song as it plays and reads back
        // to the same bytes.
        for (auto child : parameters.state)
            if (const auto* held = parameters.getRawParameterValue(child.getProperty("id").toString()))
                if (static_cast<float>(child.getProperty("value")) != held->load())
                    child.setProperty("value", static_cast<double>(held->load()), nullptr);
        edits = std::move(song->edits);

        const VX::SongLoop& loop = song->loop;
        engine.lockLoop();
        const int count = static_cast<int>(std::min(loop.events.size(), std::size_t(VX::Engine::kMaxLoopEvents)));
        std::copy(loop.events.begin(), loop.events.begin() + count, engine.loopEvents);
        engine.loopCount = count;
        engine.loopBars = std::clamp(loop.length, 1, 256);
        engine.loopStartVariation = std::clamp(loop.startVariation, 0, 3);
        engine.loopArrangement = loop.arrangement;
        engine.looperState = count > 0 ? loop.playState : VX::Idle;
        engine.loopBar = -1;
        engine.loopPlayIndex = 0;
        engine.unlockLoop();

        publishEdits();
    }
    catch (...)
    {
    }
}
