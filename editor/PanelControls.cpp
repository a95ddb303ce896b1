/*
 * Draws the front panel's own controls: a push button with a lamp strip above a cap that sinks
 * when pressed, a tall captioned key for the selection banks, a green readout of one or two lines,
 * and a look-and-feel that paints faders and knobs. None of these keeps drawing state. Each paint
 * works from the component's size, its held or toggle state, and the public fields set from
 * outside: lit, blink, blinkPhase, latched, line1 and line2. Palette constants and the font helper
 * come from the shared style header.
 */
#include "PanelControls.h"

#include <algorithm>

//==================================================================================================
PanelButton::PanelButton(const juce::String& labelText, const juce::String& subLabelText,
                         juce::Colour bodyColour, juce::Colour lampColour)
    : juce::Button(labelText),
      label(labelText),
      subLabel(subLabelText),
      colour(bodyColour),
      ledColour(lampColour)
{
}

// Lays out an optional 14 px lamp strip on top, with the cap filling the rest of the height. For
// example, w = 60 and h = 50 with a lamp give ledX = 26, a lamp centred on x = 30, t = 14, bw = 56
// and bh = 33.
void PanelButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    float t = 0.0f;
    if (hasLed)
    {
        const float ledX = w / 2.0f - 4.0f;
        // The lamp lights only when lit is set and, if blinking, only in the visible phase. In the
        // dark half of a blink it is drawn like an unlit lamp.
        if (lit && (! blink || blinkPhase))
        {
            g.setColour(ledColour.withAlpha((juce::uint8) 0x73));
            // The 14 px halo shares its centre (ledX + 4, 6) with the 8 px lamp, so it rims the
            // lamp by 3 px on each side.
            g.fillEllipse(ledX - 3.0f, -1.0f, 14.0f, 14.0f);
            g.setColour(ledColour);
        }
        else
        {
            g.setColour(juce::Colour(0xff4a1d18));
        }
        g.fillEllipse(ledX, 2.0f, 8.0f, 8.0f);
        t = 14.0f;
    }

    // Both sizes are clamped at zero, so a tiny or zero-sized button paints degenerate shapes
    // rather than negative ones.
    const float bw = std::max(w - 4.0f, 0.0f);
    const float bh = std::max(std::max(h - t, 0.0f) - 3.0f, 0.0f);

    // A held or latched button sinks 2 pixels onto a shallower shadow.
    const bool pressed = down || latched;
    const float y = pressed ? t + 2.0f : t;
    const float s = pressed ? 1.0f : 3.0f;

    g.setColour(juce::Colours::black);
    // The shadow always starts 2 px below t, whatever the state. With t = 14 and bh = 33, a raised
    // cap spans 14 to 47 over a shadow reaching 51, showing 4 px. A pressed cap spans 16 to 49,
    // showing only 2 px.
    g.fillRoundedRectangle(1.0f, y + s - 1.0f, bw + 2.0f, bh + 2.0f, 6.0f);

    auto top = colour.brighter(0.25f);
    auto bottom = colour.darker(0.3f);
    // Pressed darkens both ends of the gradient and takes precedence over hover, which only lifts
    // the top colour.
    if (pressed)
    {
        top = top.darker(0.35f);
        bottom = bottom.darker(0.35f);
    }
    else if (highlighted)
    {
        top = top.brighter(0.1f);
    }
    g.setGradientFill(juce::ColourGradient(top, 0.0f, y, bottom, 0.0f, y + bh, false));
    g.fillRoundedRectangle(2.0f, y, bw, bh, 6.0f);

    g.setColour(juce::Colour(0xffefe5d5));
    // With a sub-label, the main label sits in the upper 55 % of the cap and the smaller sub-label
    // hangs from the lower 45 %. Without one, a single larger label is centred in the whole cap.
    if (subLabel.isNotEmpty())
    {
        g.setFont(font(9.5f, true));
        g.drawText(label, juce::Rectangle<float>(2.0f, y, bw, 0.55f * bh),
                   juce::Justification::centredBottom, true);
        g.setFont(font(8.0f, true));
        g.setColour(juce::Colour(0xffcfc5b4));
        g.drawText(subLabel, juce::Rectangle<float>(2.0f, y + 0.55f * bh, bw, 0.45f * bh),
                   juce::Justification::centredTop, true);
    }
    else
    {
        g.setFont(font(10.0f, true));
        g.drawText(label, juce::Rectangle<float>(2.0f, y, bw, bh), juce::Justification::centred, true);
    }
}

