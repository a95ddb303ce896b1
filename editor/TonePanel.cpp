/*
 * Provides a tone editor panel in which each knob or fader is bound to one field of VX::ToneDef
 * through a getter, a setter and a text formatter. Moving a control copies the processor's current
 * tone for the selected part, changes that one field, and stores the result in the edit map for
 * that part (bass, chords or solo), keyed by the processor's current selection. update() loads the
 * sliders back from the processor, but only when a state key built from the part, the engine
 * settings and the edit and effect flags has changed. Clearing `stateKey` forces the next update()
 * to reload. The order of the add() calls fixes the layout order and the grouping.
 */
#include "CustomPanels.h"
#include "PanelStyle.h"

#include <algorithm>
#include <cmath>

namespace
{
using Getter = std::function<float(const VX::ToneDef&)>;
using Setter = std::function<void(VX::ToneDef&, float)>;
using Formatter = std::function<juce::String(float)>;

// The repaint happens only on an actual change, so calling update() repeatedly does not keep
// repainting the buttons.
void setLit(SmallButton& button, bool lit)
{
    if (button.lit != lit)
    {
        button.lit = lit;
        button.repaint();
    }
}

// The field is taken as a pointer to member, so one factory serves every float field of ToneDef.
Getter get(float VX::ToneDef::*field)
{
    return [field](const VX::ToneDef& t) { return t.*field; };
}

Setter set(float VX::ToneDef::*field)
{
    return [field](VX::ToneDef& t, float v) { t.*field = v; };
}

// Whole-number fields are widened to float so that they can drive a slider like any other field.
Getter getInt(int VX::ToneDef::*field)
{
    return [field](const VX::ToneDef& t) { return static_cast<float>(t.*field); };
}

// Whole-number fields take the nearest value, halves to even.
Setter setInt(int VX::ToneDef::*field)
{
    return [field](VX::ToneDef& t, float v) { t.*field = juce::roundToInt(v); };
}

juce::String fixed(float v, int decimals) { return juce::String(static_cast<double>(v), decimals); }

// Value texts under the knobs.
juce::String waveText(float v)
{
    static const char* const names[6] = { "PULSE", "SAW", "TRI", "SINE", "ORGAN", "FM" };
    // The index is clamped, so an out-of-range wave value still names one of the six entries.
    return names[juce::jlimit(0, 5, juce::roundToInt(v))];
}
juce::String percentText(float v) { return juce::String(juce::roundToInt(v * 100.0f)) + "%"; }
juce::String centsText(float v) { return fixed(v, 1) + " c"; }
juce::String octaveText(float v)
{
    const int n = juce::roundToInt(v);
    // Only positive values get a sign: 1 shows as "+1", 0 as "0" and -2 as "-2".
    return n >= 1 ? "+" + juce::String(n) : juce::String(n);
}
juce::String ratioText(float v) { return "x" + fixed(v, 1); }
juce::String indexText(float v) { return fixed(v, 2); }
juce::String timeText(float v)
{
    // Values under a second are shown in milliseconds: 0.08 shows as "80 ms" and 1.5 as "1.50 s".
    return v < 1.0f ? juce::String(juce::roundToInt(v * 1000.0f)) + " ms" : fixed(v, 2) + " s";
}
juce::String cutoffText(float v)
{
    // 1500 shows as "1.5k" and 800 as "800".
    return v >= 1000.0f ? fixed(v / 1000.0f, 1) + "k" : juce::String(juce::roundToInt(v));
}
juce::String filterEnvText(float v) { return "+" + fixed(v, 1) + " oct"; }
juce::String bitsText(float v)
{
    const int n = juce::roundToInt(v);
    // The BITS range ends at 16, so only its top setting shows CLEAN.
    return n > 15 ? juce::String("CLEAN") : juce::String(n) + " BIT";
}
// This agrees with the rate setter, which stores any value below 3000 as 0.
juce::String rateText(float v) { return v < 3000.0f ? juce::String("CLEAN") : fixed(v / 1000.0f, 1) + "k"; }
juce::String levelText(float v)
{
    // Linear gain is converted to decibels with a floor of -100: 0.8 shows as "-1.9 dB" and 2 as
    // "6.0 dB".
    const float db = v > 0.0f ? std::max(-100.0f, 20.0f * std::log10(v)) : -100.0f;
    return fixed(db, 1) + " dB";
}
juce::String vibRateText(float v) { return fixed(v, 1) + " Hz"; }
juce::String vibDepthText(float v) { return fixed(v, 2) + " st"; }
juce::String noText(float) { return {}; }

// The order matches the part numbers that toneMap() uses: 0 is bass, 1 is chords and 2 is solo.
const char* const kPartLabels[3] = { "BASS", "CHORDS", "SOLO" };
} // namespace

