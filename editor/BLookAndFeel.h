/*
 * Declares a JUCE look whose overrides draw on two typefaces and two text colours for their state.
 * The typefaces are private and set once by the constructor, while the colours are public so that
 * each instance can be tinted at run time. A changed colour appears at the next paint, as nothing
 * here triggers one.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's main look: text switches on a bevelled glass background, the preset box with its
    popup menu and label, the value bubble and a film-strip knob. */
class BLookAndFeel : public juce::LookAndFeel_V4
{
public:
    BLookAndFeel();
    /* Components refer to a look without owning it, so it must be detached from them, with
       setLookAndFeel (nullptr), before it is destroyed. */
    ~BLookAndFeel() override;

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
    /* Uses the area, the separator flag and the text; the other states, the shortcut and the icon
       do not alter the row. */
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    /* Takes only the text and bounds from the label, so a font, colour or justification set on the
       label has no effect here. */
    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;

private:
    /* Reference counted: a juce::Font built from it shares the typeface instead of loading it
       again. */
    juce::Typeface::Ptr interTypeface;
    juce::Typeface::Ptr lexendTypeface;

public:
    /** Button text while the button is on; the editor tints some instances. */
    juce::Colour textOnColour = juce::Colour::fromFloatRGBA (0.23f, 0.23f, 0.23f, 1.0f);
    /** Button text while the button is off. */
    juce::Colour textOffColour = juce::Colour::fromFloatRGBA (0.45f, 0.45f, 0.45f, 1.0f);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BLookAndFeel)
};