//==================================================================================================
TabButton::TabButton(const juce::String& labelText, char code, bool isTopRow)
    : juce::Button(labelText), label(labelText), colourCode(code), topRow(isTopRow)
{
    setClickingTogglesState(false);
}

// A 22 px caption strip sits above the cap for top-row keys and below it for bottom-row keys. The
// cap fills the remaining height minus 4 px of width.
void TabButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    // Captions sit on the outer side of the two rows, so the caps of a bank face each other.
    const int captionTop = topRow ? 0 : getHeight() - 20;
    const float y0 = topRow ? 22.0f : 0.0f;
    const float cw = std::max(w - 4.0f, 0.0f);
    const float ch = std::max(h - 22.0f, 0.0f);

    // The caption keeps a clear column at each side, so neighbouring captions never touch. A name too
    // wide for one line breaks at the space nearest its middle; a line still too wide is narrowed.
    const auto captionFont = font(8.5f, true);
    const juce::String name = label.toUpperCase();
    // Drawing at x = 1 with width getWidth() - 2 leaves a one-pixel clear column at each edge.
    const int width = getWidth() - 2;
    juce::StringArray lines { name };
    if (textWidth(captionFont, name) > (float) width)
    {
        int best = -1;
        // Picks the space closest to the middle by comparing |2i - length|. For "BIG BAND SWING"
        // (length 14), the spaces at 3 and 8 score 8 and 2, so the split gives "BIG BAND" and
        // "SWING". A name with no space stays one line.
        for (int i = name.indexOfChar(' '); i >= 0; i = name.indexOfChar(i + 1, ' '))
            if (best < 0 || std::abs(2 * i - name.length()) < std::abs(2 * best - name.length()))
                best = i;
        if (best >= 0)
            lines = { name.substring(0, best).trim(), name.substring(best + 1).trim() };
    }
    const auto justification = topRow ? juce::Justification::centredBottom : juce::Justification::centredTop;
    const bool twoLines = lines.size() > 1;
    const int lineHeight = twoLines ? 9 : 20;
    // Two 9 px lines fill 18 px of the 20 px caption area. They start 2 px down in the top row,
    // which is pixels 2 to 20, and 1 px down in the bottom row, which ends one pixel above the
    // key's bottom edge.
    int lineTop = twoLines ? captionTop + (topRow ? 2 : 1) : captionTop;
    g.setColour(kLight.withAlpha((juce::uint8) 0xe6));
    g.setFont(captionFont);
    for (const auto& line : lines)
    {
        // Fitted to one line, with the text squeezed horizontally down to half width before being
        // truncated.
        g.drawFittedText(line, juce::Rectangle<int>(1, lineTop, width, lineHeight), justification, 1, 0.5f);
        lineTop += lineHeight;
    }

    const bool on = getToggleState();
    const bool moved = down || on;
    // A held or selected cap moves down 3 px and loses 3 px of height, so its bottom edge stays
    // put. Only the toggle state shallows the shadow, so a key held without being selected keeps
    // its deep shadow.
    const float cy = moved ? y0 + 3.0f : y0;
    const float capH = moved ? ch - 3.0f : ch;
    const float s = on ? 1.0f : 3.0f;

    g.setColour(juce::Colours::black);
    g.fillRoundedRectangle(1.0f, cy - 1.0f + s, cw + 2.0f, capH + 2.0f, 4.0f);

    juce::Colour top, bottom;
    // Any code other than 'r' or 'b', including the 'i' the editor pads with, gives the ivory cap.
    switch (colourCode)
    {
        case 'r': top = juce::Colour(0xffbd6773); bottom = juce::Colour(0xff873a47); break;
        case 'b': top = juce::Colour(0xff5d69bf); bottom = juce::Colour(0xff333d86); break;
        default:  top = juce::Colour(0xfff6f2e6); bottom = juce::Colour(0xffd2cab6); break;
    }
    if (on)
    {
        top = top.darker(0.3f);
        bottom = bottom.darker(0.3f);
    }
    else if (highlighted)
    {
        top = top.brighter(0.08f);
    }
    g.setGradientFill(juce::ColourGradient(top, 0.0f, cy, bottom, 0.0f, cy + capH, false));
    g.fillRoundedRectangle(2.0f, cy, cw, capH, 3.0f);

    // The lamp is centred horizontally, 9 px below the cap's current top, so it travels with the
    // cap when pressed.
    const juce::Point<float> lamp(2.0f + cw / 2.0f, cy + 9.0f);
    if (on)
    {
        g.setColour(juce::Colour(0x88ff4632));
        g.fillEllipse(lamp.x - 6.0f, lamp.y - 6.0f, 12.0f, 12.0f);
        g.setColour(juce::Colour(0xffff4d3b));
    }
    else
    {
        g.setColour(juce::Colours::black.withAlpha((juce::uint8) 0x33));
        // An unselected cap gets a translucent dark band over its lowest 7 px beneath an unlit
        // lamp. A selected cap gets a glowing lamp instead.
        g.fillRect(2.0f, cy + capH - 7.0f, cw, 7.0f);
        g.setColour(juce::Colour(0xff5a2019));
    }
    g.fillEllipse(lamp.x - 3.0f, lamp.y - 3.0f, 6.0f, 6.0f);
}

