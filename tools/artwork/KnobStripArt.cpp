#include "KnobStripArt.h"

#include <cmath>

namespace
{
constexpr float startAngle = -0.75f * juce::MathConstants<float>::pi;
constexpr float endAngle = 0.75f * juce::MathConstants<float>::pi;

// Proportions of the frame size.
constexpr float arcRadius = 0.435f;
constexpr float arcThickness = 0.055f;
constexpr float bodyRadius = 0.35f;
constexpr float capRadius = 0.29f;
} // namespace

juce::Image KnobStripArt::render (int frameSize)
{
    const auto body = renderBody (frameSize);
    juce::Image strip (juce::Image::ARGB, frameSize, frameSize * frameCount, true, juce::SoftwareImageType());
    juce::Graphics g (strip);

    for (int frame = 0; frame < frameCount; ++frame)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, frame * frameSize, frameSize, frameSize);
        g.setOrigin (0, frame * frameSize);
        paintFrame (g, body, frameSize, (float) frame / (float) (frameCount - 1));
    }

    return strip;
}

juce::Image KnobStripArt::renderBody (int frameSize)
{
    // The knob without its pointer, lit from the top left; it does not turn with the value, so
    // every frame shares it.
    const auto s = (float) frameSize;
    const auto c = s * 0.5f;
    juce::Image body (juce::Image::ARGB, frameSize, frameSize, true, juce::SoftwareImageType());
    juce::Graphics g (body);

    // Soft drop shadow, in rings of falling alpha.
    for (int ring = 6; ring >= 1; --ring)
    {
        const auto r = s * bodyRadius + (float) ring * s * 0.008f;
        g.setColour (juce::Colours::black.withAlpha (0.07f));
        g.fillEllipse (c - r, c - r + s * 0.02f, 2.0f * r, 2.0f * r);
    }

    // Outer skirt: a dark knurled ring with a gradient from the light.
    const auto rb = s * bodyRadius;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5a5d62), c - rb, c - rb, juce::Colour (0xff1c1d20), c + rb, c + rb, false));
    g.fillEllipse (c - rb, c - rb, 2.0f * rb, 2.0f * rb);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (c - rb + 0.5f, c - rb + 0.5f, 2.0f * rb - 1.0f, 2.0f * rb - 1.0f, 1.0f);

    // Cap: spun metal, brighter where the light's reflection falls (a conical pattern).
    const auto rc = s * capRadius;
    juce::Image cap (juce::Image::ARGB, frameSize, frameSize, true, juce::SoftwareImageType());
    for (int y = 0; y < frameSize; ++y)
    {
        for (int x = 0; x < frameSize; ++x)
        {
            const auto dx = (float) x + 0.5f - c;
            const auto dy = (float) y + 0.5f - c;
            const auto d = std::sqrt (dx * dx + dy * dy);
            const auto coverage = juce::jlimit (0.0f, 1.0f, rc - d + 0.5f);
            if (coverage <= 0.0f)
                continue;

            const auto theta = std::atan2 (dy, dx);
            const auto sheen = 0.5f + 0.5f * std::cos (2.0f * (theta + 0.785f));
            const auto spun = 0.018f * std::sin (d * 2.3f);
            const auto light = 0.42f + 0.3f * sheen * sheen - 0.1f * (dy / rc) + spun;
            const auto level = juce::jlimit (0.0f, 1.0f, light);
            cap.setPixelAt (x, y, juce::Colour::fromFloatRGBA (level * 0.98f, level, level * 1.03f, coverage));
        }
    }
    g.setOpacity (1.0f); // images are drawn at the current colour's opacity
    g.drawImageAt (cap, 0, 0);

    // Bevel: light upper edge, dark lower edge.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.55f), c, c - rc, juce::Colours::black.withAlpha (0.5f), c, c + rc, false));
    g.drawEllipse (c - rc + 0.6f, c - rc + 0.6f, 2.0f * rc - 1.2f, 2.0f * rc - 1.2f, juce::jmax (1.0f, s * 0.015f));
    return body;
}

void KnobStripArt::paintFrame (juce::Graphics& g, const juce::Image& body, int frameSize, float position)
{
    const auto s = (float) frameSize;
    const auto c = s * 0.5f;
    const auto angle = startAngle + position * (endAngle - startAngle);
    const juce::PathStrokeType arcStroke (s * arcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // Value track, then the value itself.
    const auto ra = s * arcRadius;
    juce::Path track;
    track.addCentredArc (c, c, ra, ra, 0.0f, startAngle, endAngle, true);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.strokePath (track, arcStroke);

    if (position > 0.0f)
    {
        juce::Path value;
        value.addCentredArc (c, c, ra, ra, 0.0f, startAngle, angle, true);
        g.setColour (juce::Colour (0xfff0a030));
        g.strokePath (value, arcStroke);
    }

    g.setOpacity (1.0f);
    g.drawImageAt (body, 0, 0);

    // Pointer: a dark groove with a light lip below it, from near the centre to the cap's edge.
    const auto direction = juce::Point<float> (std::sin (angle), -std::cos (angle));
    const auto inner = juce::Point<float> (c, c) + direction * (s * 0.09f);
    const auto outer = juce::Point<float> (c, c) + direction * (s * (capRadius - 0.035f));
    const auto width = juce::jmax (2.0f, s * 0.04f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawLine ({ inner.translated (0.0f, 0.8f), outer.translated (0.0f, 0.8f) }, width);
    g.setColour (juce::Colour (0xff141416));
    g.drawLine ({ inner, outer }, width);
    g.setColour (juce::Colour (0xfff0a030));
    g.fillEllipse (outer.x - width * 0.5f, outer.y - width * 0.5f, width, width);
}
