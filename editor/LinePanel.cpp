/*
 * A step-grid editor for one variation of a bass or chord line. A line is a string of
 * one-character symbols, stepsPerBar to a bar, with '.' for a rest. currentLine gives the stored
 * text when that variation is flagged edited in the processor's map, and otherwise the factory
 * line for 12 or 16 steps, padded to whole bars. Clicks set or clear one symbol per step and write
 * the whole line back through setPartLine. update rebuilds a key from the settings and the panel's
 * state and relights buttons only when the key changes, while every call repaints the grid and the
 * playhead.
 */
#include "CustomPanels.h"
#include "PanelStyle.h"

#include <algorithm>
#include <cmath>

namespace
{
// Grid rows: the symbols of the line notation that the panel offers, top to bottom.
const std::vector<char> kBassSymbols { 'R', '3', '5', '6', '7', '9', 'o', 'l', 'a', 'u', 'd', '-' };
// Captions run parallel to kBassSymbols, one per grid row in the same order.
const juce::StringArray kBassCaptions { "ROOT", "3RD",    "5TH",     "6TH",      "7TH",       "9TH",
                                        "OCTAVE", "LOW 5TH", "APPROACH", "STEP UP", "STEP DOWN", "TIE" };

const std::vector<char> kChordSymbols { 'x', 'X', 's', 'h', '1', '2', '3', '4', '-' };
const juce::StringArray kChordCaptions { "CHORD",  "ACCENT", "STRUM",  "TOP TWO", "NOTE 1",
                                         "NOTE 2", "NOTE 3", "NOTE 4", "TIE" };

const char* const kVoicingLabels[4] = { "FULL", "TOP 3", "SHELL", "POWER" };

// The grid covers x 92..1040 and y 32..176 of the panel.
constexpr float kGridX = 92.0f;
constexpr float kGridY = 32.0f;
constexpr float kGridW = 948.0f;
constexpr float kGridH = 144.0f;

// A modulo that never goes negative: wrap(-1, 16) is 15.
int wrap(int value, int n) { return ((value % n) + n) % n; }

void setLit(SmallButton& button, bool lit)
{
    if (button.lit != lit)
    {
        button.lit = lit;
        button.repaint();
    }
}
} // namespace

// Part 0 is bass and any other value is chords. Only chords get voicing buttons, so for bass
// voicingButtons stays empty and the loops over it do nothing.
LinePanel::LinePanel(VexolinProcessor& p, int linePart)
    : CustomPanel(p, linePart != 0 ? "CHORDS  CUSTOM" : "BASS  CUSTOM"), part(linePart)
{
    if (part != 0)
    {
        symbols = kChordSymbols;
        captions = kChordCaptions;
        for (int i = 0; i < 4; ++i)
        {
            auto* b = voicingButtons.add(new SmallButton(kVoicingLabels[i]));
            addAndMakeVisible(b);
            b->onClick = [this, i] { chooseVoicing(i); };
        }
    }
    else
    {
        symbols = kBassSymbols;
        captions = kBassCaptions;
    }

    for (int i = 0; i < 4; ++i)
    {
        auto* b = variationButtons.add(new SmallButton("VAR " + juce::String(i + 1)));
        addAndMakeVisible(b);
        b->onClick = [this, i] { chooseVariation(i); };
    }

    makeBarButtons(barButtons, bar, stateKey);

    addAndMakeVisible(twoBarsButton);
    addAndMakeVisible(clearButton);
    addAndMakeVisible(resetButton);
    addAndMakeVisible(toneButton);
    twoBarsButton.onClick = [this] { toggleTwoBars(); };
    // Clear writes rests of the current length, so the bar count is kept.
    clearButton.onClick = [this]
    { processor.setPartLine(part, variation, std::string(currentLine().size(), '.')); };
    resetButton.onClick = [this] { reset(); };
    toneButton.onClick = [this]
    {
        if (toneCallback)
            toneCallback();
    };
}

LinePanel::~LinePanel() = default;

// Returns a mutable map from a const method, since the map lives in the processor rather than the
// panel.
std::map<int, VX::PartEdit>& LinePanel::lineMap() const
{
    return part == 0 ? processor.edits.bassLines : processor.edits.chordLines;
}

