/*
 * Paints the small lamp button and the frame that every edit panel shares, and wires the panel's
 * CLOSE and BAR buttons. CLOSE calls closeCallback only when one is set. The BAR buttons write
 * directly into the owner's shown-bar index and state text, and the owner's update() then reads
 * them.
 */
#include "CustomPanels.h"
#include "PanelStyle.h"

#include <algorithm>

SmallButton::SmallButton(const juce::String& text)
    : juce::Button(text), colour(kAmber), label(text)
{
}

void SmallButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());

    // An unlit button ignores `colour` and uses a fixed dark body. Pressing darkens whichever body
    // was chosen, and hovering brightens it only when the button is not pressed.
    juce::Colour body = lit ? colour : juce::Colour(0xff3a3531);
    if (down)
        body = body.darker(0.3f);
    else if (highlighted)
        body = body.brighter(0.1f);

    // Both sizes are clamped at zero so an empty button gives no negative rectangle. The black
    // copy drawn 1.5 px lower shows under the body as a shadow.
    const float bw = std::max(0.0f, w - 1.0f);
    const float bh = std::max(0.0f, h - 1.0f);
    g.setColour(juce::Colours::black);
    g.fillRoundedRectangle(0.5f, 2.0f, bw, bh, 3.0f);
    g.setColour(body);
    g.fillRoundedRectangle(0.5f, 0.5f, bw, bh, 3.0f);

    g.setColour(lit ? juce::Colour(0xff221a0c) : juce::Colour(0xffd8cebf));
    g.setFont(font(9.5f, true));
    g.drawFittedText(label, 2, 0, std::max(0, getWidth() - 4), std::max(0, getHeight()),
                     juce::Justification::centred, 1, 0.7f);
}

CustomPanel::CustomPanel(VexolinProcessor& p, const juce::String& panelTitle)
    : processor(p), title(panelTitle)
{
    setOpaque(true);
    addAndMakeVisible(closeButton);
    closeButton.onClick = [this]
    {
        if (closeCallback)
            closeCallback();
    };
}

void CustomPanel::makeBarButtons(juce::OwnedArray<SmallButton>& buttons, int& shownBar, juce::String& stateText)
{
    for (int i = 0; i < 2; ++i)
    {
        auto* b = buttons.add(new SmallButton("BAR " + juce::String(i + 1)));
        addChildComponent(b);
        // The lambda keeps references to the owner's fields, so those fields must live as long as
        // the buttons.
        b->onClick = [&shownBar, &stateText, i]
        {
            shownBar = i;
            stateText = {};
        };
    }
}

void CustomPanel::paint(juce::Graphics& g)
{
    // The well's rounded corners show the panel body colour around them.
    g.fillAll(juce::Colour(0xff8e8379));
    g.setColour(kWell);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);

    g.setColour(kText);
    g.setFont(font(12.0f, true));
    g.drawText(title, 12, 6, 140, 20, juce::Justification::centredLeft, true);
}
