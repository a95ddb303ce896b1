#include "PluginEditor.h"

#include <content/Rhythms.h>

#include <cmath>

void VexolinEditor::setParameter(const juce::String& id, float value)
{
    if (auto* parameter = processorRef.parameters.getParameter(id))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
        parameter->endChangeGesture();
    }
}

float VexolinEditor::currentValue(const juce::String& id) const
{
    if (auto* value = processorRef.parameters.getRawParameterValue(id))
        return value->load();
    return 0.0f;
}

void VexolinEditor::toggle(const juce::String& id)
{
    setParameter(id, currentValue(id) > 0.5f ? 0.0f : 1.0f);
}

void VexolinEditor::tapTempo()
{
    const double now = tapClockMs();
    // A pause of more than two seconds starts a new series.
    if (!tapTimes.isEmpty() && now - tapTimes.getLast() > 2000.0)
        tapTimes.clear();
    tapTimes.add(now);
    while (tapTimes.size() > 5)
        tapTimes.remove(0);
    if (tapTimes.size() < 2)
        return;

    const double interval = (tapTimes.getLast() - tapTimes.getFirst()) / (tapTimes.size() - 1);
    // Two taps at the same instant give an infinite tempo, which the clamp turns into the fastest.
    const double bpm = juce::jlimit(40.0, 240.0, std::round(60000.0 / interval));
    setParameter("tempo", static_cast<float>(bpm));
}

void VexolinEditor::selectFromBank(const juce::String& parameterId, int index, bool setsTempo)
{
    setParameter(parameterId, static_cast<float>(index));
    // A new rhythm suggests its own tempo, but never pulls the tempo from under a running groove.
    if (setsTempo && !processorRef.uiRunning.load())
        setParameter("tempo", static_cast<float>(VX::factoryRhythms()[static_cast<size_t>(index)].tempo));
}

void VexolinEditor::openTonePanel(VX::Part part)
{
    tonePanel.part = part;
    tonePanel.stateKey = {};
    tonePanel.update();
    showPanel(3);
}

void VexolinEditor::repaintKnobArea()
{
    repaint(juce::Rectangle<int>(620, 392, 470, 90).getIntersection(getLocalBounds()));
}
