#pragma once

#include <juce_graphics/juce_graphics.h>

/** The listen switch's headphone icon: a headband arc and two ear cups, as an alpha mask that
    StraightAlphaPng colours (dark red when listening, grey when not). */
class HeadphonesArt
{
public:
    static constexpr int size = 96;

    /** A size x size SingleChannel mask: opaque on the shape, antialiased at its edges. */
    static juce::Image renderMask();
};
