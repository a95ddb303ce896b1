// Front-panel controls as the player sees them: lamps, pressed bodies, tab caps, LCD lines, fader and
// knob caps, and the seasonal garland.
#include "ControlTestSupport.h"

#include "PanelControls.h"
#include "SplitKeyboard.h"
#include "Tinsel.h"

#include <cmath>

using namespace VXControls;

namespace
{
// kLampOff is what the lamp centre must show when the lamp is unlit or in the dark half of a
// blink.
const juce::Colour kLampRed(0xffff4d3b);
const juce::Colour kLampGreen(0xff62ff6e);
const juce::Colour kLampOff(0xff4a1d18);

// Mid-row colour of a vertical gradient filling rows [top, top + height).
juce::Colour gradientAt(juce::Colour top, juce::Colour bottom, float gradientTop, float height, int row)
{
    // t is taken at the pixel's centre: row 18 of a gradient starting at 14 with height 43 gives t
    // = 4.5 / 43, about 0.105.
    const float t = juce::jlimit(0.0f, 1.0f, ((float) row + 0.5f - gradientTop) / height);
    return top.interpolatedWith(bottom, t);
}

// Picks opaque, bright red-green pixels, the label text, so boundsOf can find the label's box
// against the darker body.
bool isLightText(juce::Colour c) { return c.getAlpha() > 0x80 && c.getRed() > 0xb0 && c.getGreen() > 0xa8; }
} // namespace

//==================================================================================================
// PanelButton

TEST(PanelButton, LampShowsOnlyWhenLitAndInTheVisibleBlinkHalf)
{
    // shows is true only when lit and either not blinking or blinkPhase set; led is the colour
    // expected at the lamp centre.
    struct Case { const char* name; bool lit, blink, phase; juce::Colour led; bool shows; };
    const Case cases[] = {
        { "unlit",                   false, false, false, kLampRed,   false },
        { "unlit blinking, phase",   false, true,  true,  kLampRed,   false },
        { "lit steady",              true,  false, false, kLampRed,   true  },
        { "lit steady, phase set",   true,  false, true,  kLampRed,   true  },
        { "lit blinking, on half",   true,  true,  true,  kLampRed,   true  },
        { "lit blinking, off half",  true,  true,  false, kLampRed,   false },
        { "lit green",               true,  false, false, kLampGreen, true  },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PanelButton b("START", "STOP", juce::Colour(0xff8a3d48), c.led);
        // A 52-pixel width puts the lamp centre at x 26; x 20 is 6 pixels out, past the 4-pixel
        // lamp but inside the 7-pixel glow.
        b.setBounds(0, 0, 52, 60);
        b.lit = c.lit;
        b.blink = c.blink;
        b.blinkPhase = c.phase;
        const auto image = render(b);

        // Lamp centre: half the width, 6 pixels down.
        EXPECT_TRUE(pixelIs(image, 26, 6, c.shows ? c.led : kLampOff));
        // The glow reaches 7 pixels from the centre, the lamp only 4.
        const auto glow = image.getPixelAt(20, 6);
        // When the lamp shows, the glow pixel is partly transparent but has the lamp's hue once
        // its alpha is restored to full.
        if (c.shows)
        {
            EXPECT_NEAR(glow.getAlpha(), 0x73, 4);
            EXPECT_TRUE(near(glow.withAlpha((juce::uint8) 0xff), c.led, 8));
        }
        else
        {
            EXPECT_EQ(glow.getAlpha(), 0);
        }
    }
}

