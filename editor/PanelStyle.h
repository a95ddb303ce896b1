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

// Width of `text` set on one line in `f`, spaces included.
inline float textWidth(const juce::Font& f, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(f, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox(0, -1, true).getWidth();
}
