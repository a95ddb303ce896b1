// The edit panels: every edit made through a panel lands in the processor's working edits and in the
// published snapshot the audio thread plays from; the panels show what the processor holds.
#include "ControlTestSupport.h"
#include "CustomPanels.h"
#include "PanelControls.h"
#include "PanelStyle.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"

#include <content/Rhythms.h>
#include <content/Tones.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

using VXControls::pixelIs;
using VXControls::render;

namespace
{
// Used as the rhythm parameter's value; switching to it makes the chord panel show a line whose
// length is a multiple of 12, which the voicing test checks before editing.
constexpr int kWaltz = 14; // the factory's one rhythm of 12 steps per bar
// Used both as the soloTone parameter's value and as the key into the published solo tones; the
// slider test relies on this tone's FM ratio being stored as 5.4 while its slider shows x5.5.
constexpr int kMusicBox = 9;

// Takes the value in the parameter's own units, converts it to the 0..1 range with convertTo0to1
// and sets it with host notification, so the processor sees it as a normal change. The id must
// name an existing parameter.
void setParameter(VexolinProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// A press of the left button at (x, y) in the component, as the framework delivers it.
juce::MouseEvent pressAt(juce::Component& c, int x, int y)
{
    // Down time and event time are the same instant, the down position equals the position, the
    // click count is 1 and the drag flag is false, so the panel sees a fresh single press.
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> pos(static_cast<float>(x), static_cast<float>(y));
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, now, pos, now, 1, false);
}

// Calls mouseDown on the component itself, with no window, hit test or mouseUp, so the panel's own
// handler must map (x, y) to a cell or box; tests then read the result straight from the
// processor.
void click(juce::Component& c, int x, int y) { c.mouseDown(pressAt(c, x, y)); }

// Runs the onClick callback directly instead of a real click, so only that callback's effect is
// tested. The ASSERT inside this helper returns from the helper only; the calling test carries on.
void press(juce::Button& b)
{
    ASSERT_TRUE(b.onClick != nullptr);
    b.onClick();
}

// Writes a picture to /tmp for a person to look at.
void savePng(const juce::Image& image, const char* name)
{
    // The old file is deleted first because a juce::FileOutputStream writes at the end of an
    // existing file; without it a second run would append a new PNG after the old one. If the
    // stream cannot open, nothing is written and the test does not fail.
    const juce::File file = juce::File("/tmp").getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, out);
}

class PanelTest : public ::testing::Test
{
protected:
    // A new processor for each test, so edits published by one test never reach the next.
    std::unique_ptr<VexolinProcessor> processor = std::make_unique<VexolinProcessor>();
    // Panels are locals of a test body and are destroyed before this fixture member, so the look
    // outlives every panel that points at it.
    PanelLook look;

    template <typename Panel>
    void place(Panel& panel)
    {
        // Every panel test that clicks or renders goes through here, so all coordinates in the
        // tests assume this look and these bounds.
        panel.setLookAndFeel(&look);
        panel.setBounds(0, 0, 1052, 182);
        // update() makes the panel read the processor's state once; without it the first render or
        // click would see an empty layout and defaults.
        panel.update();
    }

    // Fetches the current snapshot on each call; tests call it again after every edit instead of
    // keeping an older pointer, which would still show the state before the edit.
    std::shared_ptr<const VX::Overrides> published() const { return processor->publishedEdits(); }
};

// --- Frame --------------------------------------------------------------------------------------------

TEST_F(PanelTest, SmallButtonShowsItsLampState)
{
    SmallButton button("CLOSE");
    button.setBounds(0, 0, 58, 20);
    EXPECT_FALSE(button.lit);
    EXPECT_EQ(button.getName(), "CLOSE");
    // The unlit lamp colour at a pixel inside the lamp; the same pixel turns to the lit colour
    // once lit is set.
    EXPECT_TRUE(pixelIs(render(button), 3, 4, juce::Colour(0xff3a3531)));

    // lit is a plain field: setting it and rendering again is enough to change the lamp.
    button.lit = true;
    EXPECT_TRUE(pixelIs(render(button), 3, 4, kAmber));

    // Clicking never lights it by itself.
    button.setState(juce::Button::buttonDown);
    button.setState(juce::Button::buttonNormal);
    EXPECT_TRUE(button.lit);
}

TEST_F(PanelTest, CloseCallsTheCallbackOnlyWhenSet)
{
    DrumPanel panel(*processor);
    press(panel.closeButton); // no callback yet: nothing happens
    int closed = 0;
    panel.closeCallback = [&closed] { ++closed; };
    press(panel.closeButton);
    // One call for the one press made after setting the callback; the earlier press with no
    // callback left nothing behind.
    EXPECT_EQ(closed, 1);
    // Opaque, so the panel paints all of its bounds and nothing behind it shows through.
    EXPECT_TRUE(panel.isOpaque());
    EXPECT_EQ(panel.title, "DRUMS  CUSTOM");
}

// --- Drum panel ---------------------------------------------------------------------------------------