TEST(PanelButton, BodySitsBelowTheLampAndSinksWhenPressedOrLatched)
{
    struct Case { const char* name; bool hasLed, latched, down; int bodyTop; };
    // bodyTop is the first opaque row in column 10: 14 below a lamp, 0 without one, and 2 pixels
    // lower when latched or held down.
    const Case cases[] = {
        { "with lamp",          true,  false, false, 14 },
        { "without lamp",       false, false, false, 0  },
        { "latched",            true,  true,  false, 16 },
        { "held down",          true,  false, true,  16 },
        { "no lamp, held down", false, false, true,  2  },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PanelButton b("TAP", "", juce::Colour(0xff3f3a35), kLampRed);
        b.setBounds(0, 0, 40, 46);
        b.hasLed = c.hasLed;
        b.latched = c.latched;
        // setState puts the button in its pressed state directly, with no mouse events.
        if (c.down)
            b.setState(juce::Button::buttonDown);
        // Column 10 is clear of the lamp and of the rounded corners.
        EXPECT_EQ(firstOpaqueRow(render(b), 10), c.bodyTop);
    }
}

TEST(PanelButton, LatchedLooksExactlyLikeHeld)
{
    // Both buttons are built and sized alike, so any pixel difference can only come from latched
    // versus held.
    PanelButton latched("VAR", "1", juce::Colour(0xff4a56a8), kLampRed);
    PanelButton held("VAR", "1", juce::Colour(0xff4a56a8), kLampRed);
    latched.setBounds(0, 0, 52, 60);
    held.setBounds(0, 0, 52, 60);
    latched.latched = true;
    held.setState(juce::Button::buttonDown);
    EXPECT_TRUE(sameImage(render(latched), render(held)));
}

TEST(PanelButton, BodyShadesLighterOnTopAndDarkerWhenPressed)
{
    const juce::Colour body(0xff8a3d48);
    PanelButton b("REC", "", body, kLampRed);
    b.setBounds(0, 0, 52, 60);
    // Body height: the 60-pixel button less the 14-pixel lamp strip and 3 more pixels gives 43,
    // used in both gradients.
    const float bh = 60.0f - 14.0f - 3.0f;

    // Column 5, away from the centred label.
    const auto up = render(b);
    for (int row : { 18, 35, 54 })
    {
        SCOPED_TRACE(row);
        EXPECT_TRUE(pixelIs(up, 5, row, gradientAt(body.brighter(0.25f), body.darker(0.3f), 14.0f, bh, row)));
    }

    // Latched is drawn as pressed: the gradient starts 2 rows lower at 16 and both ends are
    // darkened by 0.35.
    b.latched = true;
    const auto pressed = render(b);
    for (int row : { 20, 35, 56 })
    {
        SCOPED_TRACE(row);
        EXPECT_TRUE(pixelIs(pressed, 5, row,
                            gradientAt(body.brighter(0.25f).darker(0.35f), body.darker(0.3f).darker(0.35f), 16.0f,
                                       bh, row)));
    }
}

TEST(PanelButton, LabelCentredAloneOrAboveItsSubLabel)
{
    // Alone: the label is centred in the body.
    PanelButton single("FILL", "", juce::Colour(0xff3f3a35), kLampRed);
    single.setBounds(0, 0, 52, 60);
    // Clipping from row 14 leaves only the body, so the expected centre is relative to the body's
    // own top.
    const auto alone = render(single).getClippedImage({ 0, 14, 52, 46 });
    const auto box = boundsOf(alone, isLightText);
    ASSERT_FALSE(box.isEmpty());
    // Half of the 43-pixel body height, 21.5, within 2 pixels.
    EXPECT_NEAR(box.getCentreY(), 43 / 2.0, 2.0);
    EXPECT_NEAR(box.getCentreX(), 26, 2.0);

    // With a sub-label: label in the upper 55 % of the body, sub-label below it.
    PanelButton pair("START", "STOP", juce::Colour(0xff3f3a35), kLampRed);
    pair.setBounds(0, 0, 62, 60);
    const auto body = render(pair).getClippedImage({ 0, 14, 62, 46 });
    // 0.55 of 43 is 23.65, truncated to the 23-row upper region; the lower region starts one row
    // below.
    const float split = 0.55f * 43.0f;
    const auto upper = boundsOf(body.getClippedImage({ 0, 0, 62, (int) split }), isLightText);
    const auto lower = boundsOf(body.getClippedImage({ 0, (int) split + 1, 62, 20 }), isLightText);
    ASSERT_FALSE(upper.isEmpty());
    ASSERT_FALSE(lower.isEmpty());
    EXPECT_GE(upper.getBottom(), (int) split - 4); // label sits on the dividing line
    EXPECT_LE(lower.getY(), 3);                    // sub-label hangs from it
    // The sub-label text must be no taller than the main label.
    EXPECT_LT(lower.getHeight(), upper.getHeight() + 1);
}

