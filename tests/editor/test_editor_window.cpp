/*
 * Checks the editor window through EditorFixture, which supplies the editor, its processor and
 * helpers such as click, refresh and harness->set. The tests cover the fixed size, where every
 * control sits, the tab banks and their colours, which panel and tabs show at a time, keyboard
 * focus, and pixels read from component snapshots. Tables of cases (placements, banks, pixels,
 * splits, font styles) drive most tests, each row under SCOPED_TRACE so that a failure names its
 * row. Image tests paint the editor or single tabs into a juce::Image and measure ink: columns
 * brighter than a background, bounding boxes of light pixels, and a shear search that finds how
 * far strokes lean. The TitleType tests need no fixture; they check the bold slanted face chosen
 * for the title, and that drawing it slanted leans forward while staying bold.
 */
#include "EditorHarness.h"

#include <content/Rhythms.h>

#include <vector>

using VXTest::EditorFixture;

namespace
{
// One expected rectangle per control, in editor coordinates, with the name that SCOPED_TRACE
// prints when the bounds differ.
struct Placement
{
    const char* name;
    // A plain function pointer, so only captureless lambdas fit here. Array members such as
    // customButtons[3] are returned as they are, while single members need their address taken.
    juce::Component* (*get)(VexolinEditor&);
    juce::Rectangle<int> bounds;
};

// drumPanel and tonePanel share one rectangle, so the panels overlap and must be shown one at a
// time, as OnePanelAtATime checks.
const Placement kPlacements[] = {
    { "drumsFader", [](VexolinEditor& e) -> juce::Component* { return &e.drumsFader; }, { 270, 46, 96, 30 } },
    { "soloFader", [](VexolinEditor& e) -> juce::Component* { return &e.soloFader; }, { 588, 46, 96, 30 } },
    { "speakerButton", [](VexolinEditor& e) -> juce::Component* { return &e.speakerButton; }, { 690, 26, 50, 58 } },
    { "demoButton", [](VexolinEditor& e) -> juce::Component* { return &e.demoButton; }, { 746, 26, 58, 58 } },
    { "tempoLcd", [](VexolinEditor& e) -> juce::Component* { return &e.tempoLcd; }, { 820, 38, 74, 44 } },
    { "tempoUpButton", [](VexolinEditor& e) -> juce::Component* { return &e.tempoUpButton; }, { 898, 37, 28, 24 } },
    { "tempoDownButton", [](VexolinEditor& e) -> juce::Component* { return &e.tempoDownButton; }, { 898, 61, 28, 24 } },
    { "tapButton", [](VexolinEditor& e) -> juce::Component* { return &e.tapButton; }, { 928, 38, 40, 46 } },
    { "chordLcd", [](VexolinEditor& e) -> juce::Component* { return &e.chordLcd; }, { 976, 38, 108, 44 } },
    { "customButtons[3]", [](VexolinEditor& e) -> juce::Component* { return e.customButtons[3]; }, { 1010, 108, 58, 18 } },
    { "harmonyButtons[1]", [](VexolinEditor& e) -> juce::Component* { return e.harmonyButtons[1]; }, { 922, 108, 38, 18 } },
    { "startButton", [](VexolinEditor& e) -> juce::Component* { return &e.startButton; }, { 32, 308, 62, 60 } },
    { "variationButtons[3]", [](VexolinEditor& e) -> juce::Component* { return e.variationButtons[3]; }, { 380, 308, 52, 60 } },
    { "fillButton", [](VexolinEditor& e) -> juce::Component* { return &e.fillButton; }, { 436, 308, 52, 60 } },
    { "breakButton", [](VexolinEditor& e) -> juce::Component* { return &e.breakButton; }, { 492, 308, 52, 60 } },
    { "chordModeButtons[2]", [](VexolinEditor& e) -> juce::Component* { return e.chordModeButtons[2]; }, { 716, 308, 50, 60 } },
    { "splitButton", [](VexolinEditor& e) -> juce::Component* { return &e.splitButton; }, { 948, 308, 50, 60 } },
    { "volumeFader", [](VexolinEditor& e) -> juce::Component* { return &e.volumeFader; }, { 1010, 330, 80, 30 } },
    { "loopLengthButtons[3]", [](VexolinEditor& e) -> juce::Component* { return e.loopLengthButtons[3]; }, { 348, 402, 44, 60 } },
    { "loopArrButton", [](VexolinEditor& e) -> juce::Component* { return &e.loopArrButton; }, { 402, 402, 64, 60 } },
    { "looperLcd", [](VexolinEditor& e) -> juce::Component* { return &e.looperLcd; }, { 480, 414, 130, 44 } },
    { "echoSyncButton", [](VexolinEditor& e) -> juce::Component* { return &e.echoSyncButton; }, { 698, 402, 52, 60 } },
    { "echoTimeKnob", [](VexolinEditor& e) -> juce::Component* { return &e.echoTimeKnob; }, { 772, 414, 42, 42 } },
    { "reverbKnob", [](VexolinEditor& e) -> juce::Component* { return &e.reverbKnob; }, { 1007, 414, 42, 42 } },
    { "drumPanel", [](VexolinEditor& e) -> juce::Component* { return &e.drumPanel; }, { 24, 104, 1052, 182 } },
    { "tonePanel", [](VexolinEditor& e) -> juce::Component* { return &e.tonePanel; }, { 24, 104, 1052, 182 } },
    { "keyboard", [](VexolinEditor& e) -> juce::Component* { return &e.keyboard; }, { 24, 504, 1052, 182 } },
    { "tinsel", [](VexolinEditor& e) -> juce::Component* { return &e.tinsel; }, { 0, 0, 1100, 34 } },
};

// Returns true for an empty bank, so the tab counts are checked separately in
// WindowIsFixedAndStartsClosed.
bool allVisible(const juce::OwnedArray<TabButton>& bank)
{
    for (auto* t : bank)
        if (!t->isVisible())
            return false;
    return true;
}
} // namespace