TEST_F(PanelTest, StepClicksCycleAndArePublishedForTheCurrentRhythm)
{
    // Set before the panel exists, so the panel is built showing rhythm 3 and its edits go under
    // key 3.
    setParameter(*processor, "rhythm", 3.0f);
    DrumPanel panel(*processor);
    place(panel);

    // Pick the clap, whose VAR 1 line the factory leaves empty, by its name box.
    click(panel, 12 + 64 * 3 + 10, 40);
    // The name box clicked is the fourth of the row, so drum index 3 is selected.
    EXPECT_EQ(panel.selectedDrum, 3);
    // The empty factory line is what makes the padding checked below visible.
    ASSERT_TRUE(processor->drumSection(0).lines[3].empty());

    // Each click on the same rest step moves it one symbol along a four-state cycle: '.' to 'g',
    // 'g' to 'x', 'x' to 'X', and 'X' back to '.'.
    const char expected[] = { 'g', 'x', 'X', '.' };
    for (char c : expected)
    {
        SCOPED_TRACE(std::string("after a click giving ") + c);
        click(panel, 12 + 64 * 2 + 20, 90); // step 2
        // Fetched again after each click, since each edit publishes a new snapshot.
        auto snapshot = published();
        ASSERT_NE(snapshot, nullptr);
        // at() throws if rhythm 3 has no entry, so this also checks the edit is filed under the
        // current rhythm; gtest reports the exception as a failure.
        const auto& edit = snapshot->rhythms.at(3);
        EXPECT_TRUE(edit.edited[0]);
        ASSERT_EQ(edit.sections[0].lines[3].size(), 16u); // the empty line was padded with rests
        // Index 2 of the padded line is the step under the clicked cell.
        EXPECT_EQ(edit.sections[0].lines[3][2], c);
    }
    // The other drums of the section keep their factory steps.
    EXPECT_EQ(published()->rhythms.at(3).sections[0].lines[0], VX::factoryRhythms()[3].sections[0].lines[0]);
}

TEST_F(PanelTest, KitChoiceIsPublishedAndLit)
{
    DrumPanel panel(*processor);
    place(panel);
    // After place() the lamp of the rhythm's factory kit is lit.
    EXPECT_TRUE(panel.kitButtons[VX::factoryRhythms()[0].kit]->lit);

    press(*panel.kitButtons[4]);
    // The choice reaches both the published snapshot and the processor's kit() at once, without an
    // update().
    EXPECT_EQ(published()->rhythms.at(0).kit, 4);
    EXPECT_EQ(processor->kit(), 4);
    // The lamps change only on update(), not in the button callback.
    panel.update();
    EXPECT_TRUE(panel.kitButtons[4]->lit);
    // Only one kit lamp is lit at a time: the factory kit's lamp goes out.
    EXPECT_FALSE(panel.kitButtons[VX::factoryRhythms()[0].kit]->lit);
}

TEST_F(PanelTest, TwoBarsDoublesAndCutsBackAndResetGivesTheFactorySection)
{
    DrumPanel panel(*processor);
    place(panel);
    // A copy, so it still holds the factory lines after the panel edits the section.
    const VX::DrumSection factory = VX::factoryRhythms()[0].sections[0];

    press(panel.twoBarsButton);
    panel.update();
    auto twoBars = processor->drumSection(0);
    EXPECT_EQ(twoBars.bars, 2);
    // Two bars are made by repeating the one-bar line, e.g. a 16-step kick line becomes 32 steps,
    // first half equal to second.
    EXPECT_EQ(twoBars.lines[0], factory.lines[0] + factory.lines[0]);
    // A drum with no steps stays empty when doubled.
    EXPECT_TRUE(twoBars.lines[2].empty());
    EXPECT_TRUE(panel.barButtons[0]->isVisible());
    EXPECT_TRUE(panel.twoBarsButton.lit);

    // Edit bar 2, then reset: the factory section is back, on bar 1.
    press(*panel.barButtons[1]);
    // update() makes the grid show the bar just picked; without it the click below would land on
    // bar 1.
    panel.update();
    // The first column of bar 2 is index 16 of the 32-step line, which is what the next check
    // reads.
    click(panel, 12 + 20, 90);
    EXPECT_EQ(processor->drumSection(0).lines[0][16], 'X');
    EXPECT_TRUE(panel.resetButton.lit);

    press(panel.resetButton);
    panel.update();
    // Reset removes the edit: the processor and the snapshot both report the section as unedited,
    // rather than holding a copy of the factory lines.
    EXPECT_FALSE(processor->drumEdited(0));
    EXPECT_FALSE(published()->rhythms.at(0).edited[0]);
    EXPECT_EQ(processor->drumSection(0).lines, factory.lines);
    // Reset also returns the view to bar 1 and hides the bar buttons, since the section has one
    // bar again.
    EXPECT_EQ(panel.bar, 0);
    EXPECT_FALSE(panel.barButtons[0]->isVisible());
    EXPECT_FALSE(panel.resetButton.lit);

    // And 2 BARS twice gives one bar again.
    press(panel.twoBarsButton);
    // The second press turns two bars off again, keeping only the first bar.
    press(panel.twoBarsButton);
    // Cutting back keeps the first 16 steps, which here equal the factory line.
    EXPECT_EQ(processor->drumSection(0).bars, 1);
    EXPECT_EQ(processor->drumSection(0).lines[0], factory.lines[0]);
}

