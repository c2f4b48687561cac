/*
 * Paints a toggle button as tinted glass with one of two headphone icons, and gives combo boxes,
 * popup menus, bubbles and knobs a matching style. The constructor loads the main typeface and
 * decodes both icons up front, so painting a button only picks between them; the monospaced
 * typeface waits until a label asks for its font. Whatever is not overridden, such as popup menu
 * rows and the painting of labels, falls to LookAndFeel_V4.
 */
#include "BLookAndFeelBig.h"

#include "BinaryData.h"
#include "LookAndFeelShared.h"

BLookAndFeelBig::BLookAndFeelBig()
    : interTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::InterBold_ttf,
                                                              (size_t) BinaryData::InterBold_ttfSize)),
      headphonesOnImage (juce::ImageFileFormat::loadFrom (BinaryData::headphonesOn_png,
                                                          (size_t) BinaryData::headphonesOn_pngSize)),
      headphonesOffImage (juce::ImageFileFormat::loadFrom (BinaryData::headphonesOff_png,
                                                           (size_t) BinaryData::headphonesOff_pngSize))
{
}

BLookAndFeelBig::~BLookAndFeelBig() = default;

juce::Typeface::Ptr BLookAndFeelBig::getTypefaceForFont (const juce::Font&)
{
    return interTypeface;
}

void BLookAndFeelBig::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                            bool)
{
    const bool on = button.getToggleState();
    const auto bounds = button.getLocalBounds().toFloat();
    // The on state turns the tint dark red and more opaque, 0.7 against 0.33, so it can be told
    // apart without reading the icon.
    LookAndFeelShared::drawGlassBackground (g, bounds,
                                            on ? juce::Colour::fromFloatRGBA (0.4f, 0.0f, 0.0f, 0.7f)
                                               : juce::Colour::fromFloatRGBA (0.0f, 0.0f, 0.0f, 0.33f));

    // The brush's alpha sets the icon's opacity.
    g.setColour (juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.8f));
    // The icon is inset by 1.5 on each side, so a 40 by 30 button gives it 37 by 27; stretchToFit
    // fills that without keeping proportions. The final false draws the image's own colours
    // instead of using it as a mask for the brush.
    g.drawImage (on ? headphonesOnImage : headphonesOffImage,
                 { 1.5f, 1.5f, bounds.getWidth() - 3.0f, bounds.getHeight() - 3.0f },
                 juce::RectanglePlacement::stretchToFit, false);
}

juce::Font BLookAndFeelBig::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (interTypeface).withHeight (10.0f);
}

void BLookAndFeelBig::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool)
{
    // The icon is the caption.
}

void BLookAndFeelBig::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>&,
                                  const juce::Rectangle<float>& body)
{
    g.setColour (bubbleColour);
    g.fillRoundedRectangle (body, 2.0f);
}

juce::Font BLookAndFeelBig::getAlertWindowMessageFont()
{
    return juce::Font (interTypeface).withHeight (14.0f);
}

void BLookAndFeelBig::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (bubbleColour);
    // At an alpha of 0.6 the dark border blends with the fill beneath it, so the fill has to come
    // first.
    g.setColour (boxColour.withAlpha (0.6f));
    g.drawRect (0, 0, width, height, 1);
}

juce::Font BLookAndFeelBig::getPopupMenuFont()
{
    return juce::Font (interTypeface).withHeight (14.0f);
}

void BLookAndFeelBig::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                    juce::ComboBox& box)
{
    const float corner = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 1.0f;
    g.setColour (boxColour);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, corner);

    const int cy = height / 2;
    juce::Path arrow;
    // For a box 100 by 20 the arrow runs through (73, 8), (80, 13) and (87, 8), keeping its
    // distance from the right edge at any width.
    arrow.startNewSubPath ((float) (width - 27), (float) (cy - 2));
    arrow.lineTo ((float) (width - 20), (float) (cy + 3));
    arrow.lineTo ((float) (width - 13), (float) (cy - 2));
    // withAlpha replaces the colour's own alpha, so the arrow is drawn at 0.9 or 0.2 whatever
    // opacity was set for arrowColourId.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (arrow, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font BLookAndFeelBig::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (interTypeface).withHeight (14.0f);
}

void BLookAndFeelBig::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

juce::Font BLookAndFeelBig::getLabelFont (juce::Label&)
{
    // Loaded on the first call and kept. The null check takes no lock, so it relies on calls
    // coming from one thread, as JUCE's painting on the message thread does.
    if (monoTypeface == nullptr)
        monoTypeface = juce::Typeface::createSystemTypefaceFor (BinaryData::NotoSansMonoBold_ttf,
                                                                (size_t) BinaryData::NotoSansMonoBold_ttfSize);

    return juce::Font (monoTypeface).withHeight (14.0f);
}

void BLookAndFeelBig::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float, float, juce::Slider&)
{
    LookAndFeelShared::drawFilmStripKnob (
        g, juce::ImageCache::getFromMemory (BinaryData::knob_small_png, BinaryData::knob_small_pngSize), x, y,
        width, height, sliderPos);
}

juce::Font BLookAndFeelBig::getSliderPopupFont (juce::Slider&)
{
    return juce::Font (interTypeface).withHeight (14.0f);
}
