#pragma once

#include <juce_graphics/juce_graphics.h>

/** A film strip of a metal knob: frames of frameSize x frameSize stacked top to bottom, frame 0
    at the minimum, the last at the maximum. The pointer and a value arc sweep 270 degrees, from
    7:30 to 4:30 o'clock. */
class KnobStripArt
{
public:
    static constexpr int frameCount = 129;

    static juce::Image render (int frameSize);

private:
    static juce::Image renderBody (int frameSize);
    static void paintFrame (juce::Graphics& g, const juce::Image& body, int frameSize, float position);
};
