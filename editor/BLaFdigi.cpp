/*
 * Paints text switches as a rounded outline with a monospaced caption, and rotary knobs as nothing
 * but a caption. Both share one typeface, loaded once in the constructor, while the colours and
 * the knob caption are public fields read afresh at each paint. Writing to those fields repaints
 * nothing by itself, so the writer must also ask the control to repaint.
 */
#include "BLaFdigi.h"

#include "BinaryData.h"

BLaFdigi::BLaFdigi()
    : monoTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::NotoSansMonoBold_ttf,
                                                             (size_t) BinaryData::NotoSansMonoBold_ttfSize))
{
}

BLaFdigi::~BLaFdigi() = default;

void BLaFdigi::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const float w = (float) button.getWidth();
    const float h = (float) button.getHeight();

    if (button.getToggleState())
    {
        // A wide faint outline behind the sharp one reads as a glow.
        g.setColour (buttonColour.withMultipliedAlpha (0.2f));
        g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 4.5f, 4.0f);
        g.setColour (buttonColour);
    }
    else
    {
        g.setColour (buttonColour.withMultipliedAlpha (0.5f));
    }

    // The 2 pixel line is centred on its path, so the inset of 2.15 keeps it inside the button: it
    // covers 1.15 to 3.15 from each edge.
    g.drawRoundedRectangle (2.15f, 2.15f, w - 4.3f, h - 4.3f, 1.5f, 2.0f);
}

juce::Font BLaFdigi::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (monoTypeface).withHeight (17.0f);
}

void BLaFdigi::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button.getToggleState() ? buttonColour : buttonColour.withMultipliedAlpha (0.5f));

    if (button.getWidth() > 0)
        g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight() - 1,
                          juce::Justification::centred, 1);
}

// The slider's position and angles go unused, so a new value shows only once the caption is
// rewritten.
void BLaFdigi::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                 juce::Slider&)
{
    // The caption is the whole knob: the timer writes the value there.
    g.setFont (juce::Font (monoTypeface).withHeight (20.0f));
    g.setColour (knobColour);
    g.drawFittedText (caption, x, y, width, height, juce::Justification::centred, 1);
}
