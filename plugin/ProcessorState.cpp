#include "PluginProcessor.h"
#include "SongState.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
juce::XmlElement* firstChild(juce::XmlElement& root, const char* tag)
{
    for (auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase(tag))
            return child;
    return nullptr;
}

// Deletes every child tagged `Custom` or `Loop`, in one pass. The framework's removal looks for each
// child from the first one on, which a song of many such elements would turn into minutes.
void removeEditsAndLoop(juce::XmlElement& root)
{
    std::vector<juce::XmlElement*> kept;
    // Taken off the front, where finding a child costs nothing, and put back by prepending.
    while (auto* child = root.getFirstChildElement())
    {
        root.removeChildElement(child, false);
        if (child->getTagName().equalsIgnoreCase("Custom") || child->getTagName().equalsIgnoreCase("Loop"))
            delete child;
        else
            kept.push_back(child);
    }
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        root.prependChildElement(*it);
}

// Parameter values reach the framework only as numbers written by us. One that is no finite number
// is dropped, so the parameter takes its default: it would pass every range check and poison the
// effect feedback, and the framework's own number reader overflows on huge exponents.
void sanitiseParameterValues(juce::XmlElement& root)
{
    for (auto* child : root.getChildIterator())
    {
        if (!child->hasTagName("PARAM") || !child->hasAttribute("value"))
            continue;
        double value = 0.0;
        if (VX::readDecimal(child->getStringAttribute("value"), value) && std::isfinite(static_cast<float>(value)))
            child->setAttribute("value", value);
        else
            child->removeAttribute("value");
    }
}
} // namespace

void VexolinProcessor::getStateInformation(juce::MemoryBlock& destData)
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

    VX::writeStateBlock(*root, destData);
}

void VexolinProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto root = VX::readStateBlock(data, sizeInBytes);
    const juce::String type = parameters.state.getType().toString();
    if (root == nullptr || !root->getTagName().equalsIgnoreCase(type))
        return;

    // Everything is read before anything is replaced.
    VX::Overrides restored;
    if (const auto* custom = firstChild(*root, "Custom"))
        restored = VX::readOverrides(*custom);
    VX::SongLoop loop;
    if (const auto* element = firstChild(*root, "Loop"))
        loop = VX::readLoop(*element);
    // The rest becomes the parameter tree: edits and loop must not linger there and be saved twice.
    removeEditsAndLoop(*root);
    sanitiseParameterValues(*root);
    root->setTagName(type);

    edits = std::move(restored);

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

    parameters.replaceState(juce::ValueTree::fromXml(*root));
    publishEdits();
}