std::string LinePanel::currentLine() const
{
    // stepsPerBar is floored at 1, so the bar arithmetic below never divides by zero.
    const int n = std::max(1, processor.stepsPerBar());
    const auto v = static_cast<size_t>(juce::jlimit(0, 3, variation));

    std::string line;
    const auto& lines = lineMap();
    const auto it = lines.find(processor.lineKey(part));
    if (it != lines.end() && it->second.edited[v])
    {
        line = it->second.lines[v];
    }
    else
    {
        const auto& pattern = processor.factoryPattern(part);
        const auto& factory = processor.stepsPerBar() == 12 ? pattern.lines12 : pattern.lines16;
        // A factory variation with an empty line falls back to variation 0's line.
        line = factory[v].empty() ? factory[0] : factory[v];
    }

    // Whole bars only: a partial last bar is completed with rests.
    const auto step = static_cast<size_t>(n);
    // Example: 16 steps and a 20-character line give 2 bars, padded to 32 with 12 rests. An empty
    // line becomes one bar of 16 rests.
    const size_t bars = std::max<size_t>(1, (line.size() + step - 1) / step);
    line.resize(bars * step, '.');
    return line;
}

void LinePanel::chooseVoicing(int i)
{
    // operator[] creates the map entry when this key has none yet. Clearing stateKey makes the
    // next update relight the buttons.
    lineMap()[processor.lineKey(part)].voicing = juce::jlimit(0, 3, i);
    processor.publishEdits();
    stateKey = {};
}

void LinePanel::chooseVariation(int i)
{
    variation = i;
    // The bar goes back to 0, since the new variation may have fewer bars.
    bar = 0;
    // Choosing a line to edit also plays it.
    if (processor.uiRunning.load())
        processor.pushAction(VX::Variation, i);
    stateKey = {};
}

void LinePanel::toggleTwoBars()
{
    std::string line = currentLine();
    const auto n = static_cast<size_t>(std::max(1, processor.stepsPerBar()));
    // Any line longer than a bar is cut back to its first bar; a single bar is doubled. With 16
    // steps, 16 characters become 32, and 32 or 48 become 16.
    if (line.size() > n)
    {
        line.resize(n);
        bar = 0;
    }
    else
    {
        line += line;
    }
    processor.setPartLine(part, variation, line);
    stateKey = {};
}

void LinePanel::reset()
{
    auto& lines = lineMap();
    const auto it = lines.find(processor.lineKey(part));
    if (it != lines.end())
    {
        // The edited text stays stored; the line simply plays the factory one again.
        it->second.edited[static_cast<size_t>(juce::jlimit(0, 3, variation))] = false;
        processor.publishEdits();
    }
    stateKey = {};
}

void LinePanel::mouseDown(const juce::MouseEvent& e)
{
    const int x = e.x;
    const int y = e.y;
    // The same bounds as the grid constants, inclusive: x 92..1039 and y 32..175.
    if (x < 92 || x > 1039 || y < 32 || y > 175)
        return;

    const int n = std::max(1, processor.stepsPerBar());
    const int rows = static_cast<int>(symbols.size());
    if (rows < 1)
        return;
    const float w = kGridW / static_cast<float>(n);
    const float h = kGridH / static_cast<float>(rows);
    // Example: 16 steps gives cells 59.25 wide, so x 300 maps to (300 - 92) / 59.25 = 3.5, column
    // 3. With 12 bass rows of 12 px, y 100 maps to row 5, '9'.
    const int column = juce::jlimit(0, n - 1, static_cast<int>((static_cast<float>(x) - kGridX) / w));
    const int row = juce::jlimit(0, rows - 1, static_cast<int>((static_cast<float>(y) - kGridY) / h));

    std::string line = currentLine();
    const int bars = static_cast<int>(line.size()) / n;
    // The bar is checked again because the line may have shrunk since the last update.
    if (bar >= bars)
        bar = 0;

    // One symbol per step: a click in another row replaces what the step held.
    const char symbol = symbols[static_cast<size_t>(row)];
    auto& c = line[static_cast<size_t>(bar * n + column)];
    // Clicking the symbol a step already holds turns it back into a rest.
    c = c == symbol ? '.' : symbol;

    processor.setPartLine(part, variation, line);
    repaint();
}

void LinePanel::update()
{
    const int n = std::max(1, processor.stepsPerBar());
    const std::string line = currentLine();
    const int bars = static_cast<int>(line.size()) / n;
    const VX::EngineSettings s = processor.readSettings();
    const bool edited = processor.lineEdited(part, variation);
    const int voicing = part != 0 ? processor.voicing() : 0;

    // Covers everything that changes the button lights: rhythm, both patterns, variation, bar, bar
    // count, edited flag and voicing.
    const juce::String key = juce::StringArray { juce::String(s.rhythm), juce::String(s.bassPattern),
                                                 juce::String(s.chordPattern), juce::String(variation),
                                                 juce::String(bar), juce::String(bars), edited ? "1" : "0",
                                                 juce::String(voicing) }
                                 .joinIntoString("/");

    if (key != stateKey)
    {
        stateKey = key;
        if (bar >= bars)
            bar = 0;
        for (int i = 0; i < variationButtons.size(); ++i)
            setLit(*variationButtons[i], i == variation);
        for (int i = 0; i < voicingButtons.size(); ++i)
            setLit(*voicingButtons[i], i == voicing);
        setLit(twoBarsButton, bars > 1);
        for (int i = 0; i < barButtons.size(); ++i)
        {
            // The bar buttons show only when the line has more than one bar.
            barButtons[i]->setVisible(bars > 1);
            setLit(*barButtons[i], bar == i);
        }
        setLit(resetButton, edited);
    }

    // The playing column moves every step, whatever the key says.
    repaint();
}