TEST_F(PanelTest, ClearEmptiesTheSelectedDrum)
{
    DrumPanel panel(*processor);
    place(panel);
    press(panel.clearButton);
    EXPECT_TRUE(published()->rhythms.at(0).sections[0].lines[0].empty());
    EXPECT_EQ(published()->rhythms.at(0).sections[0].lines[1], VX::factoryRhythms()[0].sections[0].lines[1]);
}

TEST_F(PanelTest, TuneKnobsAndResetInTuneMode)
{
    DrumPanel panel(*processor);
    place(panel);
    // Tune mode swaps the step grid for knobs: the knobs show and the section buttons hide.
    press(panel.tuneButton);
    EXPECT_TRUE(panel.tuneMode);
    EXPECT_TRUE(panel.tuneKnobs[5]->isVisible());
    EXPECT_FALSE(panel.sectionButtons[0]->isVisible());
    EXPECT_TRUE(panel.tuneButton.lit);

    // With a synchronous notification the slider's callback has run by the time setValue returns,
    // so the published tuning can be checked on the next line.
    panel.tuneKnobs[5]->setValue(3.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(published()->rhythms.at(0).tune[5], 3.0f);
    // Turning a drum's knob also selects that drum.
    EXPECT_EQ(panel.selectedDrum, 5);
    panel.update();
    EXPECT_TRUE(panel.resetButton.lit);

    // In tune mode reset clears the tuning, not the steps; the knob reads 0 without an update(),
    // so the reset moves the knob itself.
    press(panel.resetButton);
    EXPECT_FLOAT_EQ(published()->rhythms.at(0).tune[5], 0.0f);
    EXPECT_FALSE(processor->tuneEdited());
    EXPECT_EQ(panel.tuneKnobs[5]->getValue(), 0.0);
}

TEST_F(PanelTest, SwingFollowsTheRhythmUntilMoved)
{
    setParameter(*processor, "rhythm", 3.0f); // swing 0.67
    DrumPanel panel(*processor);
    place(panel);
    // With no edit the slider shows the rhythm's own swing.
    EXPECT_NEAR(panel.swingSlider.getValue(), 0.67, 1e-6);

    panel.swingSlider.setValue(0.6, juce::sendNotificationSync);
    // The moved value is stored under rhythm 3, the rhythm in force.
    EXPECT_FLOAT_EQ(published()->rhythms.at(3).swing, 0.6f);

    setParameter(*processor, "rhythm", 0.0f);
    panel.update();
    // Rhythm 0 has no swing edit, so its factory value shows.
    EXPECT_NEAR(panel.swingSlider.getValue(), 0.5, 1e-6);
    setParameter(*processor, "rhythm", 3.0f);
    panel.update();
    // Back on rhythm 3 the edited 0.6 returns: swing edits are kept for each rhythm.
    EXPECT_NEAR(panel.swingSlider.getValue(), 0.6, 1e-6);
}

TEST_F(PanelTest, DrumPanelRefreshesOnlyWhenItsStateTextChanges)
{
    setParameter(*processor, "rhythm", 3.0f);
    DrumPanel panel(*processor);
    place(panel);
    // The key is built from the processor's state; update() redraws the controls only when this
    // text differs from the last one.
    EXPECT_EQ(panel.stateKey, "3/0/1/5/0/0/0/0");

    // Something the key does not see is left alone...
    panel.swingSlider.setValue(0.7, juce::dontSendNotification);
    // Set by hand to show that an update() with the same key does not repaint the lamps.
    panel.kitButtons[0]->lit = true;
    panel.update();
    EXPECT_NEAR(panel.swingSlider.getValue(), 0.7, 1e-6);
    EXPECT_TRUE(panel.kitButtons[0]->lit);

    // ...until the key changes.
    setParameter(*processor, "rhythm", 1.0f);
    // Changing the rhythm changes the key ("3/..." becomes "1/..."), so this update() redraws
    // everything: the swing slider and every kit lamp are read again.
    panel.update();
    EXPECT_EQ(panel.stateKey, "1/0/1/1/0/0/0/0");
    EXPECT_NEAR(panel.swingSlider.getValue(), 0.54, 1e-6);
    EXPECT_FALSE(panel.kitButtons[0]->lit);
    EXPECT_TRUE(panel.kitButtons[1]->lit);
}

TEST_F(PanelTest, EmptyFillBShowsAndStoresFillA)
{
    DrumPanel panel(*processor);
    place(panel);
    // Selects section 5, the fill B the test name refers to; update() then lights its button.
    press(*panel.sectionButtons[5]);
    panel.update();
    EXPECT_TRUE(panel.sectionButtons[5]->lit);
    // A copy of what the grid shows before the click, to compare with what gets stored.
    const auto shown = processor->drumSection(5);
    click(panel, 12 + 20, 90);
    const auto& edit = published()->rhythms.at(0);
    // The edit is stored as section 5 only; section 4 stays unedited.
    EXPECT_TRUE(edit.edited[5]);
    EXPECT_FALSE(edit.edited[4]);
    // Drum 1 was not clicked, so its stored line equals the line shown before the edit.
    EXPECT_EQ(edit.sections[5].lines[1], shown.lines[1]);
}

// --- Line panel ---------------------------------------------------------------------------------------

TEST_F(PanelTest, BassGridClicksStoreSymbolsUnderTheLineKey)
{
    setParameter(*processor, "rhythm", 5.0f);
    LinePanel panel(*processor, VX::Bass);
    place(panel);
    EXPECT_EQ(panel.title, "BASS  CUSTOM");
    // The bass panel has no voicing buttons; only the chord panel makes them.
    EXPECT_TRUE(panel.voicingButtons.isEmpty());
    const int key = 210; // the rhythm's own line: (100 + 5) x 2

    // Clearing stores a line of 16 rests, which already counts as an edit of the line.
    press(panel.clearButton);
    EXPECT_EQ(published()->bassLines.at(key).lines[0], std::string(16, '.'));

    // 144 pixels of grid split over 12 rows: 12 pixels a row.
    const float rowH = 144.0f / 12.0f;
    // At y = 33 the click is in the first row, the ROOT row; x = 93 is column 0.
    click(panel, 93, 33); // ROOT row, step 0
    EXPECT_EQ(published()->bassLines.at(key).lines[0], "R" + std::string(15, '.'));
    // Two rows down, at y = 33 + 24 = 57, is the 5TH row; a step holds one symbol, so it replaces
    // the R.
    click(panel, 93, 33 + static_cast<int>(2 * rowH)); // 5TH replaces the root
    EXPECT_EQ(published()->bassLines.at(key).lines[0], "5" + std::string(15, '.'));
    // Clicking the symbol a step already holds turns the step back into a rest.
    click(panel, 93, 33 + static_cast<int>(2 * rowH)); // and a second click empties the step
    EXPECT_EQ(published()->bassLines.at(key).lines[0], std::string(16, '.'));
    EXPECT_TRUE(processor->lineEdited(VX::Bass, 0));

    // The last pixels of the grid fall into the last column and row.
    click(panel, 1039, 175);
    // The bottom row's symbol is '-', stored at index 15.
    EXPECT_EQ(published()->bassLines.at(key).lines[0], std::string(15, '.') + "-");
}

TEST_F(PanelTest, ResetBringsBackTheFactoryLineAndKeepsUnknownSymbols)
{
    LinePanel panel(*processor, VX::Bass);
    place(panel);
    // Taken before any edit, as the reference for the doubling and the reset.
    const std::string factory = panel.currentLine();
    EXPECT_FALSE(panel.resetButton.lit);

    press(panel.twoBarsButton);
    panel.update();
    EXPECT_EQ(panel.currentLine(), factory + factory);
    EXPECT_TRUE(panel.barButtons[1]->isVisible());
    press(*panel.barButtons[1]);
    panel.update();
    // x = 172 lies in the second column (92 + 59 to 92 + 118), so in bar 2 the ROOT lands at index
    // 16 + 1 = 17.
    click(panel, 93 + 79, 33); // ROOT at step 1 of bar 2
    EXPECT_EQ(panel.currentLine()[17], 'R');
    // The first bar is untouched by the edit in bar 2.
    EXPECT_EQ(panel.currentLine().substr(0, 16), factory);
    EXPECT_TRUE(panel.resetButton.lit);

    press(panel.resetButton);
    panel.update();
    EXPECT_EQ(panel.currentLine(), factory);
    EXPECT_EQ(panel.bar, 0);
    EXPECT_FALSE(panel.barButtons[1]->isVisible());
    // Reset leaves a stored entry whose edited flag is off; this reads the first and only bass
    // entry.
    EXPECT_FALSE(published()->bassLines.begin()->second.edited[0]);

    // A symbol the grid has no row for stays in the line.
    processor->setPartLine(VX::Bass, 0, "B...............");
    // x = 92 + 59 × 4 + 1 is column 4: the R goes there and the 'B' at index 0, which no row
    // shows, is kept.
    click(panel, 93 + 59 * 4, 33);
    EXPECT_EQ(panel.currentLine(), "B...R...........");
}

TEST_F(PanelTest, ChordVoicingAndTwelveStepLinesAreKeptApart)
{
    setParameter(*processor, "chordPattern", 3.0f);
    LinePanel panel(*processor, VX::Chords);
    place(panel);
    EXPECT_EQ(panel.title, "CHORDS  CUSTOM");
    ASSERT_EQ(panel.voicingButtons.size(), 4);
    // The chord bank's own voicing for pattern 3, used as the index of the button that should be
    // lit.
    const int own = static_cast<int>(VX::chordBank()[3].voicing);
    EXPECT_TRUE(panel.voicingButtons[own]->lit);

    press(*panel.voicingButtons[3]);
    // With pattern 3 and a 16-step rhythm the edit is stored under key 6; the 12-step line of the
    // same pattern goes under key 7 below, so the two never overwrite each other.
    EXPECT_EQ(published()->chordLines.at(6).voicing, 3);
    panel.update();
    EXPECT_TRUE(panel.voicingButtons[3]->lit);

    // The 16-step line, kept to show it comes back unchanged after the 12-step edit.
    const std::string line16 = panel.currentLine();
    setParameter(*processor, "rhythm", static_cast<float>(kWaltz));
    panel.update();
    ASSERT_EQ(panel.currentLine().size() % 12, 0u);
    press(panel.clearButton);
    click(panel, 93, 33); // CHORD at step 0
    // The cleared 12-step line plus one CHORD step: "x" followed by 11 rests.
    EXPECT_EQ(published()->chordLines.at(7).lines[0], "x" + std::string(11, '.'));
    EXPECT_EQ(published()->chordLines.at(6).edited[0], false);

    setParameter(*processor, "rhythm", 0.0f);
    // No update() is needed: currentLine reads the processor for the rhythm now in force.
    EXPECT_EQ(panel.currentLine(), line16);
}

TEST_F(PanelTest, LinePanelStateText)
{
    LinePanel panel(*processor, VX::Chords);
    place(panel);
    const int voicing = processor->voicing();
    // One bar for every 16 steps of the line, e.g. a 32-step line gives "2".
    const juce::String bars(static_cast<int>(panel.currentLine().size() / 16));
    EXPECT_EQ(panel.stateKey, "0/0/0/0/0/" + bars + "/0/" + juce::String(voicing));
    press(*panel.variationButtons[2]);
    // A variation press empties the key, so the next update() redraws instead of comparing.
    EXPECT_TRUE(panel.stateKey.isEmpty());
    panel.update();
    EXPECT_EQ(panel.stateKey, "0/0/0/2/0/" + bars + "/0/" + juce::String(voicing));
    EXPECT_TRUE(panel.variationButtons[2]->lit);
    EXPECT_FALSE(panel.variationButtons[0]->lit);
}

// --- Tone panel ---------------------------------------------------------------------------------------

TonePanel::Control& controlNamed(TonePanel& panel, const char* group, const char* label)
{
    // Linear search for the control with this group and label.
    for (auto& c : panel.controls)
        if (c->group == group && c->label == label)
            return *c;
    // An unknown name throws; gtest reports the uncaught exception as a failure of the test that
    // asked.
    throw std::runtime_error("no such control");
}

TEST_F(PanelTest, ToneFieldChangesCreateAndPublishAnEditedTone)
{
    setParameter(*processor, "soloTone", 3.0f);
    TonePanel panel(*processor);
    place(panel);
    // 29 controls across all groups; the layout and formatter tests depend on this set.
    EXPECT_EQ(panel.controls.size(), 29u);
    EXPECT_EQ(panel.stateKey, "2/0/0/0/3/0/00");
    EXPECT_EQ(panel.toneTitle, "CLARINET");
    EXPECT_FALSE(panel.resetButton.lit);
    // partButtons[2] is lit: the panel starts on the solo part, whose tone is soloTone 3.
    EXPECT_TRUE(panel.partButtons[2]->lit);

    controlNamed(panel, "FILTER", "CUTOFF").slider->setValue(999.0, juce::sendNotificationSync);
    const auto& tone = published()->soloTones.at(3);
    // The factory tone, to show that the fields not moved keep their factory values in the stored
    // copy.
    VX::ToneDef expected = VX::factoryTones()[3];
    EXPECT_FLOAT_EQ(tone.cutoff, 999.0f);
    EXPECT_FLOAT_EQ(tone.resonance, expected.resonance);
    EXPECT_EQ(tone.name, expected.name);

    panel.update();
    // After update() the title marks the tone as edited and the reset lamp lights.
    EXPECT_EQ(panel.toneTitle, "CLARINET  (EDITED)");
    EXPECT_TRUE(panel.resetButton.lit);

    press(panel.resetButton);
    // Reset removes the stored tone rather than storing the factory values again.
    EXPECT_TRUE(published()->soloTones.empty());
    panel.update();
    EXPECT_EQ(panel.toneTitle, "CLARINET");
    EXPECT_NEAR(controlNamed(panel, "FILTER", "CUTOFF").slider->getValue(), expected.cutoff, 0.5);
}

TEST_F(PanelTest, BassToneIsStoredUnderThePartsSelection)
{
    setParameter(*processor, "bassPattern", 2.0f);
    TonePanel panel(*processor);
    place(panel);
    // Picking the bass part makes later edits go to the bass tone of bassPattern 2.
    press(*panel.partButtons[0]);
    EXPECT_TRUE(panel.partButtons[0]->lit);
    controlNamed(panel, "OSC", "OCTAVE").slider->setValue(-1.0, juce::sendNotificationSync);
    EXPECT_EQ(published()->bassTones.at(2).octave, -1);
    // Nothing is stored for the solo part.
    EXPECT_TRUE(published()->soloTones.empty());

    // Rate below 3 kHz means no rate reduction at all.
    controlNamed(panel, "OUTPUT", "RATE").slider->setValue(2750.0, juce::sendNotificationSync);
    // 2750 is below 3000, so it is stored as 0, the same as the formatter's "CLEAN" for 2999.
    EXPECT_FLOAT_EQ(published()->bassTones.at(2).romRate, 0.0f);
}

TEST_F(PanelTest, ChorusAndEnsembleExcludeEachOther)
{
    setParameter(*processor, "soloTone", 12.0f); // String Machine: ensemble on
    TonePanel panel(*processor);
    place(panel);
    // String Machine's factory tone has ensemble on.
    EXPECT_TRUE(panel.ensembleButton.lit);

    // Turning chorus on turns ensemble off in the same edit.
    press(panel.chorusButton);
    panel.update();
    EXPECT_TRUE(published()->soloTones.at(12).chorus);
    EXPECT_FALSE(published()->soloTones.at(12).ensemble);
    EXPECT_TRUE(panel.chorusButton.lit);
    EXPECT_FALSE(panel.ensembleButton.lit);

    press(panel.chorusButton); // off again: ensemble stays off
    EXPECT_FALSE(published()->soloTones.at(12).chorus);
    EXPECT_FALSE(published()->soloTones.at(12).ensemble);

    // Ensemble on, then chorus on: the last press wins and ensemble goes off again.
    press(panel.ensembleButton);
    press(panel.chorusButton);
    EXPECT_TRUE(published()->soloTones.at(12).chorus);
    EXPECT_FALSE(published()->soloTones.at(12).ensemble);
}

TEST_F(PanelTest, SlidersShowTheNearestStepAndKeepTheExactValue)
{
    setParameter(*processor, "soloTone", static_cast<float>(kMusicBox));
    TonePanel panel(*processor);
    place(panel);
    auto& ratio = controlNamed(panel, "FM", "RATIO");
    // The factory ratio shows as "x5.5" while 1305 shows it is stored as 5.4: the slider snaps to
    // its nearest step for display only.
    EXPECT_EQ(ratio.formatter(static_cast<float>(ratio.slider->getValue())), "x5.5");
    auto& rate = controlNamed(panel, "OUTPUT", "RATE");
    EXPECT_EQ(rate.formatter(static_cast<float>(rate.slider->getValue())), "22.0k");
    // Building and placing the panel stores no tone edit.
    EXPECT_TRUE(processor->edits.soloTones.empty());

    // Another field's change keeps the unmoved ones exactly as they were.
    controlNamed(panel, "FM", "INDEX").slider->setValue(1.0, juce::sendNotificationSync);
    // Moving INDEX stores the whole tone, yet the ratio keeps its exact 5.4, not the slider's 5.5.
    EXPECT_FLOAT_EQ(published()->soloTones.at(kMusicBox).fmRatio, 5.4f);

    // Refreshes touch the controls only when the state text changes.
    panel.update();
    ratio.slider->setValue(1.0, juce::dontSendNotification);
    // Same key, so update() leaves the hand-moved slider at 1.0.
    panel.update();
    EXPECT_EQ(ratio.slider->getValue(), 1.0);
    // Emptying the key forces the next update() to set every control again, putting the ratio
    // slider back on its step, 5.5.
    panel.stateKey = {};
    panel.update();
    EXPECT_EQ(ratio.slider->getValue(), 5.5);
}

TEST(ToneValueTexts, FormattersWriteTheirUnits)
{
    VexolinProcessor processor;
    // Never placed: the formatters work without layout or look.
    TonePanel panel(processor);
    struct Case
    {
        const char* group;
        const char* label;
        float value;
        const char* text;
    };
    // Worked examples: LEVEL 0.2 gives 20 × log10(0.2) ≈ -13.98, printed "-14.0 dB"; CUTOFF
    // switches to "k" at 1000; DECAY to seconds at 1.0 and above; RATE below 3000 and BITS at 16
    // print "CLEAN".
    const Case cases[] = {
        { "FILTER", "CUTOFF", 999.0f, "999" },      { "FILTER", "CUTOFF", 1000.0f, "1.0k" },
        { "OUTPUT", "LEVEL", 1.0f, "0.0 dB" },      { "OUTPUT", "LEVEL", 0.2f, "-14.0 dB" },
        { "FM", "DECAY", 0.5f, "500 ms" },          { "FM", "DECAY", 1.6f, "1.60 s" },
        { "OSC", "OCTAVE", 1.0f, "+1" },            { "OSC", "OCTAVE", 0.0f, "0" },
        { "OSC", "OCTAVE", -2.0f, "-2" },           { "OSC", "WAVE", 4.0f, "ORGAN" },
        { "OUTPUT", "RATE", 2999.0f, "CLEAN" },     { "OUTPUT", "RATE", 3000.0f, "3.0k" },
        { "OUTPUT", "BITS", 16.0f, "CLEAN" },       { "OUTPUT", "BITS", 15.0f, "15 BIT" },
        { "OSC", "WIDTH", 0.5f, "50%" },            { "OSC", "DETUNE", 6.0f, "6.0 c" },
        { "FM", "RATIO", 2.0f, "x2.0" },            { "FM", "INDEX", 1.25f, "1.25" },
        { "FILTER", "ENV", 2.0f, "+2.0 oct" },      { "VIBRATO", "RATE", 5.5f, "5.5 Hz" },
        { "VIBRATO", "DEPTH", 0.25f, "0.25 st" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.group) + " " + c.label + " " + std::to_string(c.value));
        EXPECT_EQ(controlNamed(panel, c.group, c.label).formatter(c.value), c.text);
    }
}

