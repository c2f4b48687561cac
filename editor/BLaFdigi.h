#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Knobs drawn as a coloured caption instead of a dial, switches drawn as outlined text. One
    instance serves one kind of control in all four bands; the editor's timer writes its caption
    and colours. */
class BLaFdigi : public juce::LookAndFeel_V4
{
public:
    BLaFdigi();
    ~BLaFdigi() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    juce::Typeface::Ptr monoTypeface;

public:
    /** The text a knob shows in place of a dial. */
    juce::String caption;
    /** Outline and text colour of a switch. */
    juce::Colour buttonColour = juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 1.0f);
    /** Colour of the knob caption. */
    juce::Colour knobColour = juce::Colour::fromFloatRGBA (0.0f, 1.0f, 0.0f, 0.6f);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BLaFdigi)
};
