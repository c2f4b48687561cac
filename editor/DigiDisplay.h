#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A small read-out panel: one line of cyan fixed-width text on black, a glossy left corner and
    two one-unit edges. It draws whatever text it was given. */
class DigiDisplay : public juce::Component
{
public:
    DigiDisplay();
    ~DigiDisplay() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Makes newText the shown text; the caller repaints. */
    void setText (juce::String newText);

private:
    juce::Typeface::Ptr monoTypeface;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DigiDisplay)
};