TEST_F(PanelTest, ToneLayoutFlowsInTwoRows)
{
    TonePanel panel(*processor);
    place(panel);
    // Pinned rectangles: the first row of knobs sits at y = 46 and the second at y = 118; ORGAN
    // drawbars are 24 × 44, taller than the 32 × 32 knobs.
    EXPECT_EQ(controlNamed(panel, "OSC", "WAVE").slider->getBounds(), juce::Rectangle<int>(22, 46, 32, 32));
    EXPECT_EQ(controlNamed(panel, "OUTPUT", "LEVEL").slider->getBounds(), juce::Rectangle<int>(948, 46, 32, 32));
    EXPECT_EQ(controlNamed(panel, "ORGAN", "2 2/3'").slider->getBounds(), juce::Rectangle<int>(284, 118, 24, 44));
    EXPECT_EQ(controlNamed(panel, "VIBRATO", "DEPTH").slider->getBounds(), juce::Rectangle<int>(442, 118, 32, 32));
    // CHORUS and ENSEMBLE are stacked 26 pixels apart in the second row.
    EXPECT_EQ(panel.chorusButton.getBounds(), juce::Rectangle<int>(508, 128, 76, 22));
    EXPECT_EQ(panel.ensembleButton.getBounds(), juce::Rectangle<int>(508, 154, 76, 22));
}

