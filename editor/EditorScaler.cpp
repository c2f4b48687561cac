#include "EditorScaler.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
/** 1 / scale, nudged so that scale times it is exactly 1: then the framework sees a plain
    translation and copies the pixels instead of resampling them. */
float exactInverse (float scale) noexcept
{
    float inverse = 1.0f / scale;

    for (int i = 0; i < 4 && inverse * scale != 1.0f; ++i)
        inverse = std::nextafter (inverse, inverse * scale > 1.0f ? 0.0f : 2.0f * inverse);

    return inverse;
}
} // namespace

EditorScaler::EditorScaler()
    : background (juce::ImageFileFormat::loadFrom (BinaryData::background_jpg, (size_t) BinaryData::background_jpgSize))
{
}

EditorScaler::~EditorScaler() = default;

juce::Image EditorScaler::scaledBackground (const juce::Image& picture, juce::Rectangle<int> canvas, float scale)
{
    const int w = juce::roundToInt ((float) canvas.getWidth() * scale);
    const int h = juce::roundToInt ((float) canvas.getHeight() * scale);

    if (! picture.isValid() || w <= 0 || h <= 0 || ! (scale > 0.0f))
        return {};

    // Resampled onto ARGB, whose rounding an RGB target does not share; kept as RGB, which copies
    // twice as fast and differs only in the last column, which the stretched draw leaves at 253/255.
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.drawImage (picture, canvas.toFloat(), juce::RectanglePlacement::stretchToFit, false);
    }
    return image.convertedToFormat (juce::Image::RGB);
}

void EditorScaler::paint (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (scaledFor != getLocalBounds() || scaledScale != scale || ! scaled.isValid())
    {
        scaled = scaledBackground (background, getLocalBounds(), scale);
        scaledFor = getLocalBounds();
        scaledScale = scale;
    }

    if (! scaled.isValid())
    {
        g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
        return;
    }

    const juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImageTransformed (scaled, juce::AffineTransform::scale (exactInverse (scale)));
}

// The children keep the canvas bounds the editor gave them once.
void EditorScaler::resized() {}
