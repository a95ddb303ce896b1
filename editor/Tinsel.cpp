/*
 * Draws a garland of six tinsel swags with baubles across the top of the component, plus animated
 * glints. The garland is drawn once into `cache`, built lazily by paint() whenever the image is
 * null; resized() discards it so the next paint rebuilds at the new size. buildCache() also
 * records the glint positions, and each paint overlays whichever glints are lit at the current
 * `frame`, a value that this code reads but never advances.
 */
#include "Tinsel.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour kSwagColours[] = {
    juce::Colour(0xffe8b93a), // gold
    juce::Colour(0xffd8353a), // red
    juce::Colour(0xff3aa65a), // green
    juce::Colour(0xffd9dde2), // silver
};
} // namespace

Tinsel::Tinsel()
{
    // The garland is purely decorative, so clicks pass through to whatever lies underneath.
    setInterceptsMouseClicks(false, false);
}

bool Tinsel::inSeason(const juce::Time& date)
{
    // juce::Time months count from 0, so 11 is December and 0 is January; the day test keeps 1 to
    // 6 January.
    return date.getMonth() == 11 || (date.getMonth() == 0 && date.getDayOfMonth() < 7);
}

float Tinsel::glintStrength(const Glint& glint, int frame)
{
    const float s = std::sin((float) frame * glint.speed + glint.phase);
    // A glint is lit only while its sine is at least 0.75, which is roughly the top fifth of each
    // cycle.
    if (s < 0.75f)
        return -1.0f;
    // This maps s from 0.75–1 onto 0–1, and squaring makes the flash peak sharply: s = 0.875 gives
    // k = 0.5 and a strength of 0.25.
    const float k = 4.0f * (s - 0.75f);
    return k * k;
}

void Tinsel::resized()
{
    // Dropping the image is enough to force a rebuild, because paint() rebuilds whenever the cache
    // is null.
    cache = juce::Image();
}

void Tinsel::buildCache()
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    // Twice the size, so the strands stay fine on high-density screens.
    cache = juce::Image(juce::Image::ARGB, std::max(1, (int) (2.0f * w)), std::max(1, (int) (2.0f * h)), true);
    juce::Graphics g(cache);
    g.addTransform(juce::AffineTransform::scale(2.0f));

    glints.clear();
    // A fixed seed: the garland looks the same every time it is built.
    juce::Random random(1225);

    // This is the width of one of the six swags, with a 10 px margin at each end: a width of 620
    // gives 100 px per swag.
    const float sw = (w - 20.0f) / 6.0f;
    if (sw <= 0.0f)
        return; // too narrow to hang anything

    // With sw = 100, dt is 0.012, so n runs from 0 to 83 and the last sample is at t = 0.996.
    const float dt = 1.2f / sw; // one sample about every 1.2 pixels along the swag
    const float twoPi = juce::MathConstants<float>::twoPi;

    for (int i = 0; i < 6; ++i)
    {
        const juce::Colour c = kSwagColours[i % 4];
        for (int n = 0;; ++n)
        {
            const float t = (float) n * dt;
            if (t > 1.0f)
                break;

            // u runs from -1 to 1 across the swag, so y is 4 at both hanging points and sags to 19
            // at the middle.
            const float u = 2.0f * t - 1.0f;
            const juce::Point<float> p(10.0f + (float) i * sw + t * sw, 4.0f + 15.0f * (1.0f - u * u));

            // Every random draw here and below advances the seeded sequence, so adding or
            // reordering a draw changes the whole garland.
            for (int strand = 0; strand < 6; ++strand)
            {
                const float a = twoPi * random.nextFloat();
                const float len = 2.5f + 5.0f * random.nextFloat();
                const float bright = 0.55f + 0.9f * random.nextFloat();
                const float alpha = 0.75f + 0.25f * random.nextFloat();
                g.setColour(c.withMultipliedBrightness(bright).withAlpha(alpha));
                g.drawLine(p.x, p.y, p.x + len * std::cos(a), p.y + 0.8f * len * std::sin(a), 0.7f);
            }

            // About one sample in eight gets a glint, placed within ±3 px horizontally and ±2.5 px
            // vertically of the strand.
            if (random.nextFloat() < 0.12f)
            {
                const float dx = (random.nextFloat() - 0.5f) * 6.0f;
                const float dy = (random.nextFloat() - 0.5f) * 5.0f;
                const float phase = twoPi * random.nextFloat();
                const float speed = 0.08f + 0.12f * random.nextFloat();
                glints.push_back({ p + juce::Point<float>(dx, dy), phase, speed });
            }
        }
    }

    // Seven hanging points sit between the six swags; the two ends get plain pins, and the inner
    // five get caps with baubles, red at even k and gold at odd k.
    for (int k = 0; k <= 6; ++k)
    {
        const float x = 10.0f + (float) k * sw;
        if (k == 0 || k == 6)
        {
            g.setColour(juce::Colour(0xffcfc6b8));
            g.fillEllipse(x - 2.0f, 2.0f, 4.0f, 4.0f);
            continue;
        }

        const juce::Colour b = (k % 2 == 0) ? juce::Colour(0xffd8353a) : juce::Colour(0xffe8b93a);
        g.setColour(juce::Colour(0xff8a8172));
        g.drawLine(x, 4.0f, x, 8.5f, 0.8f);
        g.fillRect(x - 1.5f, 7.0f, 3.0f, 2.0f);

        g.setGradientFill(juce::ColourGradient(b.brighter(0.8f), x - 1.5f, 11.0f,
                                               b.darker(0.6f), x + 4.0f, 17.0f, true));
        g.fillEllipse(x - 4.5f, 8.5f, 9.0f, 9.0f);
        g.setColour(juce::Colours::white.withAlpha((juce::uint8) 0xcc));
        g.fillEllipse(x - 2.5f, 10.2f, 2.0f, 1.6f);
    }
}

void Tinsel::paint(juce::Graphics& g)
{
    if (cache.isNull())
        buildCache();

    // The double-size image is scaled down into the bounds, while the glints are drawn at
    // component coordinates on top of it.
    g.drawImage(cache, getLocalBounds().toFloat());

    for (const auto& glint : glints)
    {
        const float k = glintStrength(glint, frame);
        if (k < 0.0f)
            continue;
        // The arms of the star-shaped glint grow from 1.5 px when faint to 4 px at full strength.
        const float size = 1.5f + 2.5f * k;
        g.setColour(juce::Colours::white.withAlpha(0.9f * k));
        g.drawLine(glint.pos.x - size, glint.pos.y, glint.pos.x + size, glint.pos.y, 0.8f);
        g.drawLine(glint.pos.x, glint.pos.y - size, glint.pos.x, glint.pos.y + size, 0.8f);
        g.fillEllipse(glint.pos.x - 1.0f, glint.pos.y - 1.0f, 2.0f, 2.0f);
    }
}