// --- Rendered panels ----------------------------------------------------------------------------------

TEST_F(PanelTest, DrumPanelRendersSelectedDrumAndSteps)
{
    DrumPanel panel(*processor);
    place(panel);
    const auto image = render(panel);
    savePng(image, "vexolin-drum-panel.png");

    EXPECT_TRUE(pixelIs(image, 0, 0, juce::Colour(0xff8e8379)));   // corner outside the well
    EXPECT_TRUE(pixelIs(image, 520, 130, kWell));                   // the well
    EXPECT_TRUE(pixelIs(image, 16, 45, kAmber));                    // KICK selected
    // The second name box, not selected, keeps the unlit colour while KICK's box shows amber.
    EXPECT_TRUE(pixelIs(image, 12 + 64 + 4, 45, juce::Colour(0xff3a3531)));
    // Step 0 of the kick is set: pressed look, darker ivory; step 1 is a rest, bright ivory at its top.
    const juce::Colour ivory(0xfff0ebdd);
    EXPECT_TRUE(pixelIs(image, 12 + 5, 73, ivory.darker(0.3f), 8));
    EXPECT_TRUE(pixelIs(image, 12 + 64 + 5, 71, ivory, 8));
    EXPECT_TRUE(pixelIs(image, 984, 14, juce::Colour(0xff3a3531))); // CLOSE, unlit
}