//==================================================================================================
// TabButton

TEST(TabButton, LampAndCapFollowRowAndState)
{
    // lampY moves 3 rows down when the tab is on, in both rows; an off lamp has its own dim
    // colour.
    struct Case { const char* name; bool topRow, on; int lampY; juce::Colour lamp; };
    const Case cases[] = {
        { "top row, off",    true,  false, 31, juce::Colour(0xff5a2019) },
        { "top row, on",     true,  true,  34, kLampRed },
        { "bottom row, off", false, false, 9,  juce::Colour(0xff5a2019) },
        { "bottom row, on",  false, true,  12, kLampRed },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The second argument is the cap colour code, the third selects top-row layout.
        TabButton tab("Pop 8", 'r', c.topRow);
        tab.setBounds(0, 0, 36, 76);
        tab.setToggleState(c.on, juce::dontSendNotification);
        const auto image = render(tab);
        EXPECT_TRUE(pixelIs(image, 18, c.lampY, c.lamp));

        // The caption sits on the outer side: above the cap in the top row, below it in the bottom row.
        const auto caption = boundsOf(image, [](juce::Colour p) {
            return p.getAlpha() > 0x80 && p.getRed() > 0xd0 && p.getGreen() > 0xc8 && p.getBlue() > 0xb8;
        });
        ASSERT_FALSE(caption.isEmpty());
        if (c.topRow)
            EXPECT_LT(caption.getBottom(), 21);
        else
            EXPECT_GE(caption.getY(), 56);
    }
}

TEST(TabButton, CapColourByCode)
{
    struct Case { char code; juce::Colour top, bottom; };
    // 'i' and the unlisted 'x' expect the same colours.
    const Case cases[] = {
        { 'r', juce::Colour(0xffbd6773), juce::Colour(0xff873a47) },
        { 'b', juce::Colour(0xff5d69bf), juce::Colour(0xff333d86) },
        { 'i', juce::Colour(0xfff6f2e6), juce::Colour(0xffd2cab6) },
        { 'x', juce::Colour(0xfff6f2e6), juce::Colour(0xffd2cab6) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(1, c.code));
        for (bool on : { false, true })
        {
            SCOPED_TRACE(on ? "on" : "off");
            TabButton tab("", c.code, false);
            tab.setBounds(0, 0, 36, 76);
            tab.setToggleState(on, juce::dontSendNotification);
            const auto image = render(tab);
            // An on tab's cap starts 3 rows lower and is 3 rows shorter, and both gradient ends
            // are darkened by 0.3.
            const float cy = on ? 3.0f : 0.0f;
            const float capH = on ? 51.0f : 54.0f;
            const auto top = on ? c.top.darker(0.3f) : c.top;
            const auto bottom = on ? c.bottom.darker(0.3f) : c.bottom;
            // Column 6, row 30: beside the lamp, above the shade of an unlit cap.
            EXPECT_TRUE(pixelIs(image, 6, 30, gradientAt(top, bottom, cy, capH, 30)));
        }
    }
}

