#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The 780 x 450 design canvas: parent of every control, painted with the background picture.
    The editor scales it uniformly to the window, so nothing on it is ever laid out again. */
class EditorScaler : public juce::Component
{
public:
    EditorScaler();
    ~EditorScaler() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The 1560 x 900 picture, decoded by every canvas: drawn at half size it stays sharp up to 2x. */
    juce::Image background;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorScaler)
};
