/*
 * Paints the editor's fixed backdrop: the gradient panel, the header with its title and the
 * captions over the faders and displays, a well behind each tab bank, outlined section boxes with
 * their names on the bottom edge, knob captions with live values, and the dark surround of the
 * keyboard. Captions and wells take their positions from the children's current bounds, so they
 * follow the layout. When chord mode is on and the looper state is not 3, it also draws the split
 * marker and the two hand labels. drawHelpLine then fits the playing help into whatever room those
 * labels leave.
 */
#include "PluginEditor.h"

#include <algorithm>

namespace
{
// Builds the box in ints and converts it, so integer layout sums can be passed straight in.
juce::Rectangle<float> floatBox(int x, int y, int w, int h)
{
    return juce::Rectangle<int>(x, y, w, h).toFloat();
}

// The playing help over the keyboard, set in `f` into the strip left of CHORD HAND (from `leftStart`
// to `leftEnd`) and right of SOLO HAND (from `rightStart` to `rightEnd`). It belongs at the right end;
// when the solo side is too short it moves to the left end, and when neither side holds it whole its
// two halves take one side each, or the half that fits stands alone.
void drawHelpLine(juce::Graphics& g, const juce::Font& f, float y, float leftStart, float leftEnd,
                  float rightStart, float rightEnd, const juce::String& keysText)
{
    const juce::String mouseText = "MOUSE CHORDS: CLICK MAJ  SHIFT MIN  ALT 7  SHIFT+ALT M7  CMD MAJ7";
    const juce::String fullText = mouseText + "     " + keysText;
    const float leftRoom = leftEnd - leftStart;
    const float rightRoom = rightEnd - rightStart;
    // A text must leave a pixel to spare: one measuring 200 fits only in a room of 201 or more.
    auto fits = [&f](const juce::String& text, float room) { return textWidth(f, text) + 1.0f <= room; };
    auto drawRight = [&](const juce::String& text) {
        g.drawText(text, juce::Rectangle<float>(rightStart, y, rightRoom, 12.0f), juce::Justification::centredRight, true);
    };
    auto drawLeft = [&](const juce::String& text) {
        g.drawText(text, juce::Rectangle<float>(leftStart, y, leftRoom, 12.0f), juce::Justification::centredLeft, true);
    };

    // Tried in order: the whole text on the right, then on the left, then a split either way
    // round. Example: right room 300, left 500, mouse text 350, keys text 200. The mouse text
    // fails on the right, so the second split puts the mouse text left and the keys text right.
    if (fits(fullText, rightRoom))
        drawRight(fullText);
    else if (fits(fullText, leftRoom))
        drawLeft(fullText);
    else if (fits(mouseText, rightRoom) && fits(keysText, leftRoom))
    {
        drawRight(mouseText);
        drawLeft(keysText);
    }
    else if (fits(mouseText, leftRoom) && fits(keysText, rightRoom))
    {
        drawLeft(mouseText);
        drawRight(keysText);
    }
    else
    {
        // Last resort: the mouse text is tried first, right side before left, and the first text
        // that fits is drawn alone. If neither half fits either side, nothing is drawn.
        for (const auto& text : { mouseText, keysText })
        {
            if (fits(text, rightRoom))
            {
                drawRight(text);
                return;
            }
            if (fits(text, leftRoom))
            {
                drawLeft(text);
                return;
            }
        }
    }
}
} // namespace

