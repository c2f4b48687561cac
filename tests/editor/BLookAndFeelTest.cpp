/*
 * Draws the two looks off screen and checks the resulting pixels, either against colours worked
 * out by compositing or against the film strip's own frames copied onto a blank canvas of the same
 * size. Some tests render a whole component with the look attached; others call a drawing method
 * directly, which lets them pick the area and arguments. The helpers at the top build the expected
 * side, so a change to the looks' geometry or colours has to be matched in the case tables here.
 */
#include "RenderSupport.h"

#include <BinaryData.h>
#include <editor/BLookAndFeel.h>
#include <editor/BLookAndFeelBig.h>
#include <editor/LookAndFeelShared.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace RenderSupport;

namespace
{
juce::Colour rgba (float r, float g, float b, float a)
{
    return juce::Colour::fromFloatRGBA (r, g, b, a);
}

/** Layers composited bottom to top onto a transparent ground, each at its pixel coverage. */
juce::Colour layered (std::initializer_list<std::pair<juce::Colour, float>> layers)
{
    // Starts fully transparent, so the first layer stands alone and each later one lies over what
    // is already there: the order of the list matters. Coverage scales only the alpha, so a layer
    // of alpha 0.12 over a quarter of a pixel goes in at 0.03.
    auto result = juce::Colours::transparentBlack;
    for (const auto& [colour, coverage] : layers)
        result = result.overlaidWith (colour.withMultipliedAlpha (coverage));
    return result;
}

void expectNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    EXPECT_TRUE (nearPixel (actual, expected, tolerance)) << actual.toString() << " against " << expected.toString();
}

juce::Image strip (const char* data, int size)
{
    // Data that does not decode gives a null image of width 0, so a caller that computes from the
    // width has to check it first.
    return juce::ImageCache::getFromMemory (data, size);
}

// Frames are stacked top to bottom, each as tall as the strip is wide, so frame n starts at row n
// * width: frame 2 of a strip 97 wide starts at row 194. An empty dest leaves the canvas blank,
// which the 1 x 1 case of the area test relies on.
juce::Image frameDrawn (const juce::Image& filmStrip, int frame, juce::Rectangle<int> dest, int canvasW, int canvasH)
{
    const int side = filmStrip.getWidth();
    return drawn (canvasW, canvasH, [&] (juce::Graphics& g) {
        g.drawImage (filmStrip, dest.getX(), dest.getY(), dest.getWidth(), dest.getHeight(), 0, frame * side, side,
                     side, false);
    });
}
} // namespace

TEST (GlassBackground, LaysAFaintFaceALightEdgeUpLeftAndADarkEdgeDownRightByToggleState)
{
    const auto light = rgba (1.0f, 1.0f, 1.0f, 0.12f);
    const auto face = rgba (1.0f, 1.0f, 0.9f, 0.2f);

    const struct
    {
        const char* name;
        bool big;
        bool on;
        // The one expected colour that depends on the look and the toggle state; the light edge
        // and the face are shared by all cases.
        juce::Colour darkEdge;
    } cases[] = {
        { "main on", false, true, rgba (0.0f, 0.0f, 0.0f, 0.42f) },
        { "main off", false, false, rgba (0.0f, 0.0f, 0.0f, 0.33f) },
        { "big on", true, true, rgba (0.4f, 0.0f, 0.0f, 0.7f) },
        { "big off", true, false, rgba (0.0f, 0.0f, 0.0f, 0.33f) },
    };

    BLookAndFeel main;
    BLookAndFeelBig big;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TextButton button;
        // The two looks are different classes, so one side needs the cast to the common base
        // before ?: has a type for both.
        button.setLookAndFeel (c.big ? static_cast<juce::LookAndFeel*> (&big) : &main);
        button.setBounds (0, 0, 60, 20);
        button.setToggleState (c.on, juce::dontSendNotification);
        const auto image = rendered (button);
        save (image, juce::String ("glass_") + juce::String (c.name).replaceCharacter (' ', '_'));
        button.setLookAndFeel (nullptr);

        // Mid-height of the straight sides: the light stroke (centred 0.6, width 1.3) covers all of
        // column 0 and a quarter of column w - 1; the dark one (centred w - 0.6) the reverse.
        expectNear (image.getPixelAt (0, 10), layered ({ { light, 1.0f }, { c.darkEdge, 0.25f } }), 4);
        // The dark edge is listed last and so lies on top; the light one adds only 0.12 * 0.25 =
        // 0.03 alpha beneath it here.
        expectNear (image.getPixelAt (59, 10), layered ({ { light, 0.25f }, { c.darkEdge, 1.0f } }), 4);

        if (! c.big) // the listen switch's icon lies over its face
            expectNear (image.getPixelAt (4, 10), face, 3);
    }
}

