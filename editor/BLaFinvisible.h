#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A button look that draws nothing: the logo button lies over artwork in the background. */
class BLaFinvisible : public juce::LookAndFeel_V4
{
public:
    BLaFinvisible() = default;
    ~BLaFinvisible() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BLaFinvisible)
};
