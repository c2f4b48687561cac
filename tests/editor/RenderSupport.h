#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Software renders of components and drawing steps, for pixel checks without a display. */
namespace RenderSupport
{
inline juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

/** Runs draw on a transparent image of width x height units, scaled by scale. */
inline juce::Image drawn (int width, int height, const std::function<void (juce::Graphics&)>& draw,
                          float scale = 1.0f)
{
    auto image = blankImage (juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale));
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}

/** The component and its children on a transparent ground, as the window would paint them. */
inline juce::Image rendered (juce::Component& component, float scale = 1.0f)
{
    return drawn (
        component.getWidth(), component.getHeight(), [&] (juce::Graphics& g) { component.paintEntireComponent (g, false); },
        scale);
}

/** Writes the image to renders/<name>.png beside the test executable, for a person to look at. */
inline void save (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile ("renders");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return false;

    return true;
}

/** The smallest box holding every pixel that is not fully transparent; empty if there is none. */
inline juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    juce::Rectangle<int> box;
    bool any = false;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                box = any ? box.getUnion (pixel) : pixel;
                any = true;
            }

    return box;
}

/** True when the pixel is the colour at some opacity, compared premultiplied (as stored), where
    faint pixels keep their precision. */
inline bool isColourAtAnyAlpha (juce::Colour pixel, juce::Colour colour, int tolerance = 2)
{
    const auto actual = pixel.getPixelARGB();
    const auto expected = colour.withAlpha (pixel.getAlpha()).getPixelARGB();
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
           && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

/** Premultiplied channels within tolerance of each other. */
inline bool nearPixel (juce::Colour a, juce::Colour b, int tolerance)
{
    const auto pa = a.getPixelARGB();
    const auto pb = b.getPixelARGB();
    return std::abs (pa.getAlpha() - pb.getAlpha()) <= tolerance && std::abs (pa.getRed() - pb.getRed()) <= tolerance
           && std::abs (pa.getGreen() - pb.getGreen()) <= tolerance
           && std::abs (pa.getBlue() - pb.getBlue()) <= tolerance;
}

inline int maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    int best = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = juce::jmax (best, (int) image.getPixelAt (x, y).getAlpha());

    return best;
}

inline int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& matches)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (matches (image.getPixelAt (x, y)))
                ++count;

    return count;
}
} // namespace RenderSupport