TonePanel::TonePanel(VexolinProcessor& p)
    : CustomPanel(p, "TONE  CUSTOM")
{
    using T = VX::ToneDef;
    // Sample rates below 3 kHz would only alias; the lowest setting means no rate reduction at all.
    const Setter setRate = [](T& t, float v) { t.romRate = v < 3000.0f ? 0.0f : v; };

    // group      label       min     max    step   mid    getter / setter                          text            vertical
    add("OSC",      "WAVE",     0,      5,     1,     0,     getInt(&T::wave), setInt(&T::wave),           waveText,      false);
    add("OSC",      "WIDTH",    0.05,   0.95,  0.01,  0,     get(&T::pulseWidth), set(&T::pulseWidth),     percentText,   false);
    add("OSC",      "DETUNE",   0,      30,    0.5,   0,     get(&T::detune), set(&T::detune),             centsText,     false);
    add("OSC",      "4' LAYER", 0,      1,     0.01,  0,     get(&T::octaveUp), set(&T::octaveUp),         percentText,   false);
    add("OSC",      "NOISE",    0,      0.3,   0.005, 0,     get(&T::noise), set(&T::noise),               percentText,   false);
    add("OSC",      "OCTAVE",   -2,     2,     1,     0,     getInt(&T::octave), setInt(&T::octave),       octaveText,    false);
    add("FM",       "RATIO",    0.5,    8,     0.5,   0,     get(&T::fmRatio), set(&T::fmRatio),           ratioText,     false);
    add("FM",       "INDEX",    0,      5,     0.05,  0,     get(&T::fmIndex), set(&T::fmIndex),           indexText,     false);
    add("FM",       "DECAY",    0.01,   2,     0.001, 0.2,   get(&T::fmDecay), set(&T::fmDecay),           timeText,      false);
    // The midpoint of 1000 puts 1 kHz at the centre of the knob's travel, instead of about 6 kHz
    // on a linear 50–12000 scale.
    add("FILTER",   "CUTOFF",   50,     12000, 1,     1000,  get(&T::cutoff), set(&T::cutoff),             cutoffText,    false);
    add("FILTER",   "RESO",     0,      0.9,   0.01,  0,     get(&T::resonance), set(&T::resonance),       percentText,   false);
    add("FILTER",   "ENV",      0,      4,     0.05,  0,     get(&T::filterEnv), set(&T::filterEnv),       filterEnvText, false);
    add("FILTER",   "DECAY",    0.01,   2,     0.001, 0.2,   get(&T::filterDecay), set(&T::filterDecay),   timeText,      false);
    add("FILTER",   "KEY",      0,      1,     0.01,  0,     get(&T::keyTrack), set(&T::keyTrack),         percentText,   false);
    add("OUTPUT",   "GLIDE",    0,      0.5,   0.001, 0.08,  get(&T::glide), set(&T::glide),               timeText,      false);
    add("OUTPUT",   "BITS",     4,      16,    1,     0,     getInt(&T::bits), setInt(&T::bits),           bitsText,      false);
    // With a step of 250, every knob position from 0 up to 2750 is stored as 0, so the knob snaps
    // back to 0 on the next reload.
    add("OUTPUT",   "RATE",     0,      32000, 250,   12000, get(&T::romRate), setRate,                    rateText,      false);
    add("OUTPUT",   "LEVEL",    0.2,    2,     0.01,  0.8,   get(&T::gain), set(&T::gain),                 levelText,     false);
    add("ENVELOPE", "A",        0.001,  2,     0.001, 0.08,  get(&T::attack), set(&T::attack),             noText,        true);
    add("ENVELOPE", "D",        0.01,   3,     0.001, 0.4,   get(&T::decay), set(&T::decay),               noText,        true);
    add("ENVELOPE", "S",        0,      1,     0.01,  0,     get(&T::sustain), set(&T::sustain),           noText,        true);
    add("ENVELOPE", "R",        0.01,   3,     0.001, 0.3,   get(&T::release), set(&T::release),           noText,        true);
    add("ORGAN",    "16'",      0,      1,     0.01,  0,     get(&T::bar16), set(&T::bar16),               noText,        true);
    add("ORGAN",    "8'",       0,      1,     0.01,  0,     get(&T::bar8), set(&T::bar8),                 noText,        true);
    add("ORGAN",    "4'",       0,      1,     0.01,  0,     get(&T::bar4), set(&T::bar4),                 noText,        true);
    add("ORGAN",    "2 2/3'",   0,      1,     0.01,  0,     get(&T::bar223), set(&T::bar223),             noText,        true);
    add("VIBRATO",  "DELAY",    0,      1.5,   0.01,  0,     get(&T::vibDelay), set(&T::vibDelay),         timeText,      false);
    add("VIBRATO",  "RATE",     1,      9,     0.1,   0,     get(&T::vibRate), set(&T::vibRate),           vibRateText,   false);
    add("VIBRATO",  "DEPTH",    0,      0.6,   0.01,  0,     get(&T::vibDepth), set(&T::vibDepth),         vibDepthText,  false);

    for (int i = 0; i < 3; ++i)
    {
        auto* b = partButtons.add(new SmallButton(kPartLabels[i]));
        addAndMakeVisible(b);
        b->onClick = [this, i]
        {
            // The button's index is the part number, matching the order of kPartLabels.
            part = i;
            // Clearing the key makes update() reload the sliders for the new part even when the
            // settings are unchanged.
            stateKey = {};
            update();
        };
    }

    addAndMakeVisible(chorusButton);
    addAndMakeVisible(ensembleButton);
    addAndMakeVisible(resetButton);
    chorusButton.onClick = [this] { toggleEffect(true); };
    ensembleButton.onClick = [this] { toggleEffect(false); };
    resetButton.onClick = [this] { reset(); };
}