TEST(TabButton, ClickCallsHandlerButNeverTogglesItself)
{
    TabButton tab("Bossa", 'i', true);
    tab.setBounds(0, 0, 36, 76);
    // On the desktop the tab gets a peer, so the mouse events below pass through the same path as
    // real input.
    tab.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    tab.setVisible(true);
    int clicks = 0;
    tab.onClick = [&clicks] { ++clicks; };
    // Lets the window appear before events are sent to its peer.
    pumpMessages(30);

    auto* peer = tab.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    const juce::Point<float> centre(18.0f, 40.0f);
    const auto t = juce::Time::currentTimeMillis();
    // Move, press, release at the same point 10 ms apart form one click at the cap's centre.
    peer->handleMouseEvent(mouse, centre, juce::ModifierKeys(), 0.0f, 0.0f, t);
    peer->handleMouseEvent(mouse, centre, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, t + 10);
    peer->handleMouseEvent(mouse, centre, juce::ModifierKeys(), 0.0f, 0.0f, t + 20);

    // onClick ran once, yet the toggle state stays false.
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(tab.getToggleState());
    tab.removeFromDesktop();
}

//==================================================================================================
// Lcd

namespace
{
// Matches the LCD's bright text pixels against its darker face.
bool isLcdText(juce::Colour c) { return c.getGreen() > 0xd8 && c.getRed() > 0xb0 && c.getBlue() > 0x90; }
} // namespace

TEST(Lcd, SingleLineIsLargeAndCentred)
{
    Lcd lcd;
    lcd.setBounds(0, 0, 74, 44);
    lcd.line1 = "120";
    const auto box = boundsOf(render(lcd), isLcdText);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_NEAR(box.getCentreY(), 22, 2);
    EXPECT_NEAR(box.getCentreX(), 37, 2);
    // At least 18 pixels tall, within 2 pixels of the face centre both ways.
    EXPECT_GE(box.getHeight(), 18); // digits of a 30-pixel font
}

TEST(Lcd, TwoLinesSplitTheFace)
{
    Lcd lcd;
    lcd.setBounds(0, 0, 108, 44);
    lcd.line1 = "Em";
    lcd.line2 = "VAR 1 2";
    const auto image = render(lcd);
    const float ih = 40.0f;
    // 2.0 is the top of the face; 0.58 of the 40-pixel face height gives 23.2, so the dividing row
    // is 25.
    const int divide = (int) (2.0f + 0.58f * ih); // 25
    const auto upper = boundsOf(image.getClippedImage({ 0, 0, 108, divide + 1 }), isLcdText);
    const auto lower = boundsOf(image.getClippedImage({ 0, divide + 1, 108, 44 - divide - 1 }), isLcdText);
    ASSERT_FALSE(upper.isEmpty());
    ASSERT_FALSE(lower.isEmpty());
    // The first line's box may end up to 7 rows above the divide.
    EXPECT_GE(upper.getBottom(), divide - 7); // first line rests on the dividing line (less the descent)
    EXPECT_GE(upper.getHeight(), 12);         // 22-pixel font
    EXPECT_LE(lower.getHeight(), 11);         // 12-pixel font
    EXPECT_NEAR(lower.getCentreX(), 54, 3);
    EXPECT_NEAR(upper.getCentreX(), 54, 3);
}

TEST(Lcd, BezelAndFace)
{
    Lcd lcd;
    lcd.setBounds(0, 0, 130, 44);
    const auto image = render(lcd);
    // Rows 0 and 43, the outer rows, are bezel.
    EXPECT_TRUE(pixelIs(image, 65, 0, juce::Colour(0xff1d1a17)));
    EXPECT_TRUE(pixelIs(image, 65, 43, juce::Colour(0xff1d1a17)));
    // Face rows 2 to 41: a 40-pixel gradient starting at row 2 inside the bezel.
    const auto face = [](int row) {
        return gradientAt(kLcd.brighter(0.15f), kLcd.darker(0.3f), 2.0f, 40.0f, row);
    };
    EXPECT_TRUE(pixelIs(image, 65, 5, face(5)));
    EXPECT_TRUE(pixelIs(image, 65, 38, face(38)));
}

//==================================================================================================
// PanelLook

namespace
{
// sliderPos is in pixels with the track running from 0 to w, so 48 on a 96-wide fader is mid-way;
// the slider is only passed along.
juce::Image drawLinear(PanelLook& look, int w, int h, float pos, juce::Slider::SliderStyle style)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    juce::Slider slider;
    look.drawLinearSlider(g, 0, 0, w, h, pos, 0.0f, (float) w, style, slider);
    return image;
}