TEST_F(PanelTest, DrumPanelRendersTuneMode)
{
    DrumPanel panel(*processor);
    place(panel);
    press(panel.tuneButton);
    panel.tuneKnobs[1]->setValue(3.0, juce::sendNotificationSync);
    // update() after the knob change, so the render shows the panel's refreshed tune state.
    panel.update();
    const auto image = render(panel);
    savePng(image, "vexolin-drum-panel-tune.png");
    EXPECT_TRUE(pixelIs(image, 780, 12, kAmber)); // TUNE lit
    // No step cells in tune mode: the well shows under the knobs' row.
    EXPECT_TRUE(pixelIs(image, 12 + 2, 118, kWell));
}

TEST_F(PanelTest, LinePanelRendersNotes)
{
    LinePanel panel(*processor, VX::Bass);
    place(panel);
    // Set after place() with no update(): the render below still shows it, so the grid is painted
    // from the processor's line.
    processor->setPartLine(VX::Bass, 0, "R.......R.R.....");
    const auto image = render(panel);
    savePng(image, "vexolin-bass-panel.png");
    const juce::Colour note(0xffc96a76);
    const int rowH = 12; // 144 / 12 rows
    // Column centres are at 92 + 59 × step + 30 and row centres at 32 + 12 × row + 6.
    EXPECT_TRUE(pixelIs(image, 92 + 30, 32 + rowH / 2, note));            // ROOT at step 0
    EXPECT_TRUE(pixelIs(image, 92 + 59 + 30, 32 + rowH / 2, juce::Colour(0xff27231f))); // rest at step 1
    // The row below ROOT at step 0 stays empty: one symbol fills one cell.
    EXPECT_TRUE(pixelIs(image, 92 + 30, 32 + rowH + rowH / 2, juce::Colour(0xff221f1c)));
}

