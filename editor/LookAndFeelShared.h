#pragma once

#include <juce_graphics/juce_graphics.h>

/** Drawing steps that BLookAndFeel and BLookAndFeelBig share. */
namespace LookAndFeelShared
{
/** The bevelled glass behind a switch, bounds (0, 0, w, h): a faint fill, a light edge up-left and
    a darker edge down-right in edgeColour. */
void drawGlassBackground (juce::Graphics&, juce::Rectangle<float> bounds, juce::Colour edgeColour);

/** One frame of a vertical film strip of square frames, the first at position 0 and the last at
    1, drawn as a square centred on the knob area. A strip that failed to decode, or one shorter
    than a single frame, draws nothing. */
void drawFilmStripKnob (juce::Graphics&, const juce::Image& strip, int x, int y, int width, int height,
                        float sliderPos);

/** The film-strip frame shown at sliderPos: the ceiling, so that any movement off the minimum
    leaves frame 0. Kept inside the strip for a position outside 0..1. */
int filmStripFrame (int frames, float sliderPos) noexcept;
} // namespace LookAndFeelShared
