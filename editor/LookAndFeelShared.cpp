/*
 * Draws the glass panel and the film-strip knob with plain functions that keep no state. The knob
 * drawing asks filmStripFrame for an index and copies that square of the strip, so the index has
 * to stay inside the strip.
 */
#include "LookAndFeelShared.h"

#include <cmath>

namespace LookAndFeelShared
{
void drawGlassBackground (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour edgeColour)
{
    const float w = bounds.getWidth();
    const float h = bounds.getHeight();

    g.setColour (juce::Colour::fromFloatRGBA (1.0f, 1.0f, 0.9f, 0.2f));
    g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 1.5f);

    // The two edges are offset against each other so the glass reads as lit from the top left.
    g.setColour (juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.12f));
    g.drawRoundedRectangle (0.6f, 0.6f, w - 2.0f, h - 2.0f, 1.5f, 1.3f);

    g.setColour (edgeColour);
    g.drawRoundedRectangle (1.4f, 1.4f, w - 2.0f, h - 2.0f, 1.5f, 1.3f);
}

int filmStripFrame (int frames, float sliderPos) noexcept
{
    if (frames <= 0 || ! (sliderPos > 0.0f)) // also catches NaN
        return 0;

    const double frame = std::ceil ((double) (frames - 1) * (double) sliderPos);
    // Compared as a double before the cast, so a huge position never reaches the int conversion.
    // With 101 frames, 0.001 gives ceil (0.1) = 1 and 0.5 gives 50.
    return frame >= (double) (frames - 1) ? frames - 1 : (int) frame;
}

void drawFilmStripKnob (juce::Graphics& g, const juce::Image& strip, int x, int y, int width, int height,
                        float sliderPos)
{
    const int frameSide = strip.getWidth();

    // Has to come before the division below: a null image has width 0.
    if (frameSide <= 0)
        return;

    const int frames = strip.getHeight() / frameSide;

    if (frames <= 0)
        return;

    const int frame = filmStripFrame (frames, sliderPos);

    // For a 40 x 50 area at (0, 0): radius 19.5, destination (0, 4), side 38.
    const double radius = std::min (width * 0.5, height * 0.5) - 0.5;
    const int destX = (int) (x - 1 + width * 0.5 - radius);
    const int destY = (int) (y - 1 + height * 0.5 - radius);
    const int side = 2 * (int) radius;

    if (side <= 0)
        return;

    g.drawImage (strip, destX, destY, side, side, 0, frame * frameSide, frameSide, frameSide, false);
}
} // namespace LookAndFeelShared
