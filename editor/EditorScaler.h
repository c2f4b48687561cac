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

    /** The picture as the stretched draw of background puts it on a target with this many
        device pixels per canvas unit; what each paint copies. */
    static juce::Image scaledBackground (const juce::Image& picture, juce::Rectangle<int> canvas, float scale);

    /** The 1560 x 900 picture, decoded by every canvas: drawn at half size it stays sharp up to 2x. */
    juce::Image background;

private:
    // Resampling the large picture costs milliseconds each paint, so it is resampled once per
    // size and pixel scale and then copied pixel for pixel.
    juce::Image scaled;
    juce::Rectangle<int> scaledFor;
    float scaledScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorScaler)
};