juce::Image drawKnob(PanelLook& look, float proportion)
{
    juce::Image image(juce::Image::ARGB, 42, 42, true);
    juce::Graphics g(image);
    juce::Slider slider;
    const float halfPi = juce::MathConstants<float>::halfPi;
    // Angles from -pi/2 to pi/2: proportion 0 points left, 0.5 up and 1 right.
    look.drawRotarySlider(g, 0, 0, 42, 42, proportion, -halfPi, halfPi, slider);
    return image;
}
} // namespace

TEST(PanelLook, HorizontalFaderHasABrassCapOnTheValue)
{
    PanelLook look;
    const auto image = drawLinear(look, 96, 30, 48.0f, juce::Slider::LinearHorizontal);
    // On a 96-wide fader at position 48 the cap centres on x 48 of the 30-pixel height.
    EXPECT_TRUE(pixelIs(image, 48, 15, juce::Colour(0xff3a3020))); // centre mark on the value
    EXPECT_TRUE(pixelIs(image, 45, 15, juce::Colour(0xfff6eabd), 10)); // brightest band of the brass
    EXPECT_TRUE(pixelIs(image, 10, 15, juce::Colour(0xff1b1816)));    // groove
    // Row 2 at x 10 is above the groove and away from the cap, so it stays fully transparent.
    EXPECT_EQ(image.getPixelAt(10, 2).getAlpha(), 0);                 // nothing above the groove off the cap

    // Every style but the vertical one gets the same brass cap.
    EXPECT_TRUE(sameImage(image, drawLinear(look, 96, 30, 48.0f, juce::Slider::LinearBar)));
}

TEST(PanelLook, VerticalFaderHasAGreyCap)
{
    PanelLook look;
    // The vertical fader's cap, grip and slot are checked at their own fixed points.
    const auto image = drawLinear(look, 30, 96, 48.0f, juce::Slider::LinearVertical);
    EXPECT_TRUE(pixelIs(image, 15, 47, juce::Colour(0xff222222))); // grip line
    EXPECT_TRUE(pixelIs(image, 15, 10, juce::Colours::black));     // slot
    // Cap gradient rows 41 to 55, sampled at row 43 in column 5.
    EXPECT_TRUE(pixelIs(image, 5, 43,
                        gradientAt(juce::Colour(0xfff4f4f4), juce::Colour(0xff9a9a9a), 41.0f, 14.0f, 43)));
}

TEST(PanelLook, KnobPointerFollowsTheValue)
{
    PanelLook look;
    struct Case { float proportion; int x, y; };
    // Pointer positions 10 pixels from the centre (21, 21): left, up, right.
    const Case cases[] = { { 0.0f, 11, 21 }, { 0.5f, 21, 11 }, { 1.0f, 31, 21 } };
    const juce::Colour pointer(0xff1b1917);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.proportion);
        const auto image = drawKnob(look, c.proportion);
        // Every spot is checked in every case: only the spot matching the current proportion may
        // show the pointer colour.
        for (const auto& spot : cases)
        {
            const bool expectPointer = spot.x == c.x && spot.y == c.y;
            EXPECT_EQ(near(image.getPixelAt(spot.x, spot.y), pointer, 10), expectPointer)
                << "at " << spot.x << ", " << spot.y;
        }
        // Row 1 of column 21, the top rim, shows the dark pointer colour whatever the value.
        EXPECT_TRUE(pixelIs(image, 21, 1, pointer)); // dark ring at the rim
    }
}