// A currentPanel of -1 means no edit panel is open. The echo time attachment and lastEchoSync also
// start unset until the timer first runs; TimerRunsOnTheMessageLoop sees the attachment made.
TEST_F(EditorFixture, WindowIsFixedAndStartsClosed)
{
    EXPECT_EQ(editor->getWidth(), 1100);
    EXPECT_EQ(editor->getHeight(), 700);
    EXPECT_FALSE(editor->isResizable());
    EXPECT_EQ(editor->currentPanel, -1);
    for (juce::Component* panel : { (juce::Component*) &editor->drumPanel, (juce::Component*) &editor->bassPanel,
                                    (juce::Component*) &editor->chordPanel, (juce::Component*) &editor->tonePanel })
        EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(editor->tinsel.isVisible());
    EXPECT_EQ(editor->echoTimeAttachment, nullptr);
    EXPECT_EQ(editor->lastEchoSync, -1);
    for (auto* bank : { &editor->rhythmTabs, &editor->bassTabs, &editor->chordTabs, &editor->toneTabs })
        EXPECT_TRUE(allVisible(*bank));
    EXPECT_EQ(editor->rhythmTabs.size(), 16);
    EXPECT_EQ(editor->bassTabs.size(), 8);
    EXPECT_EQ(editor->chordTabs.size(), 8);
    EXPECT_EQ(editor->toneTabs.size(), 16);
    EXPECT_EQ(editor->keyboard.getLowestVisibleKey(), 48);
    // The key width is the keyboard's 1052-pixel width from kPlacements divided by 29, compared as
    // a float.
    EXPECT_FLOAT_EQ(editor->keyboard.getKeyWidth(), static_cast<float>(1052 / 29.0));
}

// getBounds is relative to the parent, so this also holds each control to its direct parent's
// origin.
TEST_F(EditorFixture, EveryControlSitsAtItsRectangle)
{
    for (const auto& row : kPlacements)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.get(*editor)->getBounds(), row.bounds);
    }
}