TEST (ListenSwitch, ShowsTheDarkRedIconWhenOnAndTheGreyIconWhenOffAtFourFifthsOpacity)
{
    const auto face = juce::Colour::fromFloatRGBA (1.0f, 1.0f, 0.9f, 0.2f);
    // The icon is composited over the translucent face, not over black: alpha 0.2 under 0.8 gives
    // 1 - 0.8 * 0.2 = 0.84.
    const auto red = face.overlaidWith (juce::Colour (108, 0, 0).withAlpha (0.8f));
    const auto grey = face.overlaidWith (juce::Colour (109, 109, 109).withAlpha (0.8f));

    BLookAndFeelBig laf;

    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on ? "on" : "off");
        juce::TextButton button ("Ln");
        button.setLookAndFeel (&laf);
        button.setBounds (0, 0, 99, 99); // the 96 x 96 icon lands unscaled
        button.setToggleState (on, juce::dontSendNotification);
        auto image = rendered (button);
        save (image, on ? "listen_on" : "listen_off");
        button.setLookAndFeel (nullptr);

        // Keeps columns and rows 4 to 94 of 0 to 98, so the edge strokes cannot be counted as icon
        // pixels.
        const auto inner = image.getClippedImage ({ 4, 4, 91, 91 });
        const int redPixels = countPixels (inner, [&] (juce::Colour p) { return nearPixel (p, red, 4); });
        const int greyPixels = countPixels (inner, [&] (juce::Colour p) { return nearPixel (p, grey, 4); });
        // Only solid icon pixels match, as antialiased ones blend with the face, so 200 of the
        // 8281 pixels is a loose floor. The other state's colour must be wholly absent.
        EXPECT_GT (on ? redPixels : greyPixels, 200);
        EXPECT_EQ (on ? greyPixels : redPixels, 0);
    }
}

TEST (FilmStripKnob, ChoosesTheFrameByTheCeilingOfThePosition)
{
    // The frame is the ceiling of position * 128. Exactly 1/128 gives 1, a little more gives 1.013
    // and so frame 2, and even 1e-6 already leaves frame 0, which is kept for a true zero.
    const struct
    {
        float position;
        int frame;
    } cases[] = {
        { 0.0f, 0 },
        { 1.0f, 128 },
        { 1.0e-6f, 1 },
        { 1.0f / 128.0f, 1 },
        { 1.0f / 128.0f + 1.0e-4f, 2 },
        { 0.5f, 64 },
        // Outside 0..1 the frame stays inside the strip rather than reading past it.
        { -0.25f, 0 },
        { 1.5f, 128 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        // 129 frames make 128 the last valid index.
        EXPECT_EQ (LookAndFeelShared::filmStripFrame (129, c.position), c.frame);
    }
}

TEST (FilmStripKnob, DrawsTheChosenFrameOfEachStrip)
{
    BLookAndFeel main;
    BLookAndFeelBig big;

    const struct
    {
        const char* name;
        juce::LookAndFeel_V4& laf;
        juce::Image filmStrip;
    } strips[] = {
        { "knob_mid", main, strip (BinaryData::knob_mid_png, BinaryData::knob_mid_pngSize) },
        { "knob_small", big, strip (BinaryData::knob_small_png, BinaryData::knob_small_pngSize) },
    };

    for (const auto& s : strips)
    {
        const int side = s.filmStrip.getWidth();
        // Stops at a strip that failed to load, since the bounds and the frame offsets below all
        // come from this width.
        ASSERT_GT (side, 0);
        // A square area of the strip's own width: radius side/2 - 0.5, drawn at the origin.
        const juce::Rectangle<int> dest (0, 0, side - 1, side - 1);

        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&s.laf);
        slider.setRange (0.0, 1.0);
        slider.setBounds (0, 0, side, side);

        // The first entry names std::pair so that the list's type can be deduced; the bare braces
        // after it convert to that type.
        for (const auto& [position, frame] : { std::pair { 0.0, 0 }, { 1.0, 128 }, { 1.0e-6, 1 }, { 0.5, 64 } })
        {
            SCOPED_TRACE (juce::String (s.name) + " at " + juce::String (position));
            slider.setValue (position, juce::dontSendNotification);
            const auto image = rendered (slider);
            EXPECT_TRUE (samePixels (image, frameDrawn (s.filmStrip, frame, dest, side, side)));
            // The frame next to the expected one, taken from below at the end of the strip. It
            // must not match, which shows that the comparison above can tell adjacent frames
            // apart.
            const int neighbour = frame == 128 ? 127 : frame + 1;
            EXPECT_FALSE (samePixels (image, frameDrawn (s.filmStrip, neighbour, dest, side, side)));
        }

        slider.setLookAndFeel (nullptr);
    }
}