void VexolinEditor::paint(juce::Graphics& g)
{
    // Reads the current plain value of a parameter by id from the processor's state.
    auto raw = [this](const char* id) { return processorRef.parameters.getRawParameterValue(id)->load(); };

    // The gradient runs vertically from y 0 to y 700, whatever the editor's height.
    g.setGradientFill(juce::ColourGradient(kPanelTop, 0.0f, 0.0f, kPanelBottom, 0.0f, 700.0f, false));
    g.fillAll();

    const juce::Rectangle<float> header(12.0f, 10.0f, 1076.0f, 84.0f);
    g.setColour(kHeader);
    g.fillRoundedRectangle(header, 10.0f);
    g.setColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x40)));
    g.drawRoundedRectangle(header, 10.0f, 1.5f);

    g.setColour(juce::Colour(0xffdbcfba));
    drawSlanted(g, "VEXOLIN", floatBox(30, 20, 240, 42), titleFont, juce::Justification::centredLeft);

    g.setColour(juce::Colour(0xffcfc3ae));
    g.setFont(font(9.0f, true));
    g.drawText("PINDREL SOFTWARE  AUTO-ACCOMPANIMENT", floatBox(32, 62, 240, 14), juce::Justification::centredLeft, true);

    g.setColour(kLight);
    g.setFont(font(10.0f, true));
    const std::pair<juce::Component*, const char*> headerCaptions[] = {
        { &drumsFader, "DRUMS" }, { &bassFader, "BASS" }, { &chordsFader, "CHORDS" },
        { &soloFader, "SOLO" },   { &tempoLcd, "TEMPO" }, { &chordLcd, "CHORD" }
    };
    // Each caption is centred 16 px above its control and spills 10 px past it on each side.
    for (const auto& [c, caption] : headerCaptions)
        g.drawText(caption, floatBox(c->getX() - 10, c->getY() - 16, c->getWidth() + 20, 14),
                   juce::Justification::centred, true);

    // Spans the bank from its first button to its last, using whichever has a size when the
    // other's bounds are empty. Empty banks draw nothing, and std::max keeps the well width from
    // going negative.
    auto bankWell = [&g](const juce::OwnedArray<TabButton>& bank, const char* caption) {
        if (bank.isEmpty())
            return;
        const auto first = bank.getFirst()->getBounds();
        const auto last = bank.getLast()->getBounds();
        const auto extent = first.isEmpty() ? last : last.isEmpty() ? first : first.getUnion(last);
        const int x = extent.getX();
        const int w = extent.getWidth();

        g.setColour(kWell);
        // Every well has the same fixed top and height (y 104 to 286), with a faint highlight line
        // just below at 287.
        g.fillRoundedRectangle(floatBox(x - 10, 104, std::max(w + 20, 0), 182), 8.0f);
        g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x2e)));
        g.drawLine(static_cast<float>(x - 10 + 6), 287.0f, static_cast<float>(x - 10 + (w + 20) - 6), 287.0f, 1.0f);
        g.setColour(kLight);
        g.setFont(font(11.0f, true));
        g.drawText(caption, floatBox(x, 104, std::max(w + 10, 0), 22), juce::Justification::centredLeft, true);
    };
    bankWell(rhythmTabs, "RHYTHM");
    bankWell(bassTabs, "BASS");
    bankWell(chordTabs, "CHORDS");
    bankWell(toneTabs, "SOLO TONE");

    if (!harmonyButtons.isEmpty())
    {
        const auto h = harmonyButtons.getFirst()->getBounds();
        g.setColour(kLight);
        g.setFont(font(9.5f, true));
        // The caption ends 4 px before the first harmony button: it starts 52 px to its left and
        // is right-aligned in a 48 px box.
        g.drawText("HARMONY", floatBox(h.getX() - 52, h.getY(), 48, 18), juce::Justification::centredRight, true);
    }

    auto sectionBox = [&g](int x, int y, int w, int h, const char* name) {
        g.setColour(juce::Colour(0xff5f564e));
        g.drawRoundedRectangle(floatBox(x, y, w, h), 9.0f, 2.0f);

        const auto nameFont = font(11.0f, true);
        const float width = textWidth(nameFont, name) + 16.0f;
        // The name straddles the bottom edge, on a patch that hides the outline behind it.
        const juce::Rectangle<float> box(static_cast<float>(x + w / 2) - width / 2.0f, static_cast<float>(y + 79), width, 14.0f);
        g.setColour(juce::Colour(0xff8c8176));
        g.fillRect(box);
        g.setColour(kInk);
        g.setFont(nameFont);
        g.drawText(name, box, juce::Justification::centred, true);
    };
    sectionBox(22, 298, 572, 86, "ARRANGEMENT");
    sectionBox(604, 298, 220, 86, "CHORD MODE");
    sectionBox(834, 298, 168, 86, "OPTIONS");
    sectionBox(22, 392, 600, 86, "CHORD LOOPER");
    sectionBox(632, 392, 338, 86, "SOLO ECHO");
    sectionBox(980, 392, 98, 86, "REVERB");

    // Puts the name 14 px above the knob and the value 1 px below it, each 16 px wider than the
    // knob on both sides.
    auto knobCaption = [&g](const juce::Component& c, const char* name, const juce::String& value) {
        g.setColour(kInk);
        g.setFont(font(9.5f, true));
        g.drawText(name, floatBox(c.getX() - 16, c.getY() - 14, c.getWidth() + 32, 12), juce::Justification::centred, true);
        g.setColour(kInk.withAlpha(static_cast<juce::uint8>(0xbf)));
        g.setFont(font(9.5f, false));
        g.drawText(value, floatBox(c.getX() - 16, c.getY() + c.getHeight() + 1, c.getWidth() + 32, 12),
                   juce::Justification::centred, true);
    };
    static const char* const divisions[] = { "1/16", "1/8T", "1/8", "1/8.", "1/4", "1/4.", "1/2" };
    // With sync on, the division index is clamped to 0..6, so echoDiv 2 reads "1/8". With sync
    // off, the time is rounded to whole milliseconds, so 250.4 reads "250 ms".
    const juce::String timeText = raw("echoSync") > 0.5f
                                      ? juce::String(divisions[juce::jlimit(0, 6, static_cast<int>(raw("echoDiv")))])
                                      : juce::String(juce::roundToInt(raw("echoTime"))) + " ms";
    knobCaption(echoTimeKnob, "TIME", timeText);
    // The largest repeats value, 0.9, is shown as the full 100%.
    knobCaption(echoRepeatsKnob, "REPEATS", juce::String(juce::roundToInt(raw("echoRepeats") / 0.9f * 100.0f)) + "%");
    // Level and reverb run 0 to 1 and are shown as whole percents, so 0.355 reads "36%".
    knobCaption(echoLevelKnob, "LEVEL", juce::String(juce::roundToInt(raw("echoLevel") * 100.0f)) + "%");
    knobCaption(reverbKnob, "AMOUNT", juce::String(juce::roundToInt(raw("reverb") * 100.0f)) + "%");

    const auto v = volumeFader.getBounds();
    g.setColour(kInk);
    g.setFont(font(10.0f, true));
    g.drawText("VOLUME", floatBox(v.getX(), v.getY() - 16, v.getWidth(), 14), juce::Justification::centred, true);

    const auto k = keyboard.getBounds();
    g.setColour(juce::Colour(0xff141210));
    // The surround reaches 6 px past the keyboard on three sides and 16 px above it, leaving room
    // for the marker and the labels.
    g.fillRoundedRectangle(juce::Rectangle<int>::leftTopRightBottom(k.getX() - 6, k.getY() - 16, k.getRight() + 6, k.getBottom() + 6).toFloat(), 8.0f);

    // Looper state 3 is the same case in which the refresh shows the keyboard in mode 0, so the
    // marker is hidden whenever the keyboard itself ignores the split.
    if (raw("chordMode") > 0.5f && processorRef.uiLooperState.load() != 3)
    {
        const int s = static_cast<int>(raw("split"));
        // getKeyStartPosition is measured from the keyboard's left edge, so the keyboard's x is
        // added to place the marker in editor space.
        const float m = static_cast<float>(k.getX()) + keyboard.getKeyStartPosition(s);
        const float top = static_cast<float>(k.getY());

        juce::Path marker;
        // A 14 px wide triangle pointing down, with its tip 3 px above the keyboard.
        marker.addTriangle(m - 7.0f, top - 13.0f, m + 7.0f, top - 13.0f, m, top - 3.0f);
        g.setColour(juce::Colour(0xffff5a3a));
        g.fillPath(marker);

        const int n = static_cast<int>(m);
        const auto labelFont = font(9.5f, true);
        g.setColour(juce::Colour(0xffbdb3a4));
        g.setFont(labelFont);
        // The labels sit 12 px either side of the marker: CHORD HAND right-aligned to end there,
        // SOLO HAND left-aligned to start there.
        g.drawText("CHORD HAND", floatBox(n - 120, k.getY() - 15, 108, 12), juce::Justification::centredRight, true);
        g.drawText("SOLO HAND", floatBox(n + 12, k.getY() - 15, 108, 12), juce::Justification::centredLeft, true);

        // Clear space between a hand label and the help line, so neither runs into the other.
        const float gap = 16.0f;
        // The left strip runs from just inside the keyboard to where the right-aligned CHORD HAND
        // text begins, less the gap. The right strip runs from the end of SOLO HAND, plus the gap,
        // to just inside the keyboard's right edge. The keys text depends on the split key.
        drawHelpLine(g, labelFont, top - 15.0f, static_cast<float>(k.getX() + 4),
                     static_cast<float>(n - 12) - textWidth(labelFont, "CHORD HAND") - gap,
                     static_cast<float>(n + 12) + textWidth(labelFont, "SOLO HAND") + gap,
                     static_cast<float>(k.getRight() - 4), SplitKeyboard::computerKeysText(s));
    }
}
