/*
 * Paints buttons and a slider through four look-and-feel classes and checks the resulting pixels.
 * Some tests attach the look to a component and render the whole component; others call
 * drawButtonText directly, so that just the text step paints. An attached look is detached again
 * before its component goes out of scope.
 */
#include "RenderSupport.h"

#include <editor/BLaFdigi.h>
#include <editor/BLaFinvisible.h>
#include <editor/BLookAndFeel.h>
#include <editor/BLookAndFeelBig.h>
#include <gtest/gtest.h>

using namespace RenderSupport;

// The button colour's alpha of 0.7 gives each layer its own value: about 0.14 for the glow alone,
// 0.74 for the outline over the glow, and 0.35 for the outline when off.
TEST (DigiSwitch, GlowsAtFullAlphaWhenOnAndShowsOnlyAHalfAlphaOutlineWhenOff)
{
    BLaFdigi laf;
    laf.buttonColour = juce::Colour::fromFloatRGBA (0.0f, 1.0f, 0.0f, 0.7f);
    const auto glow = laf.buttonColour.withMultipliedAlpha (0.2f);

    const struct
    {
        bool on;
        juce::Colour column0;  // only the glow (centred 1, width 4) reaches it
        juce::Colour column2;  // the outline (centred 2.15, width 2) over the glow
        juce::Colour textMost; // the most opaque text pixel
    } cases[] = {
        { true, glow, glow.overlaidWith (laf.buttonColour), laf.buttonColour },
        { false, juce::Colours::transparentBlack, laf.buttonColour.withMultipliedAlpha (0.5f),
          laf.buttonColour.withMultipliedAlpha (0.5f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.on ? "on" : "off");
        juce::TextButton button ("Dyn");
        button.setLookAndFeel (&laf);
        button.setBounds (0, 0, 34, 21);
        button.setToggleState (c.on, juce::dontSendNotification);
        const auto image = rendered (button);
        save (image, c.on ? "digi_switch_on" : "digi_switch_off");
        // The 1.5x rendering is only saved; the checks below read the plain one.
        save (rendered (button, 1.5f), c.on ? "digi_switch_on_x1.5" : "digi_switch_off_x1.5");
        button.setLookAndFeel (nullptr);

        EXPECT_NEAR (image.getPixelAt (0, 10).getAlpha(), c.column0.getAlpha(), 3);
        EXPECT_NEAR (image.getPixelAt (2, 10).getAlpha(), c.column2.getAlpha(), 3);
        // The rectangle stays 5 pixels clear of every edge of the 34 x 21 button, which keeps the
        // outline out of the text measurement.
        EXPECT_NEAR (maxAlpha (image, { 5, 5, 24, 11 }), c.textMost.getAlpha(), 3);
        // The alpha checks would accept a wrong hue, so the colour is tested separately.
        EXPECT_TRUE (isColourAtAnyAlpha (image.getPixelAt (2, 10), laf.buttonColour));
    }
}

TEST (DigiKnob, DrawsOnlyItsCaptionInTheKnobColourAndNothingWithoutOne)
{
    BLaFdigi laf;
    laf.knobColour = juce::Colour::fromFloatRGBA (1.0f, 0.7f, 0.0f, 0.7f);

    for (const juce::String caption : { "", "4.0ms", "1.25kHz" })
    {
        SCOPED_TRACE (caption);
        // The text comes from the look, not the slider, so it must be set before rendering.
        laf.caption = caption;
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setLookAndFeel (&laf);
        knob.setBounds (0, 0, 74, 22);
        const auto image = rendered (knob);
        save (image, "digi_knob_" + juce::String (caption.isEmpty() ? "empty" : caption));
        knob.setLookAndFeel (nullptr);

        if (caption.isEmpty())
        {
            // An empty caption must leave the image blank; the alpha check further down would then
            // fail, hence the continue.
            EXPECT_TRUE (inkBounds (image).isEmpty());
            continue;
        }

        // Covers the whole image, so a track or pointer in another colour would be counted too.
        const auto wrongColour = countPixels (image, [&] (juce::Colour p) {
            return p.getAlpha() > 0 && ! isColourAtAnyAlpha (p, laf.knobColour);
        });
        EXPECT_EQ (wrongColour, 0);
        // A blank image would also have no wrongly coloured pixel; this proves that the caption
        // was painted, and at the knob colour's full alpha.
        EXPECT_NEAR (maxAlpha (image, image.getBounds()), laf.knobColour.getAlpha(), 2);
    }
}

TEST (TextSwitches, DrawNoTextOnAButtonOfWidthZero)
{
    BLookAndFeel main;
    BLaFdigi digi;

    // The casts give both looks one pointer type, which the braced list needs.
    for (auto* laf : { static_cast<juce::LookAndFeel*> (&main), static_cast<juce::LookAndFeel*> (&digi) })
        for (const bool on : { false, true })
        {
            juce::TextButton button ("Same as bell");
            button.setBounds (0, 0, 0, 20);
            button.setToggleState (on, juce::dontSendNotification);
            // The canvas is 100 pixels wide although the button has no width, so text spilling out
            // of the button would show.
            const auto image = drawn (100, 20, [&] (juce::Graphics& g) { laf->drawButtonText (g, button, false, false); });
            EXPECT_TRUE (inkBounds (image).isEmpty());
        }
}

TEST (TextlessLooks, ListenSwitchDrawsNoCaptionAndTheLogoButtonNothingAtAll)
{
    BLookAndFeelBig big;
    BLaFinvisible invisible;

    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on);
        juce::TextButton button ("Ln");
        button.setBounds (0, 0, 23, 20);
        button.setToggleState (on, juce::dontSendNotification);
        // Calls the text step alone, so whatever else this look paints for the switch does not
        // count.
        const auto text = drawn (23, 20, [&] (juce::Graphics& g) { big.drawButtonText (g, button, false, false); });
        EXPECT_TRUE (inkBounds (text).isEmpty());

        button.setLookAndFeel (&invisible);
        // Here the whole button is rendered, so a background or outline would fail the check as
        // well as text.
        EXPECT_TRUE (inkBounds (rendered (button)).isEmpty());
        button.setLookAndFeel (nullptr);
    }
}
