/*
 * Checks that the look-and-feel classes draw text with the fonts embedded in the program and not
 * with a system face. The first test has a look draw a string, draws it again by hand with a font
 * made from the embedded data, and compares the pixels; the other two compare typeface names and
 * object identity. Each drawing starts with an empty glyph cache, since outlines left from an
 * earlier one could hide a wrong typeface. One test changes the process-wide default look and puts
 * it back.
 */
#include "RenderSupport.h"

#include <BinaryData.h>
#include <editor/BLaFdigi.h>
#include <editor/BLookAndFeel.h>
#include <editor/BLookAndFeelBig.h>
#include <gtest/gtest.h>

using namespace RenderSupport;

namespace
{
// Each call makes a new typeface object, so its result is compared by name or by pixels, not by
// pointer.
juce::Typeface::Ptr embedded (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

/** The renderer caches glyph outlines by family name, style and height, not by typeface object; a
    font that fell back to a system face under our family name could reuse our cached glyphs. */
juce::Image drawnWithEmptyGlyphCache (const std::function<void (juce::Graphics&)>& draw)
{
    juce::RenderingHelpers::SoftwareRendererSavedState::clearGlyphCache();
    return drawn (160, 24, draw);
}

#if JUCE_MAC
// The text drawn by hand must have the same height as the look's own, which is smaller on macOS;
// another height would change the pixels.
constexpr float buttonHeight = 15.0f, menuHeight = 14.0f;
#else
constexpr float buttonHeight = 19.0f, menuHeight = 18.0f;
#endif
} // namespace

// Each look draws a string; the same string drawn with a font made straight from the embedded
// typeface must give the same pixels, and a system fallback font must not.
TEST (EmbeddedTypefaces, EveryLookDrawsItsTextWithItsOwnEmbeddedTypeface)
{
    const auto lexend = embedded (BinaryData::LexendDecaSemiBold_ttf, BinaryData::LexendDecaSemiBold_ttfSize);
    const auto mono = embedded (BinaryData::NotoSansMonoBold_ttf, BinaryData::NotoSansMonoBold_ttfSize);

    BLookAndFeel main;
    BLaFdigi digi;
    // The knob case draws this caption and not the slider's value, so it must equal the text in
    // that row.
    digi.caption = "12.5ms";

    juce::TextButton sameAsBell ("Same as bell");
    sameAsBell.setBounds (0, 0, 89, 20);
    juce::TextButton dyn ("Dyn");
    dyn.setBounds (0, 0, 34, 21);
    juce::Label label ({}, "Warm vocal");
    label.setBounds (0, 0, 150, 22);
    juce::ComboBox presetBox;
    presetBox.setTextWhenNothingSelected ("Default");
    presetBox.setBounds (0, 0, 150, 22);
    juce::Label boxLabel;
    boxLabel.setBounds (5, 1, 140, 20);
    juce::Slider knob;

    // Each row pairs a look's drawing call with a full description of the text it should produce.
    // area is the text's own rectangle, not the component's: the label is 150 wide, its text area
    // 138. fitted picks drawFittedText over drawText, which treat overlong text differently. The
    // lambdas capture the locals above by reference, so the table must not outlive them.
    const struct
    {
        const char* name;
        std::function<void (juce::Graphics&)> drawWithLook;
        juce::Typeface::Ptr typeface;
        float height;
        juce::Colour colour;
        juce::String text;
        juce::Rectangle<int> area;
        juce::Justification justification;
        bool fitted;
    } cases[] = {
        { "button text", [&] (juce::Graphics& g) { main.drawButtonText (g, sameAsBell, false, false); }, lexend,
          buttonHeight, main.textOffColour, "Same as bell", { 0, 0, 89, 20 }, juce::Justification::centred, true },
        { "popup item",
          [&] (juce::Graphics& g) {
              main.drawPopupMenuItem (g, { 0, 0, 150, 24 }, false, true, false, false, false, "Warm vocal", {},
                                      nullptr, nullptr);
          },
          lexend, menuHeight, juce::Colour::fromFloatRGBA (0.7f, 0.7f, 0.7f, 1.0f), "Warm vocal", { 5, 0, 145, 24 },
          juce::Justification::left, false },
        { "label", [&] (juce::Graphics& g) { main.drawLabel (g, label); }, lexend, menuHeight,
          juce::Colour::fromFloatRGBA (0.8f, 0.8f, 0.8f, 1.0f), "Warm vocal", { 0, 0, 138, 22 },
          juce::Justification::left, false },
        { "empty preset box",
          [&] (juce::Graphics& g) { main.drawComboBoxTextWhenNothingSelected (g, presetBox, boxLabel); }, lexend,
          menuHeight, juce::Colour::fromFloatRGBA (0.8f, 0.8f, 0.8f, 1.0f), "Default", { 5, 1, 135, 19 },
          juce::Justification::left, false },
        { "digi switch", [&] (juce::Graphics& g) { digi.drawButtonText (g, dyn, false, false); }, mono, 17.0f,
          digi.buttonColour.withMultipliedAlpha (0.5f), "Dyn", { 0, 0, 34, 20 }, juce::Justification::centred, true },
        { "digi knob", [&] (juce::Graphics& g) { digi.drawRotarySlider (g, 0, 0, 109, 22, 0.5f, 0.0f, 1.0f, knob); },
          mono, 20.0f, digi.knobColour, "12.5ms", { 0, 0, 109, 22 }, juce::Justification::centred, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto drawText = [&c] (juce::Font font) {
            return drawnWithEmptyGlyphCache ([&] (juce::Graphics& g) {
                g.setFont (font.withHeight (c.height));
                g.setColour (c.colour);
                if (c.fitted)
                    g.drawFittedText (c.text, c.area, c.justification, 1);
                else
                    g.drawText (c.text, c.area, c.justification, true);
            });
        };

        const auto byLook = drawnWithEmptyGlyphCache (c.drawWithLook);
        // Two blank pictures would be equal, so the look must have drawn something before the
        // comparison counts.
        ASSERT_FALSE (inkBounds (byLook).isEmpty());
        EXPECT_TRUE (samePixels (byLook, drawText (juce::Font (c.typeface))));
        // A system font must give other pixels, which shows that the comparison can tell typefaces
        // apart.
        EXPECT_FALSE (samePixels (byLook, drawText (juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f,
                                                                juce::Font::bold))));
    }
}

TEST (EmbeddedTypefaces, BothGlassLooksResolveAnyFontToInterBold)
{
    const auto inter = embedded (BinaryData::InterBold_ttf, BinaryData::InterBold_ttfSize);
    BLookAndFeel main;
    BLookAndFeelBig big;
    // None of these asks for Inter by name, yet each must resolve to it.
    const juce::Font asked[] = { juce::Font(), juce::Font ("Courier", 12.0f, juce::Font::italic),
                                 juce::Font (juce::Font::getDefaultMonospacedFontName(), 20.0f, juce::Font::plain) };

    for (auto* laf : { static_cast<juce::LookAndFeel*> (&main), static_cast<juce::LookAndFeel*> (&big) })
        for (const auto& font : asked)
        {
            const auto face = laf->getTypefaceForFont (font);
            ASSERT_NE (face, nullptr);
            EXPECT_EQ (face->getName(), inter->getName());
            EXPECT_EQ (face->getStyle(), inter->getStyle());
            EXPECT_EQ (face, laf->getTypefaceForFont (font)); // held, not made per call
        }

    // As the default look, it decides what a font asked for by name draws with.
    juce::LookAndFeel::setDefaultLookAndFeel (&main);
    // No installed font should answer to this family, so the name has to be resolved through the
    // default look.
    const juce::Font unknown ("A family no system has 9f1c", 14.0f, juce::Font::plain);
    EXPECT_EQ (unknown.getTypefacePtr()->getName(), inter->getName());
    // The default is shared by the whole process and main is a local, so it is put back before
    // main is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (EmbeddedTypefaces, EachLookMakesItsOwnTypefaces)
{
    BLookAndFeel first, second;
    juce::TextButton button;
    // Pointers are compared: the two looks use equal fonts, but each must hold its own object.
    EXPECT_NE (first.getTextButtonFont (button, 20).getTypefacePtr(), second.getTextButtonFont (button, 20).getTypefacePtr());
    EXPECT_NE (first.getTypefaceForFont ({}), second.getTypefaceForFont ({}));

    BLookAndFeelBig big;
    juce::Label label;
    const auto mono = big.getLabelFont (label).getTypefacePtr();
    // embedded() makes a new object, so names are compared here; the next line can compare
    // pointers, since both calls go to the same look.
    EXPECT_EQ (mono->getName(), embedded (BinaryData::NotoSansMonoBold_ttf, BinaryData::NotoSansMonoBold_ttfSize)->getName());
    EXPECT_EQ (big.getLabelFont (label).getTypefacePtr(), mono); // made once, then kept
}
