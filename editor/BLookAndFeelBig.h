/*
 * Declares a JUCE look that keeps its typefaces, icons and greys private, so no instance can be
 * tinted from outside. The main typeface and both icons are set up by the constructor, whereas
 * monoTypeface stays null until getLabelFont fills it. New code that needs the monospaced face
 * should therefore go through getLabelFont and not read the member directly.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The listen switch's look: the glass background with a headphone icon instead of text. */
class BLookAndFeelBig : public juce::LookAndFeel_V4
{
public:
    BLookAndFeelBig();
    ~BLookAndFeelBig() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    juce::Font getAlertWindowMessageFont() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;

private:
    juce::Typeface::Ptr interTypeface;
    juce::Typeface::Ptr monoTypeface; // made on the first getLabelFont
    // Decoded once from embedded PNG data; a failed decode would leave a null image, which JUCE
    // skips when drawing, so the button would show only its glass.
    juce::Image headphonesOnImage;
    juce::Image headphonesOffImage;
    // Fills the combo box and, at reduced alpha, edges the popup menu.
    juce::Colour boxColour { 33, 33, 33 };
    // Shared by the value bubble and the popup menu's background.
    juce::Colour bubbleColour { 97, 97, 97 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BLookAndFeelBig)
};