TEST(PanelLook, RealSlidersUseTheLook)
{
    PanelLook look;
    juce::Slider fader(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    fader.setLookAndFeel(&look);
    // A range of 0 to 1 with value 0.5 should put the cap at the centre of the 96-pixel width.
    fader.setRange(0.0, 1.0);
    fader.setValue(0.5);
    fader.setBounds(0, 0, 96, 30);
    const auto image = render(fader);
    const auto brass = boundsOf(image, [](juce::Colour p) { return near(p, juce::Colour(0xfff6eabd), 12); });
    EXPECT_FALSE(brass.isEmpty());
    // Found by colour through a real Slider paint, so this covers the Slider passing its value to
    // the look.
    EXPECT_NEAR(brass.getCentreX(), 48, 6); // a value in mid-range puts the cap mid-way
    fader.setLookAndFeel(nullptr);
}

//==================================================================================================
// Tinsel

TEST(Tinsel, HangsInDecemberAndTheFirstSixDaysOfJanuary)
{
    struct Case { int year, month, day; bool shows; };
    // juce::Time months count from 0, so 11 is December and 0 is January; day 6 of January shows,
    // day 7 does not.
    const Case cases[] = {
        { 2024, 11, 1, true },  { 2024, 11, 24, true }, { 2024, 11, 31, true }, { 2025, 0, 1, true },
        { 2025, 0, 6, true },   { 2025, 0, 7, false },  { 2025, 0, 31, false }, { 2024, 10, 30, false },
        { 2025, 1, 1, false },  { 2025, 6, 15, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.year) + "-" + juce::String(c.month + 1) + "-" + juce::String(c.day));
        // Noon on each day keeps the check away from day boundaries.
        EXPECT_EQ(Tinsel::inSeason(juce::Time(c.year, c.month, c.day, 12, 0)), c.shows);
    }
}

TEST(Tinsel, TwoBuildsAtTheSameSizeAreIdentical)
{
    // Two separate instances of the same size must produce identical pictures and glints.
    Tinsel a, b;
    a.setBounds(0, 0, 1100, 34);
    b.setBounds(0, 0, 1100, 34);
    const auto first = render(a);
    const auto second = render(b);
    EXPECT_TRUE(sameImage(first, second));
    ASSERT_EQ(a.glints.size(), b.glints.size());
    EXPECT_GT(a.glints.size(), 100u); // about one glint per eight sample points
    for (size_t i = 0; i < a.glints.size(); ++i)
    {
        EXPECT_EQ(a.glints[i].pos, b.glints[i].pos);
        EXPECT_EQ(a.glints[i].phase, b.glints[i].phase);
        EXPECT_EQ(a.glints[i].speed, b.glints[i].speed);
    }
    // The cache is twice the component size in each direction: 1100 by 34 gives 2200 by 68.
    EXPECT_EQ(a.cache.getWidth(), 2200);
    EXPECT_EQ(a.cache.getHeight(), 68);

    // A fresh build of the same component after a resize round trip is the same picture again.
    a.setSize(600, 34);
    render(a);
    a.setSize(1100, 34);
    EXPECT_TRUE(sameImage(render(a), first));
}

TEST(Tinsel, ResizeRebuildsForTheNewWidth)
{
    Tinsel t;
    t.setBounds(0, 0, 1100, 34);
    render(t);
    const auto wide = t.glints.size();
    t.setSize(560, 34);
    // A resize drops the cache; the next render rebuilds it.
    EXPECT_TRUE(t.cache.isNull());
    render(t);
    // Twice 560 is 1120.
    EXPECT_EQ(t.cache.getWidth(), 1120);
    // Half the swag width, about half the sample points and so about half the glints.
    EXPECT_NEAR((double) t.glints.size() / (double) wide, 0.5, 0.15);
    // Every glint of the rebuild lies within the new 560-pixel width.
    for (const auto& g : t.glints)
        EXPECT_LT(g.pos.x, 560.0f);
}

TEST(Tinsel, NarrowGarlandStillBuilds)
{
    Tinsel t;
    t.setBounds(0, 0, 20, 34);
    render(t);
    EXPECT_FALSE(t.cache.isNull());
    // A 20-pixel strip still gets a cache but has no glints.
    EXPECT_TRUE(t.glints.empty());
}