//==================================================================================================
void Lcd::paint(juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float iw = std::max(w - 4.0f, 0.0f);
    const float ih = std::max(h - 4.0f, 0.0f);

    g.setColour(juce::Colour(0xff1d1a17));
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 5.0f);

    g.setGradientFill(juce::ColourGradient(kLcd.brighter(0.15f), 0.0f, 2.0f,
                                           kLcd.darker(0.3f), 0.0f, h - 2.0f, false));
    g.fillRoundedRectangle(2.0f, 2.0f, iw, ih, 4.0f);

    const auto mono = juce::Font::getDefaultMonospacedFontName();
    g.setColour(kLcdText);
    // One line is shown large and centred. Two lines split the face, with line1 in its upper 58 %
    // and line2 from 60 % down.
    if (line2.isEmpty())
    {
        g.setFont(juce::Font(mono, 30.0f, juce::Font::bold));
        g.drawText(line1, juce::Rectangle<float>(2.0f, 2.0f, iw, ih), juce::Justification::centred, true);
    }
    else
    {
        g.setFont(juce::Font(mono, 22.0f, juce::Font::bold));
        g.drawText(line1, juce::Rectangle<float>(2.0f, 2.0f, iw, 0.58f * ih),
                   juce::Justification::centredBottom, true);
        g.setFont(juce::Font(mono, 12.0f, juce::Font::bold));
        // Insets line2 3 px from each side of the inner face, from x = 5 to 2 + iw - 3, and lets
        // it shrink to 75 % width before truncating.
        const juce::Rectangle<int> area(5, juce::roundToInt(2.0f + 0.6f * ih),
                                        std::max(0, juce::roundToInt(iw - 6.0f)),
                                        std::max(0, juce::roundToInt(0.4f * ih)));
        g.drawFittedText(line2, area, juce::Justification::centredTop, 1, 0.75f);
    }
}

//==================================================================================================
PanelLook::PanelLook()
{
    // Hides the text box outline for every slider drawn with this look.
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}