TonePanel::~TonePanel() = default;

void TonePanel::add(const juce::String& group, const juce::String& label, double min, double max, double step,
                    double midPoint, std::function<float(const VX::ToneDef&)> getter,
                    std::function<void(VX::ToneDef&, float)> setter, std::function<juce::String(float)> formatter,
                    bool vertical)
{
    // Each Control sits behind a unique_ptr, so the pointer captured by the slider callback stays
    // valid as `controls` grows.
    auto control = std::make_unique<Control>();
    control->label = label;
    control->group = group;
    control->getter = std::move(getter);
    control->setter = std::move(setter);
    control->formatter = std::move(formatter);
    control->vertical = vertical;

    control->slider = std::make_unique<juce::Slider>();
    auto& slider = *control->slider;
    slider.setSliderStyle(vertical ? juce::Slider::LinearVertical : juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange(min, max, step);
    // A midpoint of 0 leaves the slider linear.
    if (midPoint > 0.0)
        slider.setSkewFactorFromMidPoint(midPoint);
    const Control* c = control.get();
    slider.onValueChange = [this, c] { valueChanged(*c); };
    addAndMakeVisible(slider);

    controls.push_back(std::move(control));
}

std::map<int, VX::ToneDef>& TonePanel::toneMap() const
{
    // Any part other than 0 or 1 edits the solo tones.
    switch (part)
    {
        case 0:  return processor.edits.bassTones;
        case 1:  return processor.edits.chordTones;
        default: return processor.edits.soloTones;
    }
}

void TonePanel::storeTone(const VX::ToneDef& tone)
{
    // insert_or_assign replaces an earlier edit for the same selection instead of keeping the
    // first one.
    toneMap().insert_or_assign(processor.selection(part), tone);
}

void TonePanel::valueChanged(const Control& control)
{
    // This guard keeps update() from storing the tone back while it is loading values into the
    // sliders.
    if (updating)
        return;
    // The edit starts from the tone currently in effect, so every field except the one being
    // changed keeps its value.
    VX::ToneDef tone = processor.tone(part);
    control.setter(tone, static_cast<float>(control.slider->getValue()));
    storeTone(tone);
    processor.publishEdits();
    // The repaint refreshes the value text drawn under the knob.
    repaint();
}

void TonePanel::toggleEffect(bool chorus)
{
    // Chorus and ensemble are alternatives: switching one on switches the other off.
    VX::ToneDef tone = processor.tone(part);
    bool& flag = chorus ? tone.chorus : tone.ensemble;
    bool& other = chorus ? tone.ensemble : tone.chorus;
    // Switching chorus on while ensemble is on turns ensemble off, while switching a flag off
    // leaves the other flag as it was.
    flag = !flag;
    if (flag)
        other = false;
    storeTone(tone);
    processor.publishEdits();
    // The effect flags are part of the state key, but clearing it makes sure the next update()
    // relights both buttons.
    stateKey = {};
}

void TonePanel::reset()
{
    // Removing the entry, rather than storing a default tone, is what makes `edited` false again
    // in update().
    toneMap().erase(processor.selection(part));
    processor.publishEdits();
    stateKey = {};
}

void TonePanel::update()
{
    const VX::EngineSettings s = processor.readSettings();
    // A tone counts as edited exactly when the map holds an entry for the current selection.
    const bool edited = toneMap().count(processor.selection(part)) > 0;
    const VX::ToneDef tone = processor.tone(part);

    // Slider values are not part of this key, so dragging a knob never triggers a reload that
    // would fight the drag.
    const juce::String key = juce::String(part) + "/" + juce::String(s.rhythm) + "/" + juce::String(s.bassPattern)
                             + "/" + juce::String(s.chordPattern) + "/" + juce::String(s.soloTone) + "/"
                             + (edited ? "1" : "0") + "/" + (tone.chorus ? "1" : "0") + (tone.ensemble ? "1" : "0");
    if (key == stateKey)
        return;

    stateKey = key;
    // The flag stays set across the whole reload; valueChanged() checks it before writing anything
    // back.
    updating = true;
    for (auto& control : controls)
        control->slider->setValue(control->getter(tone), juce::dontSendNotification);

    setLit(chorusButton, tone.chorus);
    setLit(ensembleButton, tone.ensemble);
    toneTitle = juce::String(tone.name).toUpperCase() + (edited ? "  (EDITED)" : "");
    setLit(resetButton, edited);
    // Exactly one part button is lit, the one for the current part.
    for (int i = 0; i < partButtons.size(); ++i)
        setLit(*partButtons[i], part == i);
    updating = false;
    repaint();
}

void TonePanel::resized()
{
    for (int i = 0; i < partButtons.size(); ++i)
        partButtons[i]->setBounds(150 + 64 * i, 6, 60, 20);
    resetButton.setBounds(920, 6, 56, 20);
    closeButton.setBounds(982, 6, 58, 20);

    // Groups flow left to right; the envelope starts the second row.
    int x = 12;
    int y = 32;
    const juce::String* group = nullptr;
    for (auto& control : controls)
    {
        // A new group is detected by comparing each control with the previous one, so each group's
        // controls must be added next to each other. ENVELOPE restarts at the left edge of the
        // second row, and every other new group leaves a 14 px gap.
        if (group == nullptr || control->group != *group)
        {
            if (control->group == "ENVELOPE")
            {
                x = 12;
                y = 104;
            }
            else if (group != nullptr)
            {
                x += 14;
            }
            group = &control->group;
        }
        if (control->vertical)
        {
            // Vertical faders take 36 px columns and knobs take 52: the six OSC knobs run from x =
            // 12 to 324, and FM then starts at 338.
            control->slider->setBounds(x + 6, y + 14, 24, 44);
            x += 36;
        }
        else
        {
            control->slider->setBounds(x + 10, y + 14, 32, 32);
            x += 52;
        }
    }
    // The effect buttons sit 24 px to the right of the last control, which is the end of the
    // second row, or at x = 36 when there are no controls.
    x = controls.empty() ? 36 : x + 24;
    chorusButton.setBounds(x, 128, 76, 22);
    ensembleButton.setBounds(x, 154, 76, 22);
}

void TonePanel::paint(juce::Graphics& g)
{
    CustomPanel::paint(g);

    // Each group is framed by the union of its controls' columns.
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> groups;
    for (const auto& control : controls)
    {
        // The frame extends 6 px past each side of the slider, plus 4 more for knobs, and starts
        // 14 px above it to leave room for the caption.
        const auto b = control->slider->getBounds();
        const int r = control->vertical ? 0 : 4;
        const juce::Rectangle<int> box(b.getX() - 6 - r, b.getY() - 14, b.getWidth() + 12 + 2 * r,
                                       control->vertical ? 70 : 66);
        // Groups are matched by name, so controls with the same group name share one frame even if
        // they were added apart.
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&control](const auto& entry) { return entry.first == control->group; });
        if (it == groups.end())
            groups.emplace_back(control->group, box);
        else
            it->second = it->second.getUnion(box);
    }
    for (const auto& [caption, box] : groups)
    {
        g.setColour(juce::Colour(0xff4d4741));
        g.drawRoundedRectangle(box.toFloat().reduced(1.0f), 5.0f, 1.0f);
        g.setColour(kText);
        g.setFont(font(9.5f, true));
        g.drawText(caption, box.getX(), box.getY() + 1, box.getWidth(), 13, juce::Justification::centred, true);
    }

    for (const auto& control : controls)
    {
        const auto b = control->slider->getBounds();
        g.setColour(kText.withAlpha(static_cast<juce::uint8>(0xd9)));
        g.setFont(font(8.5f, true));
        // The label box is 28 px wider than the slider, so labels longer than the slider still
        // fit.
        g.drawText(control->label, b.getX() - 14, b.getBottom() + 1, b.getWidth() + 28, 10,
                   juce::Justification::centred, true);
        // Only knobs show a value text; faders show just their label.
        if (!control->vertical)
        {
            g.setColour(kAmber);
            g.setFont(font(8.5f, false));
            g.drawText(control->formatter(static_cast<float>(control->slider->getValue())), b.getX() - 14,
                       b.getBottom() + 10, b.getWidth() + 28, 10, juce::Justification::centred, true);
        }
    }

    g.setColour(kAmber);
    g.setFont(font(11.0f, true));
    g.drawText(toneTitle, 350, 6, 300, 20, juce::Justification::centredLeft, true);

    const int right = chorusButton.getRight();
    g.setColour(kQuiet);
    g.setFont(font(9.5f, false));
    // The hint is placed just to the right of the effect buttons and fills the remaining width,
    // less a 28 px margin.
    g.drawText("Edits follow the selected tab and stay with the song.", right + 16, 132, getWidth() - right - 28, 40,
               juce::Justification::centredLeft, true);
}