TEST(Tinsel, GlintTiming)
{
    // Position at the origin, phase 0, speed 0.1.
    const Tinsel::Glint g { { 0.0f, 0.0f }, 0.0f, 0.1f };
    for (int frame = 0; frame <= 8; ++frame)
        EXPECT_LT(Tinsel::glintStrength(g, frame), 0.0f) << "frame " << frame;
    EXPECT_GE(Tinsel::glintStrength(g, 9), 0.0f);
    int brightest = 0;
    // Searches frames 0 to 39 for the highest strength; with speed 0.1 the peak falls on frame 16.
    for (int frame = 0; frame < 40; ++frame)
        if (Tinsel::glintStrength(g, frame) > Tinsel::glintStrength(g, brightest))
            brightest = frame;
    EXPECT_EQ(brightest, 16);

    // At frame 0 only the phase decides.
    EXPECT_LT(Tinsel::glintStrength({ {}, 0.5f, 0.1f }, 0), 0.0f);  // sin 0.5 = 0.48
    EXPECT_GE(Tinsel::glintStrength({ {}, 1.2f, 0.1f }, 0), 0.0f);  // sin 1.2 = 0.93
}

TEST(Tinsel, GlintSparklesOverTheGarland)
{
    Tinsel t;
    t.setBounds(0, 0, 1100, 34);
    render(t); // builds the garland
    // One glint of our own, low in the strip where no tinsel hangs.
    t.glints = { { { 550.0f, 31.0f }, 0.0f, 0.1f } };
    // Frame 0 of a phase-0 glint is below zero, per GlintTiming, so nothing is drawn 3 pixels
    // right of it.
    t.frame = 0;
    EXPECT_EQ(render(t).getPixelAt(553, 31).getAlpha(), 0);
    // Frame 16 is that glint's brightest frame.
    t.frame = 16;
    const auto lit = render(t);
    EXPECT_GT(lit.getPixelAt(550, 31).getAlpha(), 0xa0);
    EXPECT_GT(lit.getPixelAt(553, 31).getAlpha(), 0x40); // the cross reaches 4 pixels out
    EXPECT_GT(lit.getPixelAt(550, 31).getRed(), 0xe0);
}

TEST(Tinsel, BaublesAlternateRedAndGoldAtTheInnerAnchors)
{
    Tinsel t;
    t.setBounds(0, 0, 1100, 34);
    const auto image = render(t);
    // Six swags share the width less 10 pixels at each end: 1080 / 6 = 180.
    const float sw = (1100.0f - 20.0f) / 6.0f;
    for (int k = 1; k <= 5; ++k)
    {
        SCOPED_TRACE(k);
        // Inner anchor k sits at 10 + 180k; the bauble is sampled 2 pixels right of it, at row 15.
        const int x = juce::roundToInt(10.0f + (float) k * sw) + 2;
        const auto p = image.getPixelAt(x, 15);
        EXPECT_EQ(p.getAlpha(), 255);
        // Even anchors must be red-dominant; odd ones gold, with red and green each over twice the
        // blue.
        if (k % 2 == 0) // red
            EXPECT_GT(p.getRed(), p.getGreen() * 2);
        else // gold
        {
            EXPECT_GT(p.getGreen(), p.getBlue() * 2);
            EXPECT_GT(p.getRed(), p.getBlue() * 2);
        }
    }
}

//==================================================================================================
// A picture of the controls for a person to look at (VEXOLIN_PNG_DIR=/tmp).