// sliderPos is the thumb's pixel coordinate along the track, so each cap is centred on it rather
// than computed from the value.
void PanelLook::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                 float, float, juce::Slider::SliderStyle style, juce::Slider&)
{
    const float fx = (float) x;
    const float fy = (float) y;
    const float fw = (float) width;
    const float fh = (float) height;

    if (style == juce::Slider::LinearVertical)
    {
        // Grey mixing-desk cap on a thin slot.
        const float cx = fx + fw / 2.0f;
        g.setColour(juce::Colours::black);
        g.fillRoundedRectangle(cx - 3.0f, fy, 6.0f, fh, 3.0f);

        // A 14 px cap centred on sliderPos. Its 2 px centre stripe at top + 6 lands exactly on
        // sliderPos.
        const float top = sliderPos - 7.0f;
        g.setColour(juce::Colours::black.withAlpha((juce::uint8) 0x80));
        g.fillRoundedRectangle(fx, top + 2.0f, fw, 14.0f, 2.0f);
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xfff4f4f4), 0.0f, top,
                                               juce::Colour(0xff9a9a9a), 0.0f, top + 14.0f, false));
        g.fillRoundedRectangle(fx, top, fw, 14.0f, 2.0f);

        g.setColour(juce::Colour(0xff222222));
        g.fillRect(fx + 3.0f, top + 6.0f, fw - 6.0f, 2.0f);
        return;
    }

    // Brass cap on a dark groove.
    const float cy = fy + fh / 2.0f;
    g.setColour(juce::Colour(0xff1b1816));
    g.fillRoundedRectangle(fx, cy - 3.0f, fw, 6.0f, 3.0f);
    g.setColour(juce::Colours::white.withAlpha((juce::uint8) 0x26));
    g.drawLine(fx + 2.0f, cy + 4.0f, fx + fw - 2.0f, cy + 4.0f, 1.0f);

    // An 18 px cap centred on sliderPos. The dark grip line at left + 8, 2 px wide, straddles
    // sliderPos.
    const float left = sliderPos - 9.0f;
    const float top = fy + 1.0f;
    const float capH = fh - 2.0f;
    g.setColour(juce::Colours::black.withAlpha((juce::uint8) 0x66));
    g.fillRoundedRectangle(left, top + 2.0f, 18.0f, capH, 3.0f);

    juce::ColourGradient brass(juce::Colour(0xffa99258), left, 0.0f,
                               juce::Colour(0xff8f7a48), left + 18.0f, 0.0f, false);
    // Two light stops at 35 % and 65 % between darker ends make the brass cap read as a rounded
    // bar lit across its middle.
    brass.addColour(0.35, juce::Colour(0xfff6eabd));
    brass.addColour(0.65, juce::Colour(0xffead89a));
    g.setGradientFill(brass);
    g.fillRoundedRectangle(left, top, 18.0f, capH, 3.0f);

    g.setColour(juce::Colour(0xff3a3020));
    g.fillRect(left + 8.0f, top + 3.0f, 2.0f, capH - 6.0f);
}

void PanelLook::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                 float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                 juce::Slider&)
{
    // r leaves 3 px for the dark ring, which is filled at radius r + 3 so the ring touches the
    // shorter side of the bounds.
    const float r = (float) std::min(width, height) / 2.0f - 3.0f;
    const juce::Point<float> c((float) x + (float) width / 2.0f, (float) y + (float) height / 2.0f);

    g.setColour(juce::Colour(0xff1b1917));
    g.fillEllipse(c.x - (r + 3.0f), c.y - (r + 3.0f), 2.0f * (r + 3.0f), 2.0f * (r + 3.0f));

    // Lit from the upper left.
    juce::ColourGradient body(juce::Colours::white, c.x - 0.3f * r, c.y - 0.4f * r,
                              juce::Colour(0xff3a3a3a), c.x + r, c.y + r, true);
    body.addColour(0.3, juce::Colour(0xffd0d0d0));
    body.addColour(0.7, juce::Colour(0xff7c7c7c));
    g.setGradientFill(body);
    g.fillEllipse(c.x - r, c.y - r, 2.0f * r, 2.0f * r);

    // Linear interpolation between the rotary limits. For example, a proportional position of 0.5
    // points halfway between rotaryStartAngle and rotaryEndAngle.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    juce::Path pointer;
    // The pointer is built pointing straight up from the origin, running from 3 px inside the rim
    // over 55 % of the radius. It is then rotated by angle about the origin and moved to the
    // knob's centre.
    pointer.addRoundedRectangle(-1.5f, 3.0f - r, 3.0f, 0.55f * r, 1.5f);
    g.setColour(juce::Colour(0xff1b1917));
    g.fillPath(pointer, juce::AffineTransform::rotation(angle).translated(c.x, c.y));
}
