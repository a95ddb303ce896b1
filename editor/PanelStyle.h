#pragma once
#include <juce_graphics/juce_graphics.h>

// The front panel's palette and type, shared by the main panel, its controls and the edit panels.

// Panel body and header.
inline const juce::Colour kPanelTop    { 0xff968b80 };
inline const juce::Colour kPanelBottom { 0xff83786e };
inline const juce::Colour kHeader      { 0xff655d55 };
inline const juce::Colour kWell        { 0xff1e1b19 };
inline const juce::Colour kInk         { 0xff28231f };
inline const juce::Colour kLight       { 0xffe7ddce };
inline const juce::Colour kLcd         { 0xff4f9330 };
inline const juce::Colour kLcdText     { 0xffecffd8 };

// Edit panels.
inline const juce::Colour kText        { 0xffe7ddce };
inline const juce::Colour kQuiet       { 0xff9c9285 };
inline const juce::Colour kAmber       { 0xffffb73b };
inline const juce::Colour kRed         { 0xffff4d3b };

// Every label on the panel is set in the default sans-serif face, plain or bold.
inline juce::Font font(float size, bool bold)
{
    return juce::Font(size, bold ? juce::Font::bold : juce::Font::plain);
}

// The style among a family's `styles` that is both bold and slanted ("Bold Italic", "Bold Oblique",
// "BoldItalic"), the plainest-named one when there are several (so not "Condensed Bold Oblique" when
// "Bold Oblique" is there); empty when the family has none.
juce::String boldSlantedStyle(const juce::StringArray& styles);

// The sans-serif face in bold and slanted type, as the title wants it. Asked for bold italic by its
// style flags, the framework looks for the style named "Bold Italic" and, in a family that calls it
// otherwise (DejaVu Sans, Debian's sans-serif face, has "Bold Oblique"), falls back to the upright
// regular face. So the style is picked from those the family lists; a family without a slanted bold
// gives its upright bold, which drawSlanted leans itself.
juce::Font boldSlantedFont(float size);

// Draws one line of `text` into `box` in `f`, sheared forward when the face itself is upright.
void drawSlanted(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& f,
                 juce::Justification justification);

// Width of `text` set on one line in `f`, spaces included.
inline float textWidth(const juce::Font& f, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(f, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox(0, -1, true).getWidth();
}