// firstX is the left edge of a bank's first tab. Each bank splits evenly into a top and a bottom
// row.
TEST_F(EditorFixture, BanksFillTwoRowsWithTheirColours)
{
    struct Bank
    {
        const char* name;
        juce::OwnedArray<TabButton>* tabs;
        int firstX;
    };
    const Bank banks[] = { { "rhythm", &editor->rhythmTabs, 34 }, { "bass", &editor->bassTabs, 378 },
                           { "chord", &editor->chordTabs, 570 }, { "tone", &editor->toneTabs, 762 } };
    for (const auto& bank : banks)
    {
        // half is the row length: 8 for the 16 rhythm and tone tabs, 4 for the 8 bass and chord
        // tabs.
        const int half = bank.tabs->size() / 2;
        for (int i = 0; i < bank.tabs->size(); ++i)
        {
            SCOPED_TRACE(juce::String(bank.name) + " tab " + juce::String(i));
            const auto* tab = (*bank.tabs)[i];
            // Tabs step 38 pixels across (36 wide plus a 2-pixel gap), and the bottom row starts
            // at 202 = 126 + 76, directly under the top row. For example, rhythm tab 9 has 9 % 8 =
            // 1, so x = 34 + 38 = 72 and y = 202.
            EXPECT_EQ(tab->getBounds(), juce::Rectangle<int>(bank.firstX + 38 * (i % half), i < half ? 126 : 202, 36, 76));
            EXPECT_EQ(tab->topRow, i < half);
            // Tabs must not toggle themselves when clicked, so their state comes only from the
            // editor.
            EXPECT_FALSE(tab->getClickingTogglesState());
        }
    }
    // The rhythm tabs take their colour code and caption straight from the factory rhythm table,
    // in the same order.
    const auto& rhythms = VX::factoryRhythms();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(editor->rhythmTabs[i]->colourCode, rhythms[static_cast<size_t>(i)].style);
        EXPECT_EQ(editor->rhythmTabs[i]->label, juce::String(rhythms[static_cast<size_t>(i)].name));
    }
    // One colour code character per tone tab, read by index.
    const juce::String toneColours = "iiirrrbbiirrbbbb";
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(editor->toneTabs[i]->colourCode, static_cast<char>(toneColours[i])) << "tone tab " << i;
    EXPECT_EQ(editor->bassTabs[2]->colourCode, 'r');
    EXPECT_EQ(editor->chordTabs[7]->colourCode, 'b');
}

TEST_F(EditorFixture, ButtonsCarryTheirLabels)
{
    EXPECT_EQ(editor->variationButtons[2]->label, "VAR");
    EXPECT_EQ(editor->variationButtons[2]->subLabel, "3");
    EXPECT_EQ(editor->chordModeButtons[3]->label, "F.BASS");
    EXPECT_EQ(editor->loopLengthButtons[0]->label, "8");
    EXPECT_EQ(editor->loopLengthButtons[0]->subLabel, "BARS");
    EXPECT_EQ(editor->harmonyButtons[2]->label, "3 NOTES");
    EXPECT_EQ(editor->customButtons[0]->label, "CUSTOM");
    EXPECT_EQ(editor->startButton.colour, juce::Colour(0xff8a3d48));
    EXPECT_EQ(editor->startButton.ledColour, juce::Colour(0xffff4d3b));
    for (auto* b : { &editor->tempoDownButton, &editor->tempoUpButton, &editor->tapButton })
        EXPECT_FALSE(b->hasLed);
    EXPECT_TRUE(editor->startButton.hasLed);
    EXPECT_EQ(editor->drumPanel.title, "DRUMS  CUSTOM");
}

// Opening any panel hides every bank tab and the custom and harmony buttons, while the start
// button and keyboard stay visible.
TEST_F(EditorFixture, OnePanelAtATime)
{
    for (int index = 0; index < 4; ++index)
    {
        SCOPED_TRACE(index);
        editor->showPanel(index);
        EXPECT_EQ(editor->currentPanel, index);
        EXPECT_EQ(editor->drumPanel.isVisible(), index == 0);
        EXPECT_EQ(editor->bassPanel.isVisible(), index == 1);
        EXPECT_EQ(editor->chordPanel.isVisible(), index == 2);
        EXPECT_EQ(editor->tonePanel.isVisible(), index == 3);
        for (auto* bank : { &editor->rhythmTabs, &editor->bassTabs, &editor->chordTabs, &editor->toneTabs })
            for (auto* tab : *bank)
                EXPECT_FALSE(tab->isVisible());
        for (auto* b : editor->customButtons)
            EXPECT_FALSE(b->isVisible());
        for (auto* b : editor->harmonyButtons)
            EXPECT_FALSE(b->isVisible());
        // The rest of the panel stays usable while an edit panel is open.
        EXPECT_TRUE(editor->startButton.isVisible());
        EXPECT_TRUE(editor->keyboard.isVisible());
    }
    // Closing with -1 restores every tab and button that opening a panel hid.
    editor->showPanel(-1);
    EXPECT_EQ(editor->currentPanel, -1);
    EXPECT_FALSE(editor->tonePanel.isVisible());
    for (auto* bank : { &editor->rhythmTabs, &editor->bassTabs, &editor->chordTabs, &editor->toneTabs })
        EXPECT_TRUE(allVisible(*bank));
    EXPECT_TRUE(editor->customButtons[3]->isVisible());
    EXPECT_TRUE(editor->harmonyButtons[0]->isVisible());
}