TEST(Controls, Picture)
{
    // The panel is only snapshot, never shown.
    juce::Component panel;
    panel.setBounds(0, 0, 1100, 330);

    // The array owns every child, while the panel only shows them.
    juce::OwnedArray<juce::Component> parts;
    auto add = [&](juce::Component* c, juce::Rectangle<int> r) {
        parts.add(c);
        panel.addAndMakeVisible(c);
        c->setBounds(r);
    };

    auto* start = new PanelButton("START", "STOP", juce::Colour(0xff8a3d48), kLampRed);
    start->lit = true;
    start->ledColour = kLampGreen;
    start->latched = true;
    add(start, { 32, 40, 62, 60 });
    add(new PanelButton("SYNC", "START", juce::Colour(0xff3f3a35), kLampRed), { 100, 40, 52, 60 });
    auto* var = new PanelButton("VAR", "1", juce::Colour(0xff4a56a8), kLampRed);
    var->lit = true;
    add(var, { 156, 40, 52, 60 });
    auto* tap = new PanelButton("TAP", "", juce::Colour(0xff3f3a35), kLampRed);
    tap->hasLed = false;
    add(tap, { 212, 40, 40, 46 });
    add(new PanelButton("FILL", "", juce::Colour(0xff3f3a35), kLampRed), { 256, 40, 52, 60 });

    // Bottom-row tabs take the codes in reverse order; only the second top tab is on.
    const char codes[] = { 'i', 'r', 'b', 'i' };
    for (int i = 0; i < 4; ++i)
    {
        auto* top = new TabButton(juce::String("Tab ") + juce::String(i), codes[i], true);
        top->setToggleState(i == 1, juce::dontSendNotification);
        add(top, { 330 + 38 * i, 30, 36, 76 });
        add(new TabButton(juce::String("Lower ") + juce::String(i), codes[3 - i], false), { 330 + 38 * i, 108, 36, 76 });
    }

    auto* tempo = new Lcd();
    tempo->line1 = "120";
    add(tempo, { 500, 40, 74, 44 });
    auto* chord = new Lcd();
    chord->line1 = "Em";
    chord->line2 = "VAR 1 3";
    add(chord, { 580, 40, 108, 44 });
    auto* looper = new Lcd();
    looper->line1 = "REC";
    looper->line2 = "01/16";
    add(looper, { 694, 40, 130, 44 });

    PanelLook look;
    // Set on the panel, the look reaches the sliders added below.
    panel.setLookAndFeel(&look);
    auto* fader = new juce::Slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    add(fader, { 840, 46, 96, 30 });
    auto* knob = new juce::Slider(juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob->setValue(0.3);
    add(knob, { 950, 40, 42, 42 });
    auto* vertical = new juce::Slider(juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    add(vertical, { 1010, 20, 30, 96 });

    auto* tinsel = new Tinsel();
    tinsel->frame = 5;
    add(tinsel, { 0, 0, 1100, 34 });

    juce::MidiKeyboardState state;
    auto* keys = new SplitKeyboard(state);
    // MIDI notes 48 to 96 cover 29 white keys, so the key width divides the 1052-pixel width into
    // 29.
    keys->setAvailableRange(48, 96);
    keys->setOctaveForMiddleC(4);
    add(keys, { 24, 140 + 50, 1052, 130 });
    keys->setKeyWidth(1052.0f / 29.0f);
    // These notes are set in the shared keyboard state, so the snapshot paints them as held.
    state.noteOn(1, 52, 0.8f);
    state.noteOn(1, 56, 0.8f);
    state.noteOn(1, 64, 1.0f);
    state.noteOn(1, 66, 1.0f);
    // The snapshot paints the keys from the shared state itself, without waiting for the keyboard's timer.

    juce::Image image(juce::Image::ARGB, 1100, 330, true);
    {
        juce::Graphics g(image);
        g.fillAll(kPanelTop);
        // The panel snapshot is drawn over a panel-top fill, so transparent areas show the panel
        // colour.
        g.drawImageAt(panel.createComponentSnapshot(panel.getLocalBounds(), true, 1.0f), 0, 0);
    }
    savePicture(image, "vexolin_controls.png");
    // A 3x snapshot of the buttons and tabs, for closer inspection.
    savePicture(panel.createComponentSnapshot({ 20, 0, 480, 190 }, true, 3.0f), "vexolin_controls_zoom.png");
    // Children are detached and the look cleared while all objects still exist.
    panel.removeAllChildren();
    panel.setLookAndFeel(nullptr);
    SUCCEED();
}
