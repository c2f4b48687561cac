#include "HeadphonesArt.h"

juce::Image HeadphonesArt::renderMask()
{
    juce::Image mask (juce::Image::SingleChannel, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (mask);
    g.setColour (juce::Colours::white);

    // Headband: an arc over the top, its ends running down into the cups.
    const float cx = 48.0f, cy = 50.0f, radius = 33.0f;
    const auto endAngle = juce::degreesToRadians (98.0f);
    juce::Path band;
    band.addCentredArc (cx, cy, radius, radius, 0.0f, -endAngle, endAngle, true);
    g.strokePath (band, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Ear cups: an outer shell and a pad on its inner side.
    for (const auto side : { -1.0f, 1.0f })
    {
        const auto shellX = cx + side * radius;
        juce::Path cup;
        cup.addRoundedRectangle (shellX - 7.5f, 50.0f, 15.0f, 34.0f, 6.5f);
        cup.addRoundedRectangle (shellX - side * 11.0f - 4.5f, 55.0f, 9.0f, 24.0f, 4.0f);
        g.fillPath (cup);
    }

    return mask;
}