// Clicking customButtons[1] opens panel 1 (bass), and that panel's close button returns
// currentPanel to -1.
TEST_F(EditorFixture, CustomAndCloseButtonsSwitchPanels)
{
    click(*editor->customButtons[1]);
    EXPECT_EQ(editor->currentPanel, 1);
    EXPECT_TRUE(editor->bassPanel.isVisible());
    click(editor->bassPanel.closeButton);
    EXPECT_EQ(editor->currentPanel, -1);
    EXPECT_FALSE(editor->bassPanel.isVisible());

    // The bass panel's TONE opens the tone panel on the bass part; CUSTOM over the tones on the solo part.
    editor->showPanel(1);
    // The callback is asserted first because calling an empty std::function would throw.
    ASSERT_TRUE(editor->bassPanel.toneCallback);
    editor->bassPanel.toneCallback();
    EXPECT_EQ(editor->currentPanel, 3);
    EXPECT_EQ(editor->tonePanel.part, 0);
    editor->showPanel(-1);
    // After closing, customButtons[3] opens the tone panel on part 2. The chord panel's tone
    // callback then switches the tone panel to part 1.
    click(*editor->customButtons[3]);
    EXPECT_EQ(editor->currentPanel, 3);
    EXPECT_EQ(editor->tonePanel.part, 2);
    editor->chordPanel.toneCallback();
    EXPECT_EQ(editor->tonePanel.part, 1);
}

// Clicking buttons, tabs, faders, knobs and harmony buttons must leave the focus on the keyboard,
// so playing notes from the computer keys never stops.
TEST_F(EditorFixture, OnlyTheKeyboardTakesTheFocus)
{
    editor->keyboard.grabKeyboardFocus();
    ASSERT_TRUE(editor->keyboard.hasKeyboardFocus(false));
    for (juce::Component* c : { (juce::Component*) &editor->startButton, (juce::Component*) editor->rhythmTabs[3],
                                (juce::Component*) &editor->drumsFader, (juce::Component*) &editor->echoLevelKnob,
                                (juce::Component*) editor->harmonyButtons[1] })
    {
        click(*c);
        EXPECT_TRUE(editor->keyboard.hasKeyboardFocus(false)) << c->getName();
    }
    // Only direct children are checked here, so the close button inside drumPanel is checked on
    // its own below.
    for (auto* child : editor->getChildren())
    {
        if (child != &editor->keyboard)
        {
            EXPECT_FALSE(child->getWantsKeyboardFocus()) << child->getName();
        }
    }
    EXPECT_FALSE(editor->drumPanel.closeButton.getWantsKeyboardFocus());
    EXPECT_TRUE(editor->keyboard.getWantsKeyboardFocus());

    // With nothing focused, the refresh hands the focus back to the keyboard.
    editor->keyboard.giveAwayKeyboardFocus();
    // refresh is the fixture's step that drives the editor's periodic update; with nothing focused
    // it must return the focus to the keyboard.
    refresh();
    EXPECT_TRUE(editor->keyboard.hasKeyboardFocus(false));
}

