/*
 * Renders the display panel off screen and checks its layers: the black ground, the two edge
 * columns, the gloss and the cyan text. Everything but the text is grey, so text pixels can be
 * picked out by hue alone. The typeface test goes further and compares the panel with text drawn
 * directly by the framework. Several renders are also saved as images, but the checks read only
 * the ones in memory.
 */
#include "RenderSupport.h"

#include <BinaryData.h>
#include <editor/DigiDisplay.h>
#include <gtest/gtest.h>

using namespace RenderSupport;

namespace
{
juce::Image shown (const juce::String& text, int width, int height, float scale = 1.0f)
{
    DigiDisplay display;
    display.setBounds (0, 0, width, height);
    display.setText (text);
    return rendered (display, scale);
}

// Grey has equal red and blue, so the panel, gloss and edges never pass, while the margin of 40
// drops the faintest antialiased text pixels. The sum is done in int and cannot wrap.
bool isCyan (juce::Colour p)
{
    return p.getBlue() > p.getRed() + 40;
}

const juce::Colour black = juce::Colours::black;
} // namespace

TEST (DigiDisplay, EmptyTextShowsTheBlackPanelItsGlossAndTwoEdgesOnly)
{
    const auto image = shown ({}, 50, 16);
    save (image, "digi_display_empty");

    // The gloss runs from 0.3 white at the top-left corner to nothing at (8, 8), along the diagonal.
    const juce::ColourGradient gloss (juce::Colours::white.withAlpha (0.3f), 0.0f, 0.0f,
                                      juce::Colours::white.withAlpha (0.0f), 8.0f, 8.0f, false);
    // Projects the pixel centre onto the gradient's diagonal from (0, 0) to (8, 8). For (2, 1)
    // that is (2.5 + 1.5) / 16 = 0.25, so the white has alpha 0.3 * 0.75 = 0.225 and gives about
    // 57 on black.
    const auto glossAt = [&] (int x, int y) {
        const auto t = ((float) x + 0.5f + (float) y + 0.5f) / 16.0f; // pixel centre on the diagonal
        return black.overlaidWith (gloss.getColourAtPosition (t));
    };

    const struct
    {
        int x, y;
        juce::Colour expected;
    } cases[] = {
        { 0, 8, juce::Colour::fromFloatRGBA (0.35f, 0.35f, 0.35f, 1.0f) }, // left edge
        { 49, 8, juce::Colour::fromFloatRGBA (0.6f, 0.6f, 0.6f, 1.0f) },   // right edge
        { 1, 3, black },                                                   // the gap before the gloss
        { 2, 1, glossAt (2, 1) },
        { 4, 2, glossAt (4, 2) },
        { 3, 6, glossAt (3, 6) },
        { 2, 0, black }, // above the gloss
        { 9, 9, black }, // past the gloss's far line
        { 30, 8, black },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        const auto p = image.getPixelAt (c.x, c.y);
        EXPECT_EQ (p.getAlpha(), 255);
        EXPECT_NEAR (p.getRed(), c.expected.getRed(), 3);
        EXPECT_NEAR (p.getBlue(), c.expected.getBlue(), 3);
    }

    // A plain floor below the 57 expected there, independent of the gradient formula above.
    EXPECT_GT (image.getPixelAt (2, 1).getRed(), 40);
    EXPECT_EQ (countPixels (image, isCyan), 0);
}

TEST (DigiDisplay, PanelsTwoUnitsHighOrLessGetNoGloss)
{
    for (const int height : { 1, 2, 6 })
    {
        SCOPED_TRACE (height);
        const auto image = shown ({}, 50, height);
        // Drops columns 0 and 49, whose edge lines are lit at any height, so what remains can only
        // be lit by the gloss.
        const auto inner = image.getClippedImage ({ 1, 0, 48, height });
        const int lit = countPixels (inner, [] (juce::Colour p) { return p.getARGB() != black.getARGB(); });

        if (height <= 2)
            EXPECT_EQ (lit, 0);
        else
            EXPECT_GT (lit, 0); // a 4 x 4 gloss square at (2, 1)
    }
}

TEST (DigiDisplay, TextTooWideIsSqueezedOntoOneLineInsideThePanel)
{
    const struct
    {
        const char* text;
    } cases[] = { { "N/A" }, { "-14.2" }, { "-123.45678 LUFS short-term" } };

    // The texts run from shortest to longest, and each must be at least as wide as the one before:
    // squeezing may stop the growth but not make a longer text narrower.
    int previousWidth = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Tall enough for three lines at height 16, so a wrap would show.
        const auto image = shown (c.text, 50, 48);
        save (image, juce::String ("digi_display_") + juce::File::createLegalFileName (c.text).replaceCharacter (' ', '_'));

        juce::Rectangle<int> ink;
        bool any = false;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (isCyan (image.getPixelAt (x, y)))
                {
                    ink = any ? ink.getUnion ({ x, y, 1, 1 }) : juce::Rectangle<int> (x, y, 1, 1);
                    any = true;
                }

        // Without this, a panel showing no text would pass the height limit with an empty box.
        ASSERT_TRUE (any);
        // One line at height 16 plus a row for antialiasing; a second line would go well past it.
        EXPECT_LE (ink.getHeight(), 17);
        EXPECT_GE (ink.getWidth(), previousWidth);
        previousWidth = ink.getWidth();
    }
}

TEST (DigiDisplay, DrawsItsTextInTheEmbeddedMonoTypeface)
{
    const auto mono = juce::Typeface::createSystemTypefaceFor (BinaryData::NotoSansMonoBold_ttf,
                                                               (size_t) BinaryData::NotoSansMonoBold_ttfSize);
    const juce::String text ("-12.3");
    // At this size the region compared below is columns 16 to 78, which leaves out the gloss on
    // the left and the edge in column 79.
    const int width = 80, height = 16;

    // Right of the gloss square and left of the right edge, the panel is the text on black.
    const auto textRegion = [&] (const juce::Image& image) { return image.getClippedImage ({ 16, 0, width - 17, height }).createCopy(); };
    const auto reference = [&] (juce::Font font) {
        // The software renderer keeps rasterised glyphs between draws. Emptying the cache before
        // each render lets both start from the same state, so an exact comparison is fair.
        juce::RenderingHelpers::SoftwareRendererSavedState::clearGlyphCache();
        return drawn (width, height, [&] (juce::Graphics& g) {
            g.fillAll (black);
            // Both fonts are brought to the same height, so only the typeface can make the two
            // references differ.
            g.setFont (font.withHeight (16.0f));
            g.setColour (juce::Colour::fromFloatRGBA (0.2f, 1.0f, 1.0f, 0.9f));
            g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1);
        });
    };

    juce::RenderingHelpers::SoftwareRendererSavedState::clearGlyphCache();
    const auto image = shown (text, width, height);
    save (image, "digi_display_text");
    save (shown (text, width, height, 1.5f), "digi_display_text_x1.5");

    EXPECT_TRUE (samePixels (textRegion (image), textRegion (reference (juce::Font (mono)))));
    // The system's bold monospaced font must not match, which shows that the equality above
    // depends on the embedded typeface.
    EXPECT_FALSE (samePixels (textRegion (image),
                              textRegion (reference (juce::Font (juce::Font::getDefaultMonospacedFontName(), 16.0f,
                                                                 juce::Font::bold)))));
}
