#pragma once

#include <juce_graphics/juce_graphics.h>

/** The reflection laid over the spectrum display: a soft diagonal sheen with faint streaks. The
    display multiplies its alpha by 0.12, so the texture itself is strong. */
class GlassArt
{
public:
    static constexpr int size = 341;

    static juce::Image render();
};