// echoSync is switched on before the refresh so that the snapshot shows the panel in that state.
TEST_F(EditorFixture, SnapshotShowsThePanel)
{
    processor().parameters.getParameter("echoSync")->setValueNotifyingHost(1.0f);
    refresh();
    const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ(image.getWidth(), 1100);
    ASSERT_EQ(image.getHeight(), 700);

    juce::File file("/tmp/vexolin_editor.png");
    // juce::FileOutputStream appends to an existing file, so the old image is deleted first to
    // leave a single fresh PNG.
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));

    struct Pixel
    {
        const char* what;
        int x, y;
        juce::uint32 argb;
    };
    // Exact ARGB values at fixed points of flat areas; gradients and text are tested with
    // tolerances below instead.
    const Pixel pixels[] = {
        { "header strip", 400, 85, 0xff655d55 },
        { "rhythm bank well", 28, 280, 0xff1e1b19 },
        { "tone bank well", 1070, 280, 0xff1e1b19 },
        { "keyboard well", 20, 600, 0xff141210 },
        { "section box name patch", 262, 378, 0xff8c8176 },
    };
    for (const auto& p : pixels)
    {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(image.getPixelAt(p.x, p.y).getARGB(), p.argb);
    }
    // The panel body is the gradient between its two colours; the LCD face is green.
    const auto body = image.getPixelAt(6, 350);
    // Within 8 of 0x8c on red, which allows for the gradient at that row.
    EXPECT_NEAR(body.getRed(), 0x8c, 8);
    const auto face = image.getPixelAt(editor->tempoLcd.getX() + 5, editor->tempoLcd.getBottom() - 6);
    EXPECT_GT(face.getGreen(), face.getRed() + 40);
    // A white key, with chord mode on its chord side is tinted.
    const auto soloKey = image.getPixelAt(1000, 660);
    EXPECT_GT(soloKey.getBlue(), 200);
}

TEST_F(EditorFixture, TimerRunsOnTheMessageLoop)
{
    // A 33 ms timer; pumpUntil runs the message loop until the editor has ticked at least five
    // times.
    editor->startTimer(33);
    VXTest::pumpUntil([&] { return editor->tick >= 5; });
    EXPECT_GE(editor->tick, 5);
    // The echo time attachment, null at start, exists once the timer has run.
    EXPECT_NE(editor->echoTimeAttachment, nullptr);
    EXPECT_EQ(editor->tempoLcd.line1, "112");
}

// The marker pixel sits 10 pixels above the keyboard at the split key's left edge. Each case
// expects either the marker colour or the keyboard well colour there.
TEST_F(EditorFixture, SplitMarkerOnlyWhileChordsAreRead)
{
    struct Case
    {
        const char* name;
        float chordMode;
        int looperState;
        float split;
        bool marker;
    };
    const Case cases[] = {
        { "fingered", 2.0f, 0, 60.0f, true },
        { "chord recognition off", 0.0f, 0, 60.0f, false },
        { "looper plays back", 2.0f, 3, 60.0f, false },
        { "split moved to 72", 1.0f, 0, 72.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        harness->set("chordMode", c.chordMode);
        harness->set("split", c.split);
        processor().uiLooperState = c.looperState;
        // No refresh between cases; the parameter and looper state set above must already show in
        // a fresh snapshot.
        const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
        const auto& k = editor->keyboard;
        // getKeyStartPosition is relative to the keyboard, so the keyboard's x is added to get
        // editor coordinates.
        const int x = k.getX() + static_cast<int>(k.getKeyStartPosition(static_cast<int>(c.split)));
        const auto pixel = image.getPixelAt(x, k.getY() - 10);
        EXPECT_EQ(pixel.getARGB(), c.marker ? 0xffff5a3au : 0xff141210u);
    }
}

namespace
{
// Label ink over the keyboard well: brighter than the well.
bool labelInk(juce::Colour c)
{
    // The well colour's channel sum (0x14 + 0x12 + 0x10 = 54) plus 60, giving a threshold of 114.
    return c.getRed() + c.getGreen() + c.getBlue() > 0x14 + 0x12 + 0x10 + 60;
}

// Measures the width of a caption in the same 9.5-point bold font the labels use, so that the
// expected label spans follow the font.
float labelWidth(const char* text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font(9.5f, true), text, 0.0f, 0.0f);
    // The last argument includes whitespace in the bounding box, so trailing spaces would count
    // toward the width.
    return glyphs.getBoundingBox(0, -1, true).getWidth();
}
} // namespace

