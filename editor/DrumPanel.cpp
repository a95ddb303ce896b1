/*
 * Edits the current rhythm's custom drum patterns. A row of drum names picks the instrument, and a
 * row of step cells cycles that drum's steps in the chosen section and bar. Tune mode hides the
 * step cells and shows one semitone knob per drum. Every edit takes a copy of a section or the
 * rhythm's edit record from the processor, changes it, and hands it back through setDrumSection or
 * publishEdits. update() builds a "/"-joined key and refreshes lamps and knob values only when
 * that key changes, so handlers that change what the key covers clear stateKey to force a refresh.
 */
#include "CustomPanels.h"
#include "PanelStyle.h"

#include <content/Rhythms.h>
#include <sound/Kits.h>

#include <algorithm>

namespace
{
const char* const kSectionLabels[VX::kRhythmSections] = { "VAR 1", "VAR 2", "VAR 3", "VAR 4", "FILL A", "FILL B" };

// Columns are 64 px apart starting at x = 12, and the name box and step cell of a column share
// this x. For example, column 3 starts at 12 + 192 = 204.
int drumX(int d) { return 12 + 64 * d; }

// paint() draws these rectangles and mouseDown() hit-tests the same ones, so a click always lands
// on what is drawn.
juce::Rectangle<int> nameBox(int d) { return { drumX(d), 34, 60, 22 }; }

juce::Rectangle<int> stepCell(int s) { return { drumX(s), 70, 58, 50 }; }

// Wrap-safe modulo: status values are read without a lock and may be anything for a moment.
int wrap(int value, int n) { return ((value % n) + n) % n; }

// Assigns and repaints only on a real change, so update() can pass every button through here
// without repainting the unchanged ones.
void setLit(SmallButton& button, bool lit)
{
    if (button.lit != lit)
    {
        button.lit = lit;
        button.repaint();
    }
}

// One click moves a step through the three strengths and back to rest; a chance step or any
// other mark is cleared rather than cycled, so every step can always be emptied.
char nextStep(char c)
{
    // Traced: '.' becomes 'g', then 'x', then 'X', then back to '.'. A '?' step goes straight to
    // '.'.
    switch (c)
    {
        case '.': return 'g';
        case 'g': return 'x';
        case 'x': return 'X';
        default:  return '.';
    }
}
} // namespace

