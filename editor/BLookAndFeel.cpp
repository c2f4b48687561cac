/*
 * Paints buttons, combo boxes, popup menus, labels, value bubbles and knobs in fixed greys with
 * two embedded typefaces. JUCE calls these overrides while it lays out or paints a control, and
 * none of them changes the object's own state. A combo box is shared between several: drawComboBox
 * paints the box and arrow, positionComboBoxText places the label, and drawLabel or
 * drawComboBoxTextWhenNothingSelected writes the text, so their offsets have to stay in step.
 */
#include "BLookAndFeel.h"

#include "BinaryData.h"
#include "LookAndFeelShared.h"

namespace
{
// The Windows heights serve every platform but macOS, whose text renders larger.
#if JUCE_MAC
constexpr float buttonTextHeight = 15.0f;
constexpr float menuTextHeight = 14.0f;
#else
constexpr float buttonTextHeight = 19.0f;
// Besides menu rows, this sizes the combo box's label and its placeholder text, so a change here
// shows in all three.
constexpr float menuTextHeight = 18.0f;
#endif

const juce::Colour lightText = juce::Colour::fromFloatRGBA (0.8f, 0.8f, 0.8f, 1.0f);
const juce::Colour boxGrey { 33, 33, 33 };
} // namespace

BLookAndFeel::BLookAndFeel()
    : interTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::InterBold_ttf,
                                                              (size_t) BinaryData::InterBold_ttfSize)),
      lexendTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::LexendDecaSemiBold_ttf,
                                                               (size_t) BinaryData::LexendDecaSemiBold_ttfSize))
{
}

BLookAndFeel::~BLookAndFeel() = default;

// The requested font is ignored: whatever name or style is asked for, the answer is the same
// typeface.
juce::Typeface::Ptr BLookAndFeel::getTypefaceForFont (const juce::Font&)
{
    return interTypeface;
}

// On and off differ only in the opacity of the black tint, 0.42 against 0.33; hover and press
// change nothing.
void BLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    LookAndFeelShared::drawGlassBackground (g, button.getLocalBounds().toFloat(),
                           button.getToggleState() ? juce::Colour::fromFloatRGBA (0.0f, 0.0f, 0.0f, 0.42f)
                                                   : juce::Colour::fromFloatRGBA (0.0f, 0.0f, 0.0f, 0.33f));
}

juce::Font BLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (lexendTypeface).withHeight (buttonTextHeight);
}

void BLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button.getToggleState() ? textOnColour : textOffColour);

    if (button.getWidth() > 0)
        g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(),
                          juce::Justification::centred, 1);
}

// Only the body is filled; the tip position is ignored, so the bubble has no pointer.
void BLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>&,
                               const juce::Rectangle<float>& body)
{
    g.setColour (juce::Colour (97, 97, 97));
    g.fillRoundedRectangle (body, 2.0f);
}

juce::Font BLookAndFeel::getAlertWindowMessageFont()
{
    return juce::Font (interTypeface).withHeight (14.0f);
}

void BLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colour::fromFloatRGBA (0.2f, 0.2f, 0.2f, 1.0f));
    g.setColour (juce::Colour::fromFloatRGBA (0.25f, 0.25f, 0.25f, 1.0f));
    g.drawRect (0, 0, width, height, 1);
}

void BLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool,
                                      bool, bool, bool, const juce::String& text, const juce::String&,
                                      const juce::Drawable*, const juce::Colour*)
{
    g.setFont (juce::Font (lexendTypeface).withHeight (menuTextHeight));
    g.setColour (juce::Colour::fromFloatRGBA (0.7f, 0.7f, 0.7f, 1.0f));
    g.drawText (text, area.withTrimmedLeft (5), juce::Justification::left, true);

    if (isSeparator)
    {
        // The line uses only the size of the area, so it relies on an area that starts at 0, 0. A
        // row 100 wide and 20 high gets a line from x 4 to x 92 at y 18.
        const auto w = (float) area.getWidth();
        const auto h = (float) area.getHeight();
        g.drawLine (4.0f, h - 2.0f, w - 8.0f, h - 2.0f, 0.7f);
    }
}

juce::Font BLookAndFeel::getPopupMenuFont()
{
    return juce::Font (lexendTypeface).withHeight (14.0f);
}

void BLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                 juce::ComboBox& box)
{
    // A property panel lines its rows up edge to edge, so the box loses its rounding there.
    const float corner = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 1.0f;
    g.setColour (boxGrey);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, corner);

    const int cy = height / 2;
    juce::Path arrow;
    // Measured from the right edge, with the button rectangle ignored: a box 100 by 20 gives the
    // points (82, 8), (87, 13) and (93, 8). The path stays open, so the stroke makes a chevron,
    // not a triangle.
    arrow.startNewSubPath ((float) (width - 18), (float) (cy - 2));
    arrow.lineTo ((float) (width - 13), (float) (cy + 3));
    arrow.lineTo ((float) (width - 7), (float) (cy - 2));
    g.setColour (lightText);
    g.strokePath (arrow, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font BLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (lexendTypeface).withHeight (14.0f);
}

void BLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // In a box 100 wide the label runs from x 5 to x 95 and so overlaps the arrow, which starts at
    // 82; the 12 that drawLabel trims off the right ends the text at 83.
    label.setBounds (5, 1, box.getWidth() - 10, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void BLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    g.setFont (juce::Font (lexendTypeface).withHeight (menuTextHeight));
    g.setColour (lightText);
    // The graphics origin is the box's corner here, not the label's, so the trims of 5 and 1
    // repeat the label offset set in positionComboBoxText.
    g.drawText (box.getTextWhenNothingSelected(), label.getLocalBounds().withTrimmedLeft (5).withTrimmedTop (1),
                juce::Justification::left, true);
}

void BLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setFont (juce::Font (lexendTypeface).withHeight (menuTextHeight));
    g.setColour (lightText);
    g.drawText (label.getText(), label.getLocalBounds().withTrimmedRight (12), juce::Justification::left, true);
}

void BLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                     float, float, juce::Slider&)
{
    // ImageCache hands back the decoded strip while it is still cached, so repaints in quick
    // succession do not decode the PNG again.
    LookAndFeelShared::drawFilmStripKnob (g,
                         juce::ImageCache::getFromMemory (BinaryData::knob_mid_png, BinaryData::knob_mid_pngSize),
                         x, y, width, height, sliderPos);
}

juce::Font BLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return juce::Font (interTypeface).withHeight (14.0f);
}