// The hand labels keep their places beside the split marker at every split, with clear space between
// them and the help line, which is still shown.
TEST_F(EditorFixture, HandLabelsStandClearOfTheHelpLine)
{
    harness->set("chordMode", 2.0f);
    // Rounded up, so an expected label span is never narrower than the painted text.
    const int chordWidth = static_cast<int>(std::ceil(labelWidth("CHORD HAND")));
    const int soloWidth = static_cast<int>(std::ceil(labelWidth("SOLO HAND")));
    const auto& k = editor->keyboard;
    for (int split : { 48, 53, 60, 64, 67, 70, 72, 74, 76, 79, 84 })
    {
        SCOPED_TRACE(split);
        harness->set("split", static_cast<float>(split));
        const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
        VXControls::savePicture(image.getClippedImage(k.getBounds().withTop(k.getY() - 16).withHeight(24)),
                                ("keyboard_labels_split_" + std::to_string(split) + ".png").c_str());
        // n is the marker's x in editor coordinates, truncated to whole pixels.
        const int n = static_cast<int>(static_cast<float>(k.getX()) + k.getKeyStartPosition(split));

        // Columns with label ink in the strip over the keys; the marker's own columns are left out.
        std::vector<bool> ink(static_cast<size_t>(image.getWidth()), false);
        // Scans the 12 rows from 15 to 4 pixels above the keys. Columns within 8 pixels of the
        // marker are skipped so that the marker itself is not counted as label ink.
        for (int x = k.getX(); x < k.getRight(); ++x)
            for (int y = k.getY() - 15; y < k.getY() - 3; ++y)
                if (std::abs(x - n) > 8 && labelInk(image.getPixelAt(x, y)))
                    ink[static_cast<size_t>(x)] = true;
        // Counts ink columns in the inclusive range [from, to], clamped to the image. A range that
        // starts below 0 or runs past the right edge is counted safely.
        auto inkIn = [&ink](int from, int to) {
            int count = 0;
            for (int x = std::max(from, 0); x <= to && x < static_cast<int>(ink.size()); ++x)
                count += ink[static_cast<size_t>(x)] ? 1 : 0;
            return count;
        };

        // CHORD HAND is expected to end 12 pixels left of the marker and SOLO HAND to start 12
        // pixels right of it. Each test allows 2 to 12 pixels of clear space beyond these spans.
        const int chordLeft = n - 12 - chordWidth;
        const int soloRight = n + 12 + soloWidth;
        // At low splits such as 48, the lowest visible key, the chord label would start left of
        // the keyboard, so its checks are skipped there.
        if (chordLeft >= k.getX())
        {
            EXPECT_GT(inkIn(chordLeft, n - 12), chordWidth / 2) << "CHORD HAND ends 12 pixels left of the marker";
            EXPECT_EQ(inkIn(chordLeft - 12, chordLeft - 2), 0) << "clear space left of CHORD HAND";
        }
        EXPECT_GT(inkIn(n + 12, soloRight), soloWidth / 2) << "SOLO HAND starts 12 pixels right of the marker";
        EXPECT_EQ(inkIn(soloRight + 2, soloRight + 12), 0) << "clear space right of SOLO HAND";
        // The help line is whatever ink lies outside both label spans. It must cover more than 150
        // columns.
        const int helpInk = inkIn(k.getX(), chordLeft - 2) + inkIn(soloRight + 2, k.getRight());
        EXPECT_GT(helpInk, 150) << "the help line is shown";
    }
}

// Every bank caption fits inside its own tab, with a clear column at each side, so neighbouring
// captions never touch; the tabs themselves keep their size.
TEST_F(EditorFixture, TabCaptionsFitInsideTheirTabs)
{
    // A 10-pixel border around each tab, so ink that spills past the tab's edges is still caught.
    constexpr int margin = 10;
    for (auto* bank : { &editor->rhythmTabs, &editor->bassTabs, &editor->chordTabs, &editor->toneTabs })
    {
        for (auto* tab : *bank)
        {
            SCOPED_TRACE(tab->label.toStdString());
            ASSERT_EQ(tab->getWidth(), 36);
            ASSERT_EQ(tab->getHeight(), 76);

            // Painted with room all round, so that nothing drawn outside the tab is lost.
            juce::Image image(juce::Image::ARGB, tab->getWidth() + 2 * margin, tab->getHeight() + 2 * margin, true);
            {
                // The Graphics is scoped so that it is destroyed, and all drawing is finished,
                // before the image is read.
                juce::Graphics g(image);
                g.setOrigin(margin, margin);
                tab->paintEntireComponent(g, true);
            }
            // The caption is the 20-pixel strip at the top of a top-row tab or at the bottom of a
            // bottom-row tab.
            const auto caption = juce::Rectangle<int>(margin, margin, tab->getWidth(), 20)
                                     .withY(tab->topRow ? margin : margin + tab->getHeight() - 20);
            // Light ink on the caption's side of the cap (the cap's dark shadow does not count).
            const auto side = tab->topRow ? image.getBounds().withBottom(caption.getBottom() + 1)
                                          : image.getBounds().withTop(caption.getY() - 1);
            // Bright, mostly opaque pixels count as caption ink. boundsOf returns their box within
            // the clipped image, and adding side's position moves it into image coordinates.
            const auto box = VXControls::boundsOf(image.getClippedImage(side), [](juce::Colour c) {
                return c.getAlpha() > 0x20 && c.getRed() + c.getGreen() + c.getBlue() > 450;
            }) + side.getPosition();
            ASSERT_FALSE(box.isEmpty());
            // At least one clear column is required at each side, which keeps captions of
            // neighbouring tabs from touching.
            EXPECT_GE(box.getX(), caption.getX() + 1) << "clear of the left edge";
            EXPECT_LE(box.getRight(), caption.getRight() - 1) << "clear of the right edge";
            EXPECT_GE(box.getY(), caption.getY());
            EXPECT_LE(box.getBottom(), caption.getBottom());
        }
    }
}