TEST_F(PanelTest, TonePanelRendersItsSwitches)
{
    setParameter(*processor, "soloTone", 1.0f); // E.Piano: chorus on
    TonePanel panel(*processor);
    place(panel);
    const auto image = render(panel);
    savePng(image, "vexolin-tone-panel.png");
    EXPECT_TRUE(pixelIs(image, 512, 134, kAmber));                      // CHORUS lit
    EXPECT_TRUE(pixelIs(image, 512, 160, juce::Colour(0xff3a3531)));    // ENSEMBLE unlit
    // The solo part button is lit, as the panel starts on the solo part.
    EXPECT_TRUE(pixelIs(image, 282, 12, kAmber));                   // SOLO lit
    // The OSC group's frame runs down the well's left side.
    EXPECT_GT(std::max(image.getPixelAt(12, 60).getBrightness(), image.getPixelAt(13, 60).getBrightness()),
              kWell.getBrightness() + 0.05f);
}

// --- Through the audio thread -------------------------------------------------------------------------

float peakOf(const std::vector<float>& samples)
{
    // Largest absolute sample; 0 for an empty buffer, which the silence check would also pass.
    float peak = 0.0f;
    for (float v : samples)
        peak = std::max(peak, std::abs(v));
    return peak;
}

TEST(PanelsWithAudio, TuningADrumSoundsItAndPickingASectionPlaysIt)
{
    VXTest::ProcessorHarness h;
    DrumPanel panel(*h.processor);
    // Laid out without place(), so no look is set; only the audio result matters here.
    panel.setBounds(0, 0, 1052, 182);
    panel.update();

    std::vector<float> left;
    h.run(h.ms(200), {}, &left);
    // Exactly zero: while stopped nothing is heard.
    ASSERT_EQ(peakOf(left), 0.0f); // stopped and silent

    press(panel.tuneButton);
    // Turning a knob sounds the drum even while stopped, giving a non-zero peak.
    panel.tuneKnobs[0]->setValue(2.0, juce::sendNotificationSync); // the kick sounds at its new tuning
    // Emptied first, so the peak comes only from the block after the knob move.
    left.clear();
    h.run(h.ms(200), {}, &left);
    EXPECT_GT(peakOf(left), 0.05f);
    // Leaves tune mode so the section buttons below are back.
    press(panel.tuneButton);

    // While stopped a section choice sends nothing; while running it changes the variation.
    press(*panel.sectionButtons[2]);
    h.run(h.ms(50));
    EXPECT_EQ(h.processor->uiVariation.load(), 0);
    // Stopped: the variation stays 0 and -1 marks that none is pending.
    EXPECT_EQ(h.processor->uiPendingVariation.load(), -1);

    // Starting goes through the processor's action queue, handled during the next run.
    h.processor->pushAction(VX::StartStop, 0);
    h.run(h.ms(50));
    ASSERT_TRUE(h.processor->uiRunning.load());
    press(*panel.sectionButtons[2]);
    h.run(h.ms(50));
    // Either outcome is accepted: the variation may already be 2 or still be pending as 2.
    EXPECT_TRUE(h.processor->uiVariation.load() == 2 || h.processor->uiPendingVariation.load() == 2);
}