TEST (FilmStripKnob, DrawsASquareCentredOneUnitUpAndLeftInAnyArea)
{
    const auto filmStrip = strip (BinaryData::knob_mid_png, BinaryData::knob_mid_pngSize);
    BLookAndFeel laf;
    juce::Slider slider;

    // side = 2 * int (min (w, h) / 2 - 0.5); corner = int (x - 1 + w / 2 - radius), likewise y.
    const struct
    {
        juce::Rectangle<int> area;
        // For { 10, 5, 60, 30 } the radius is 30 / 2 - 0.5 = 14.5, so the side is 2 * 14 = 28, x
        // is int (10 - 1 + 30 - 14.5) = 24 and y is int (5 - 1 + 15 - 14.5) = 4. For 1 x 1 the
        // radius is 0 and so is the side.
        juce::Rectangle<int> frame;
    } cases[] = {
        { { 0, 0, 97, 97 }, { 0, 0, 96, 96 } },
        { { 10, 5, 60, 30 }, { 24, 4, 28, 28 } },
        { { 3, 2, 30, 60 }, { 2, 16, 28, 28 } },
        { { 20, 20, 22, 22 }, { 19, 19, 20, 20 } },
        { { 5, 5, 1, 1 }, {} }, // no area: nothing drawn
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString());
        const auto image = drawn (120, 120, [&] (juce::Graphics& g) {
            laf.drawRotarySlider (g, c.area.getX(), c.area.getY(), c.area.getWidth(), c.area.getHeight(), 0.5f,
                                  0.0f, 1.0f, slider);
        });
        // Position 0.5 selects frame 64 whatever the area, so only the placement varies between
        // cases.
        EXPECT_TRUE (samePixels (image, frameDrawn (filmStrip, 64, c.frame, 120, 120)));
        // Contained rather than equal, because a frame's art need not reach the borders of its
        // square.
        EXPECT_TRUE (c.frame.contains (inkBounds (image)));
    }
}

TEST (FilmStripKnob, DrawsNothingFromAStripThatDidNotDecode)
{
    juce::Slider slider;
    const juce::Image strips[] = { juce::Image(), blankImage (97, 40) }; // no pixels; shorter than a frame

    for (const auto& s : strips)
    {
        const auto image = drawn (100, 100, [&] (juce::Graphics& g) {
            LookAndFeelShared::drawFilmStripKnob (g, s, 0, 0, 97, 97, 0.5f);
        });
        EXPECT_TRUE (inkBounds (image).isEmpty());
    }
}

TEST (PopupMenu, SeparatorIsAThinLineInsetFourLeftEightRightAndTwoAboveTheBottom)
{
    BLookAndFeel laf;

    const struct
    {
        int width, height;
        // The width is W - 12, so 100 gives 88. With H = 10 the line spans 7.65 to 8.35 and
        // touches rows 7 and 8, about 0.35 of each.
        juce::Rectangle<int> ink; // line 0.7 thick centred at H - 2: rows H - 3 and H - 2
    } cases[] = {
        { 100, 10, { 4, 7, 88, 2 } },
        { 150, 24, { 4, 21, 138, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        const auto image = drawn (c.width, c.height, [&] (juce::Graphics& g) {
            // The active, highlighted, ticked and submenu flags are all set as well, so the case
            // also shows that a separator ignores them.
            laf.drawPopupMenuItem (g, { 0, 0, c.width, c.height }, true, true, true, true, true, {}, {}, nullptr,
                                   nullptr);
        });
        EXPECT_EQ (inkBounds (image), c.ink);
        const auto mid = image.getPixelAt (c.width / 2, c.height - 2);
        // The row is only partly covered, but a pixel read from an image with alpha comes back
        // unpremultiplied, so its red is still the line's own.
        EXPECT_EQ (mid.getRed(), juce::Colour::fromFloatRGBA (0.7f, 0.7f, 0.7f, 1.0f).getRed());
        EXPECT_EQ (mid.getRed(), mid.getBlue());
    }
}

TEST (ComboBox, HasSquareCornersOnlyInsideAChoicePropertyComponent)
{
    BLookAndFeel main;
    BLookAndFeelBig big;
    juce::Value choice;
    juce::ChoicePropertyComponent property (choice, "Preset", { "A", "B" }, { 1, 2 });
    property.setBounds (0, 0, 300, 25);

    // The property component creates its box itself, so the test looks for it among the children.
    juce::ComboBox* insideBox = nullptr;
    for (auto* child : property.getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            insideBox = box;
    ASSERT_NE (insideBox, nullptr);

    juce::ComboBox plainBox;

    for (auto* laf : { static_cast<juce::LookAndFeel*> (&main), static_cast<juce::LookAndFeel*> (&big) })
        for (auto* box : { insideBox, &plainBox })
        {
            SCOPED_TRACE (juce::String (laf == &main ? "main, " : "big, ") + (box == insideBox ? "inside" : "plain"));
            const auto image = drawn (120, 22, [&] (juce::Graphics& g) {
                // Every argument but the box is the same for both, so a difference at the corner
                // can only come from which box is passed.
                laf->drawComboBox (g, 120, 22, false, 0, 0, 0, 0, *box);
            });
            // Full alpha means the corner pixel is completely filled, hence square; a rounded
            // corner leaves it partly or wholly uncovered.
            const auto corner = image.getPixelAt (0, 0);
            if (box == insideBox)
                EXPECT_EQ (corner.getAlpha(), 255);
            else
                EXPECT_LT (corner.getAlpha(), 255);
            EXPECT_EQ (image.getPixelAt (60, 0).getARGB(), juce::Colour (33, 33, 33).getARGB());
        }
}