// Each case gives a family's listed style names and the one expected. The test requires "Bold
// Oblique" over "Condensed Bold Oblique" even though the latter is listed first; an empty result
// means the family has no slanted bold.
TEST(TitleType, BoldSlantedStyleIsPickedFromTheFamilysOwnNames)
{
    struct Case
    {
        const char* family;
        juce::StringArray styles;
        const char* expected;
    };
    const Case cases[] = {
        { "DejaVu Sans", { "Book", "Bold", "Oblique", "Condensed Bold Oblique", "Bold Oblique", "ExtraLight" }, "Bold Oblique" },
        { "Liberation Sans", { "Regular", "Italic", "Bold", "Bold Italic" }, "Bold Italic" },
        { "one-word names", { "Regular", "Bold", "BoldItalic" }, "BoldItalic" },
        { "no slanted bold", { "Book", "Bold", "Oblique" }, "" },
        { "no styles", {}, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.family);
        EXPECT_EQ(boldSlantedStyle(c.styles), c.expected);
    }
}

// The title's face is the system's own slanted bold where its sans-serif family lists one (the fonts
// that scripts/setup installs do), and its upright bold otherwise.
TEST(TitleType, TitleFaceIsTheFamilysSlantedBold)
{
    // The family is the one the regular bold title font resolves to, so the expectation follows
    // whatever fonts are installed.
    const auto family = font(34.0f, true).getTypefacePtr()->getName();
    const auto listed = boldSlantedStyle(juce::Font::findAllTypefaceStyles(family));
    const auto f = boldSlantedFont(34.0f);
    SCOPED_TRACE((family + " lists \"" + listed + "\"").toStdString());
    EXPECT_TRUE(f.isBold());
    EXPECT_FLOAT_EQ(f.getHeight(), 34.0f);
    // The font must be italic exactly when the family lists a slanted bold, and its loaded style
    // must match that listed name, or "Bold" when none is listed.
    EXPECT_EQ(f.isItalic(), listed.isNotEmpty());
    // The face the framework loads for it, not a fallback to another style.
    EXPECT_EQ(f.getTypefacePtr()->getStyle(), listed.isNotEmpty() ? listed : juce::String("Bold"));
}