TEST_F(PanelTest, DrumPanelOutlinesTheStepJustPlayedOnlyInTheSoundingSection)
{
    DrumPanel panel(*processor);
    place(panel);
    processor->uiRunning = true;
    processor->uiSection = 1; // main
    processor->uiVariation = 0;
    processor->uiStep = 3;     // step 2 was just played
    // The column of step 2's cell, as 12 + 64 × 2 plus an offset into the cell.
    const int x = 12 + 64 * 2 + 29;
    EXPECT_GT(render(panel).getPixelAt(x, 68).getBrightness(), 0.75f);

    // Another variation than the one shown: no outline, only the well.
    processor->uiVariation = 1;
    EXPECT_TRUE(pixelIs(render(panel), x, 68, kWell));
    processor->uiVariation = 0;
    processor->uiSection = 3; // break bar
    EXPECT_TRUE(pixelIs(render(panel), x, 68, kWell));
}

TEST_F(PanelTest, LinePanelMarksThePlayingColumn)
{
    LinePanel panel(*processor, VX::Bass);
    place(panel);
    // Centre of step 5's column: 92 + 59 × 5 + 30.
    const int x = 92 + 59 * 5 + 30;
    const auto quiet = render(panel).getPixelAt(x, 160);
    processor->uiRunning = true;
    processor->uiVariation = 0;
    processor->uiStep = 6; // step 5 was just played
    const auto lit = render(panel).getPixelAt(x, 160);
    // The playing column is drawn at least 0.03 brighter than when stopped.
    EXPECT_GT(lit.getBrightness(), quiet.getBrightness() + 0.03f);
}
} // namespace