void LinePanel::resized()
{
    for (int i = 0; i < variationButtons.size(); ++i)
        variationButtons[i]->setBounds(160 + 54 * i, 6, 50, 20);
    for (int i = 0; i < voicingButtons.size(); ++i)
        voicingButtons[i]->setBounds(390 + 54 * i, 6, 50, 20);
    twoBarsButton.setBounds(620, 6, 60, 20);
    barButtons[0]->setBounds(686, 6, 50, 20);
    barButtons[1]->setBounds(740, 6, 50, 20);
    clearButton.setBounds(800, 6, 56, 20);
    resetButton.setBounds(862, 6, 56, 20);
    toneButton.setBounds(924, 6, 52, 20);
    closeButton.setBounds(982, 6, 58, 20);
}

void LinePanel::paint(juce::Graphics& g)
{
    CustomPanel::paint(g);

    const int n = std::max(1, processor.stepsPerBar());
    const std::string line = currentLine();
    const int bars = static_cast<int>(line.size()) / n;
    const int rows = static_cast<int>(symbols.size());
    if (rows < 1)
        return;
    const float w = kGridW / static_cast<float>(n);
    const float h = kGridH / static_cast<float>(rows);
    const juce::Colour note(part == 0 ? 0xffc96a76 : 0xff7480d6);
    // Draws bar 0 when the chosen bar no longer exists in the line.
    const int barDrawn = bar < bars ? bar : 0;

    g.setFont(font(9.0f, true));
    for (int r = 0; r < rows; ++r)
    {
        const float y = kGridY + static_cast<float>(r) * h;
        g.setColour(juce::Colour(r % 2 == 0 ? 0xff27231f : 0xff221f1c));
        g.fillRect(kGridX, y, kGridW, h);
        g.setColour(kText.withAlpha(static_cast<juce::uint8>(0xd9)));
        g.drawText(captions[r], 12, static_cast<int>(y), 76, static_cast<int>(h), juce::Justification::centredLeft,
                   true);
    }

    for (int c = 0; c <= n; ++c)
    {
        g.setColour(juce::Colour(c % 4 == 0 ? 0xff5a524b : 0xff35302c)); // beats stand out
        g.fillRect(static_cast<int>(kGridX + static_cast<float>(c) * w), 32, 1, 144);
    }

    // The playhead shows only while running, on this variation, and when the playing bar (wrapped
    // by the bar count) is the one drawn.
    if (processor.uiRunning.load() && processor.uiVariation.load() == variation
        && wrap(processor.uiBar.load(), std::max(1, bars)) == barDrawn)
    {
        // Highlights the column one step behind uiStep, wrapped, so uiStep 0 with 16 steps lights
        // column 15.
        const int k = wrap(processor.uiStep.load() + n - 1, n);
        g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x1f)));
        g.fillRect(kGridX + static_cast<float>(k) * w, kGridY, w, kGridH);
    }

    // Symbols that are not in this grid's rows return -1 and are skipped below.
    const auto rowOf = [this](char c)
    {
        const auto it = std::find(symbols.begin(), symbols.end(), c);
        return it == symbols.end() ? -1 : static_cast<int>(it - symbols.begin());
    };
    const float innerH = std::max(h - 4.0f, 0.0f);
    for (int j = 0; j < n; ++j)
    {
        const char c = line[static_cast<size_t>(barDrawn * n + j)];
        if (c == '.')
            continue;
        const int r = rowOf(c);
        if (r < 0)
            continue;
        const float x = kGridX + static_cast<float>(j) * w;
        const float y = kGridY + static_cast<float>(r) * h;
        if (c == '-')
        {
            // Ties overlap their neighbours by a pixel on each side so a run reads as one bar.
            g.setColour(note.withAlpha(static_cast<juce::uint8>(0x99)));
            // A tie is a band 40% of the row high, centred in the row's inner height.
            g.fillRoundedRectangle(x - 1.0f, y + 2.0f + (innerH - 0.4f * h) / 2.0f, w + 2.0f, 0.4f * h, 3.0f);
        }
        else
        {
            g.setColour(note);
            // Notes are inset 3 px on each side and 2 px from the top, and their width is floored
            // at 0 for very narrow cells.
            g.fillRoundedRectangle(x + 3.0f, y + 2.0f, std::max(w - 6.0f, 0.0f), innerH, 3.0f);
        }
    }
}