namespace
{
// The title's 0xffdbcfba over the header's 0xff655d55: the pixels more than half way.
bool titleInk(juce::Colour c)
{
    // The threshold is red above (0xdb + 0x65) / 2 = 160, the midpoint between title and header
    // red.
    return c.getRed() > (0xdb + 0x65) / 2;
}

// pixels counts ink pixels and stands for stroke weight; slant is the shear that best straightens
// the strokes.
struct InkShape
{
    int pixels = 0;
    float slant = 0.0f; // horizontal shift per pixel upwards of the strokes: 0 upright, > 0 leaning forward
};

// The slant is the shear that, taken back out of the ink, stands the strokes most nearly upright: the
// one whose column profile is sharpest (the largest sum of squared column counts).
InkShape inkShape(const juce::Image& image)
{
    // Gathers every ink pixel once, so each trial shear only re-bins points instead of re-reading
    // the image.
    std::vector<juce::Point<int>> ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (titleInk(image.getPixelAt(x, y)))
                ink.push_back({ x, y });
    InkShape shape;
    shape.pixels = static_cast<int>(ink.size());
    // The shear pivots on the image's middle row, so the middle row's pixels do not move.
    const float middle = image.getHeight() / 2.0f;
    double sharpest = -1.0;
    // Tries shears from -0.40 to 0.40 in steps of 0.01.
    for (int step = -40; step <= 40; ++step)
    {
        const float shear = step / 100.0f;
        // The shift is at most 0.4 × height / 2, so offsetting by height and sizing the bins as
        // width + 2 × height keeps every index in range. For a 42-pixel image the shift is at most
        // 8.4 pixels.
        std::vector<int> columns(static_cast<size_t>(image.getWidth() + 2 * image.getHeight()), 0);
        for (const auto& p : ink)
            ++columns[static_cast<size_t>(juce::roundToInt(p.x + shear * (p.y - middle)) + image.getHeight())];
        double sharpness = 0.0;
        for (int count : columns)
            sharpness += static_cast<double>(count) * count;
        // The comparison is strict, so among equally sharp shears the most negative one tried is
        // kept.
        if (sharpness > sharpest)
        {
            sharpest = sharpness;
            shape.slant = shear;
        }
    }
    return shape;
}

// "VEXOLIN" on the header's colour, in the title's box, drawn by `draw`.
template <typename Draw>
juce::Image titleBox(Draw draw)
{
    // 240 × 42 matches the snapshot area that TitleInTheHeaderIsBoldAndLeansForward reads from the
    // editor.
    juce::Image image(juce::Image::ARGB, 240, 42, true);
    juce::Graphics g(image);
    // Filling with the header colour gives titleInk the same background as the real header.
    g.fillAll(kHeader);
    g.setColour(juce::Colour(0xffdbcfba));
    draw(g, juce::Rectangle<float>(0.0f, 0.0f, 240.0f, 42.0f));
    return image;
}

juce::Image uprightTitle(const juce::Font& f)
{
    return titleBox([&f](juce::Graphics& g, juce::Rectangle<float> box) {
        g.setFont(f);
        g.drawText("VEXOLIN", box, juce::Justification::centredLeft, true);
    });
}

// Draws through drawSlanted instead of drawText, so the measured lean comes from that drawing path
// whatever face is passed.
juce::Image slantedTitle(const juce::Font& f)
{
    return titleBox([&f](juce::Graphics& g, juce::Rectangle<float> box) {
        drawSlanted(g, "VEXOLIN", box, f, juce::Justification::centredLeft);
    });
}
} // namespace

// Drawn slanted, the title leans forward as far as an oblique face does, in the system's slanted bold
// and, where a family has none, in its upright bold sheared; it keeps the weight of the bold face.
TEST(TitleType, SlantedTitleLeansForwardAndStaysBold)
{
    // plain, the non-bold font, is the weight baseline that a bold result must clearly exceed.
    const auto upright = inkShape(uprightTitle(font(34.0f, true)));
    const auto plain = inkShape(uprightTitle(font(34.0f, false)));
    // Calibrates the measure: an upright bold face must measure within 0.08 of zero.
    ASSERT_NEAR(upright.slant, 0.0f, 0.08f) << "the measure finds upright strokes upright";
    struct Case
    {
        const char* name;
        juce::Font face;
    };
    const Case cases[] = {
        { "the family's slanted bold", boldSlantedFont(34.0f) },
        { "an upright bold, sheared", font(34.0f, true) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto shape = inkShape(slantedTitle(c.face));
        // Each face, drawn slanted, must lean at least 0.12. It must also have over 5/4 of the
        // plain font's ink and over 9/10 of the upright bold's, so shearing keeps the bold weight.
        EXPECT_GE(shape.slant, 0.12f);
        EXPECT_GT(shape.pixels, plain.pixels * 5 / 4) << "bold, not plain";
        EXPECT_GT(shape.pixels, upright.pixels * 9 / 10);
    }
}

// The title in the header as the panel paints it.
TEST_F(EditorFixture, TitleInTheHeaderIsBoldAndLeansForward)
{
    VXControls::savePicture(editor->createComponentSnapshot({ 0, 0, 560, 100 }, true, 2.0f), "header.png");
    // The region 30, 20, 240 × 42 of the editor at scale 1 is measured the same way as the
    // titleBox images.
    const auto title = inkShape(editor->createComponentSnapshot({ 30, 20, 240, 42 }, true, 1.0f));
    const auto plain = inkShape(uprightTitle(font(34.0f, false)));
    EXPECT_GE(title.slant, 0.12f);
    EXPECT_GT(title.pixels, plain.pixels * 5 / 4) << "bold, not plain";
}
