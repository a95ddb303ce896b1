#include "PanelStyle.h"

juce::String boldSlantedStyle(const juce::StringArray& styles)
{
    juce::String best;
    for (const auto& style : styles)
    {
        const bool slanted = style.containsIgnoreCase("Italic") || style.containsIgnoreCase("Oblique");
        if (style.containsIgnoreCase("Bold") && slanted && (best.isEmpty() || style.length() < best.length()))
            best = style;
    }
    return best;
}

juce::Font boldSlantedFont(float size)
{
    const auto bold = font(size, true);
    const auto typeface = bold.getTypefacePtr();
    if (typeface == nullptr)
        return bold;
    // The concrete family behind the default sans-serif name: only that one lists its styles everywhere.
    const auto family = typeface->getName();
    const auto style = boldSlantedStyle(juce::Font::findAllTypefaceStyles(family));
    return style.isEmpty() ? bold : juce::Font(family, style, size);
}

void drawSlanted(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& f,
                 juce::Justification justification)
{
    juce::Graphics::ScopedSaveState state(g);
    if (!f.isItalic())
    {
        // About the 11 degrees of a typical oblique face, about the box's middle line, so that the
        // text keeps its place in the box.
        constexpr float slant = 0.2f;
        g.addTransform(juce::AffineTransform(1.0f, -slant, slant * box.getCentreY(), 0.0f, 1.0f, 0.0f));
    }
    g.setFont(f);
    g.drawText(text, box, justification, true);
}
