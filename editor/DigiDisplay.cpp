/*
 * Paints a one-line text panel back to front: black ground, centred text, gloss, then the two
 * edges. setText only stores the string, and paint reads it at the next repaint.
 */
#include "DigiDisplay.h"

#include "BinaryData.h"

DigiDisplay::DigiDisplay()
    : monoTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::NotoSansMonoBold_ttf,
                                                             (size_t) BinaryData::NotoSansMonoBold_ttfSize))
{
}

DigiDisplay::~DigiDisplay() = default;

void DigiDisplay::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const float hf = (float) h;

    g.setColour (juce::Colour::fromFloatRGBA (0.0f, 0.0f, 0.0f, 1.0f));
    g.fillRect (getLocalBounds());

    g.setFont (juce::Font (monoTypeface).withHeight (16.0f));
    g.setColour (juce::Colour::fromFloatRGBA (0.2f, 1.0f, 1.0f, 0.9f));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);

    // A square of gloss at the left end, fading out along its diagonal, laid over the text.
    const int glossSide = (int) hf - 2;

    // A panel 2 units high or less has no room for the square, which keeps one unit free above and
    // below.
    if (glossSide > 0)
    {
        // The fade ends at (h/2, h/2): at a height of 16 the white falls from alpha 0.3 at the
        // corner to nothing at (8, 8), and the rest of the 14-unit square stays clear.
        g.setGradientFill (juce::ColourGradient (juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.3f), 0.0f, 0.0f,
                                                 juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.0f), hf * 0.5f,
                                                 hf * 0.5f, false));
        g.fillRect (2, 1, glossSide, glossSide);
    }

    g.setColour (juce::Colour::fromFloatRGBA (0.35f, 0.35f, 0.35f, 1.0f));
    g.fillRect (0, 0, 1, (int) hf);
    g.setColour (juce::Colour::fromFloatRGBA (0.6f, 0.6f, 0.6f, 1.0f));
    g.fillRect (w - 1, 0, 1, (int) hf);
}

void DigiDisplay::resized()
{
    // paint takes every size from the current bounds.
}

void DigiDisplay::setText (juce::String newText)
{
    text = std::move (newText);
}