DrumPanel::DrumPanel(VexolinProcessor& p, const juce::String& panelTitle)
    : CustomPanel(p, panelTitle)
{
    // One button per section. Its index is the section number stored in `section` and passed to
    // the processor's drum-section calls.
    for (int i = 0; i < VX::kRhythmSections; ++i)
    {
        auto* b = sectionButtons.add(new SmallButton(kSectionLabels[i]));
        addAndMakeVisible(b);
        b->onClick = [this, i] { selectSection(i); };
    }

    // One button per factory kit, whose index is the kit number that chooseKit stores and update()
    // compares against processor.kit().
    const auto& kits = VX::factoryKits();
    for (int i = 0; i < static_cast<int>(kits.size()); ++i)
    {
        auto* b = kitButtons.add(new SmallButton(juce::String(kits[static_cast<size_t>(i)].name).toUpperCase()));
        addAndMakeVisible(b);
        b->onClick = [this, i] { chooseKit(i); };
    }

    // These buttons set `bar` and clear stateKey, so the next update() redraws the other bar.
    makeBarButtons(barButtons, bar, stateKey);

    addAndMakeVisible(twoBarsButton);
    addAndMakeVisible(clearButton);
    addAndMakeVisible(resetButton);
    addAndMakeVisible(tuneButton);
    twoBarsButton.onClick = [this] { toggleTwoBars(); };
    clearButton.onClick = [this] { clearDrum(); };
    resetButton.onClick = [this] { reset(); };
    tuneButton.onClick = [this] { toggleTuneMode(); };

    // The knobs are added hidden and shown only by toggleTuneMode. Each covers ±12 semitones in
    // whole steps, and a double-click returns it to 0.
    for (int i = 0; i < VX::kDrumCount; ++i)
    {
        auto* knob = tuneKnobs.add(new juce::Slider());
        knob->setSliderStyle(juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        knob->setRange(-12.0, 12.0, 1.0);
        knob->setDoubleClickReturnValue(true, 0.0);
        knob->onValueChange = [this, i] { tuneChanged(i); };
        addChildComponent(knob);
    }

    swingSlider.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    swingSlider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // The same 0.5 to 0.75 limits are applied again in swingChanged before the value is stored.
    swingSlider.setRange(0.5, 0.75, 0.01);
    swingSlider.onValueChange = [this] { swingChanged(); };
    addAndMakeVisible(swingSlider);
}

DrumPanel::~DrumPanel() = default;

int DrumPanel::currentRhythm() const
{
    const int count = static_cast<int>(VX::factoryRhythms().size());
    // Clamps the processor's rhythm setting into the factory list, so every lookup by this index
    // stays in range. For example, a setting of 99 with 40 rhythms gives 39.
    return juce::jlimit(0, count - 1, processor.readSettings().rhythm);
}

VX::RhythmEdit& DrumPanel::rhythmEdit()
{
    // Used by the writers. Readers that must not touch a missing record use findRhythmEdit, which
    // returns null instead.
    return processor.edits.rhythms[currentRhythm()];
}

VX::RhythmEdit* DrumPanel::findRhythmEdit()
{
    auto it = processor.edits.rhythms.find(currentRhythm());
    return it == processor.edits.rhythms.end() ? nullptr : &it->second;
}

void DrumPanel::selectSection(int i)
{
    // The new section may have only one bar, so the view returns to bar 1.
    section = i;
    bar = 0;
    // Picking a section to edit also plays it.
    if (processor.uiRunning.load())
    {
        // Sections 0 to 3 push that variation. Either fill section pushes the same Fill action
        // with 0.
        if (i < 4)
            processor.pushAction(VX::Variation, i);
        else
            processor.pushAction(VX::Fill, 0);
    }
    // Clearing the key makes the next update() relight the section buttons and reload the swing
    // and tune values.
    stateKey = {};
}

void DrumPanel::chooseKit(int i)
{
    const int count = static_cast<int>(VX::factoryKits().size());
    // The kit index is clamped to the factory kits before being stored in the rhythm's edit
    // record.
    rhythmEdit().kit = juce::jlimit(0, count - 1, i);
    processor.publishEdits();
    stateKey = {};
}

void DrumPanel::toggleTwoBars()
{
    // Works on a copy. Going to two bars repeats bar 1, so bar 2 starts as a copy of it. Going
    // back keeps only bar 1 and drops bar 2's steps. Empty lines stay empty in both directions.
    VX::DrumSection sec = processor.drumSection(section);
    const auto n = static_cast<size_t>(processor.stepsPerBar());
    if (sec.bars < 2)
    {
        for (auto& line : sec.lines)
            if (!line.empty())
            {
                // With 16 steps per bar, a 16-character line becomes 32. A line already longer
                // than one bar is first cut to its first bar.
                const std::string first = line.substr(0, n);
                line = first + first;
            }
        sec.bars = 2;
    }
    else
    {
        for (auto& line : sec.lines)
            if (!line.empty())
                line = line.substr(0, n);
        sec.bars = 1;
        bar = 0;
    }
    processor.setDrumSection(section, sec);
    stateKey = {};
}

void DrumPanel::clearDrum()
{
    VX::DrumSection sec = processor.drumSection(section);
    // The drum's line becomes empty rather than all dots; paint() and mouseDown() both treat
    // missing steps as rests.
    sec.lines[static_cast<size_t>(juce::jlimit(0, VX::kDrumCount - 1, selectedDrum))].clear();
    processor.setDrumSection(section, sec);
}

void DrumPanel::reset()
{
    // In tune mode, reset zeroes every drum's tuning of this rhythm. The knobs are zeroed silently
    // even when the rhythm has no edit record, so no tuneChanged calls fire.
    if (tuneMode)
    {
        if (auto* edit = findRhythmEdit())
        {
            edit->tune.fill(0.0f);
            processor.publishEdits();
        }
        for (auto* knob : tuneKnobs)
            knob->setValue(0.0, juce::dontSendNotification);
    }
    else if (auto* edit = findRhythmEdit())
    {
        // The edited steps stay stored; only the flag that puts them in place of the factory goes.
        edit->edited[static_cast<size_t>(juce::jlimit(0, VX::kRhythmSections - 1, section))] = false;
        processor.publishEdits();
    }
    stateKey = {};
}

void DrumPanel::toggleTuneMode()
{
    tuneMode = !tuneMode;
    // Knob values are synced from the processor before the knobs are shown. Section, 2 BARS and
    // CLEAR are hidden because they act on steps.
    for (int i = 0; i < tuneKnobs.size(); ++i)
    {
        tuneKnobs[i]->setValue(processor.drumTune(i), juce::dontSendNotification);
        tuneKnobs[i]->setVisible(tuneMode);
    }
    for (auto* b : sectionButtons)
        b->setVisible(!tuneMode);
    twoBarsButton.setVisible(!tuneMode);
    clearButton.setVisible(!tuneMode);
    stateKey = {};
    // Runs update() at once, since clearing the key alone would wait for the next timer tick.
    update();
}

void DrumPanel::tuneChanged(int i)
{
    // The knob range already limits the value; the clamp keeps the stored tuning within ±12
    // whatever the slider reports.
    const float semitones = juce::jlimit(-12.0f, 12.0f, static_cast<float>(tuneKnobs[i]->getValue()));
    rhythmEdit().tune[static_cast<size_t>(juce::jlimit(0, VX::kDrumCount - 1, i))] = semitones;
    processor.publishEdits();
    // Every change sounds the drum, so the player tunes by ear.
    processor.pushAction(VX::DrumPad, i);
    // Turning a knob also selects that drum, so the name row highlights the drum being tuned.
    selectedDrum = i;
    repaint();
}

void DrumPanel::swingChanged()
{
    // The stored swing replaces the factory swing that update() would otherwise show.
    rhythmEdit().swing = juce::jlimit(0.5f, 0.75f, static_cast<float>(swingSlider.getValue()));
    processor.publishEdits();
    repaint();
}

void DrumPanel::mouseDown(const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    // Name boxes are checked first and also work in tune mode, where a click just sounds the drum.
    for (int d = 0; d < VX::kDrumCount; ++d)
        if (nameBox(d).contains(pos))
        {
            selectedDrum = d;
            if (tuneMode)
                processor.pushAction(VX::DrumPad, d);
            repaint();
            return;
        }

    const int n = processor.stepsPerBar();
    // With no steps per bar there are no cells to hit, so the click is ignored.
    if (tuneMode || n < 1)
        return;

    int step = -1;
    // Only the first n cells are live. With 16 steps the last cell ends at x = 12 + 960 + 58 =
    // 1030.
    for (int s = 0; s < n && step < 0; ++s)
        if (stepCell(s).contains(pos))
            step = s;
    if (step < 0)
        return;

    VX::DrumSection sec = processor.drumSection(section);
    // At least one bar, so the line length computed below is never zero.
    sec.bars = std::max(sec.bars, 1);
    auto& line = sec.lines[static_cast<size_t>(juce::jlimit(0, VX::kDrumCount - 1, selectedDrum))];
    // The line is padded with rests or cut to exactly bars × n before the click lands. For
    // example, an empty line in a two-bar section with 16 steps becomes 32 dots.
    const auto length = static_cast<size_t>(sec.bars * n);
    if (line.size() != length)
        line.resize(length, '.');
    // A stale bar index past the section's bars falls back to bar 1, so the write below stays
    // inside the line.
    if (bar >= sec.bars)
        bar = 0;

    // The step sits at bar × n + step. For example, bar 2, step 4 with 16 steps is index 16 + 3 =
    // 19.
    auto& c = line[static_cast<size_t>(bar * n + step)];
    c = nextStep(c);

    processor.setDrumSection(section, sec);
    repaint();
}

void DrumPanel::update()
{
    // A one-bar section forces bar 1 before the key is built, so a stale bar 2 never enters the
    // key.
    const VX::DrumSection sec = processor.drumSection(section);
    if (sec.bars < 2)
        bar = 0;

    const bool edited = processor.drumEdited(section);
    const bool tuned = processor.tuneEdited();
    const int kit = processor.kit();
    // Covers rhythm, section, bar count, kit, shown bar and the edited, tune-mode and tuned flags.
    // Step contents are not part of it, which is why step edits need no key reset.
    const juce::String key = juce::StringArray { juce::String(currentRhythm()), juce::String(section),
                                                 juce::String(sec.bars), juce::String(kit), juce::String(bar),
                                                 edited ? "1" : "0", tuneMode ? "1" : "0", tuned ? "1" : "0" }
                                 .joinIntoString("/");

    if (key != stateKey)
    {
        stateKey = key;
        for (int i = 0; i < sectionButtons.size(); ++i)
            setLit(*sectionButtons[i], i == section);
        for (int i = 0; i < kitButtons.size(); ++i)
            setLit(*kitButtons[i], i == kit);

        const bool twoBars = sec.bars >= 2;
        setLit(twoBarsButton, twoBars);
        for (int i = 0; i < barButtons.size(); ++i)
        {
            // Bar buttons appear only for a two-bar section outside tune mode.
            barButtons[i]->setVisible(twoBars && !tuneMode);
            setLit(*barButtons[i], bar == i);
        }
        // The RESET lamp shows whether the current mode has anything to reset: tunings in tune
        // mode, steps otherwise.
        setLit(resetButton, tuneMode ? tuned : edited);
        setLit(tuneButton, tuneMode);

        for (int i = 0; i < tuneKnobs.size(); ++i)
            tuneKnobs[i]->setValue(processor.drumTune(i), juce::dontSendNotification);

        // The knob follows the rhythm's own swing until the player moves it.
        const auto it = processor.edits.rhythms.find(currentRhythm());
        // A negative stored swing counts as unset. For example, a swing of -1 shows the factory
        // rhythm's swing instead.
        const float swing = it != processor.edits.rhythms.end() && it->second.swing >= 0.0f
                                ? it->second.swing
                                : VX::factoryRhythms()[static_cast<size_t>(currentRhythm())].swing;
        swingSlider.setValue(swing, juce::dontSendNotification);
    }

    // The playing position moves every step, whatever the key says.
    repaint();
}

void DrumPanel::resized()
{
    for (int i = 0; i < sectionButtons.size(); ++i)
        sectionButtons[i]->setBounds(160 + 58 * i, 6, 54, 20);
    twoBarsButton.setBounds(530, 6, 60, 20);
    // Indexes two bar buttons, the count that makeBarButtons creates.
    barButtons[0]->setBounds(596, 6, 50, 20);
    barButtons[1]->setBounds(650, 6, 50, 20);
    tuneButton.setBounds(776, 6, 64, 20);
    clearButton.setBounds(850, 6, 56, 20);
    for (int i = 0; i < tuneKnobs.size(); ++i)
        tuneKnobs[i]->setBounds(23 + 64 * i, 62, 36, 36);
    resetButton.setBounds(912, 6, 56, 20);
    closeButton.setBounds(982, 6, 58, 20);
    for (int i = 0; i < kitButtons.size(); ++i)
        kitButtons[i]->setBounds(48 + 86 * i, 146, 80, 22);
    swingSlider.setBounds(590, 130, 44, 44);
}

void DrumPanel::paint(juce::Graphics& g)
{
    // Indexed by drum number, in the same order as the processor's drum lines and tunings.
    static const char* const inst[VX::kDrumCount] = { "KICK",   "SNARE",   "RIM",    "CLAP",
                                                      "C.HAT",  "P.HAT",   "O.HAT",  "LO TOM",
                                                      "MID TOM", "HI TOM", "CRASH",  "RIDE",
                                                      "COWBELL", "CLAVE",  "SHAKER", "CONGA" };

    CustomPanel::paint(g);

    const VX::DrumSection sec = processor.drumSection(section);
    const int n = processor.stepsPerBar();
    const int drum = juce::jlimit(0, VX::kDrumCount - 1, selectedDrum);

    // Name row; a dot marks the drums that play anything in this section.
    for (int d = 0; d < VX::kDrumCount; ++d)
    {
        const bool selected = d == drum;
        const int x = drumX(d);
        g.setColour(selected ? kAmber : juce::Colour(0xff3a3531));
        g.fillRoundedRectangle(nameBox(d).toFloat(), 3.0f);
        g.setColour(selected ? juce::Colour(0xff221a0c) : juce::Colour(0xffd8cebf));
        g.setFont(font(9.0f, true));
        g.drawFittedText(inst[d], x, 36, 60, 20, juce::Justification::centred, 1, 0.7f);

        const auto& line = sec.lines[static_cast<size_t>(d)];
        // Any character other than '.' counts, including '?' and unknown marks.
        if (std::any_of(line.begin(), line.end(), [](char c) { return c != '.'; }))
        {
            g.setColour(selected ? juce::Colour(0xff8a3d1a) : kRed);
            g.fillEllipse(static_cast<float>(x + 51), 37.0f, 5.0f, 5.0f);
        }
    }

    // Only the section that is sounding shows the step just played; never in intro, break or ending.
    const int uiSection = processor.uiSection.load();
    // A fill section lights for whichever fill is playing, since the check does not tell FILL A
    // from FILL B. A variation lights only when it equals uiVariation.
    const bool sounding = processor.uiRunning.load()
                          && ((uiSection == 2 && section >= 4)
                              || (uiSection == 1 && section <= 3 && section == processor.uiVariation.load()));
    int playedStep = -1;
    if (sounding && n >= 1)
    {
        // With two bars the playing bar wraps into range. For example, uiBar 5 gives bar 2 (index
        // 1).
        const int playedBar = sec.bars >= 2 ? wrap(processor.uiBar.load(), sec.bars) : 0;
        // The outline goes one step behind uiStep, wrapped into the bar. For example, uiStep 0
        // with 16 steps marks step 15.
        if (playedBar == bar)
            playedStep = wrap(processor.uiStep.load() + n - 1, n);
    }

    if (tuneMode)
    {
        g.setFont(font(10.0f, true));
        for (int d = 0; d < VX::kDrumCount; ++d)
        {
            // Tunings are rounded for display, and a plus sign is added only when positive. For
            // example, 3 shows "+3", -2 shows "-2", and 0 shows "0" in the quiet colour.
            const int t = juce::roundToInt(processor.drumTune(d));
            g.setColour(t != 0 ? kAmber : kQuiet);
            g.drawText(t > 0 ? "+" + juce::String(t) : juce::String(t), drumX(d), 100, 58, 14,
                       juce::Justification::centred, true);
        }
    }
    else if (n >= 1)
    {
        // Four steps share one colour, and the colours repeat every four beats. For example, step
        // 9 gives 9 / 4 = 2, so it uses the third colour.
        static const juce::uint32 beatColours[4] = { 0xfff0ebdd, 0xffbd6773, 0xff5d69bf, 0xffbd6773 };
        const auto& line = sec.lines[static_cast<size_t>(drum)];
        for (int s = 0; s < n; ++s)
        {
            const auto index = static_cast<size_t>(bar * n + s);
            // Steps past the end of a short or empty line are drawn as rests.
            const char c = index < line.size() ? line[index] : '.';
            const bool set = c != '.';
            const float x = static_cast<float>(drumX(s));
            const float y = set ? 72.0f : 70.0f; // a set step looks pressed

            g.setColour(juce::Colours::black);
            // The shadow stays at a fixed y, so a set step, drawn 2 px lower, covers more of it
            // and looks pressed.
            g.fillRoundedRectangle(x - 1.0f, 72.0f, 60.0f, 52.0f, 4.0f);

            juce::Colour body(beatColours[(s / 4) % 4]);
            if (set)
                body = body.darker(0.3f);
            g.setGradientFill(juce::ColourGradient(body, 0.0f, y, body.darker(0.25f), 0.0f, y + 50.0f, false));
            g.fillRoundedRectangle(x, y, 58.0f, 50.0f, 4.0f);

            juce::Colour lamp(0xff4a1d18);
            // 'X' is amber, 'x' and '?' are red, 'g' is darker red, and anything else keeps the
            // dim lamp. Only 'x' and 'X' get the halo.
            if (c == 'X')
                lamp = kAmber;
            else if (c == 'x' || c == '?')
                lamp = kRed;
            else if (c == 'g')
                lamp = juce::Colour(0xffb2382d);
            if (c == 'X' || c == 'x')
            {
                g.setColour(lamp.withAlpha(static_cast<juce::uint8>(0x73)));
                g.fillEllipse(x + 22.0f, y + 3.0f, 14.0f, 14.0f);
            }
            g.setColour(lamp);
            g.fillEllipse(x + 25.0f, y + 6.0f, 8.0f, 8.0f);

            const char* mark = c == 'g' ? "GHOST" : c == 'X' ? "ACC" : nullptr;
            if (mark != nullptr)
            {
                // The first step of each beat gets a solid label colour; the other steps get a
                // translucent one.
                g.setColour(s % 4 == 0 ? juce::Colour(0xff221a0c) : juce::Colour(0x99221a0c));
                g.setFont(font(9.0f, true));
                g.drawText(mark, juce::Rectangle<float>(x, y + 22.0f, 58.0f, 28.0f), juce::Justification::centred,
                           true);
            }

            if (s == playedStep)
            {
                g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(0xd9)));
                g.drawRoundedRectangle(x - 2.0f, y - 2.0f, 62.0f, 54.0f, 5.0f, 2.0f);
            }
        }
    }

    g.setColour(kText);
    g.setFont(font(10.0f, true));
    g.drawText("KIT", 12, 146, 34, 22, juce::Justification::centredLeft, true);
    g.drawText("SWING", 640, 136, 60, 14, juce::Justification::centredLeft, true);
    g.setColour(kAmber);
    // Swing is shown as a whole percentage. For example, 0.58 shows "58%".
    g.drawText(juce::String(juce::roundToInt(swingSlider.getValue() * 100.0)) + "%", 640, 152, 60, 14,
               juce::Justification::centredLeft, true);

    g.setColour(kQuiet);
    g.setFont(font(9.5f, false));
    g.drawFittedText(tuneMode ? "Turn a knob to tune that drum, in semitones. Double-click: back to 0. Click a "
                                "name to hear it."
                              : "Pick a drum, then click steps: ghost, hit, accent, off.",
                     720, 136, 320, 30, juce::Justification::centredLeft, 2);
}
