#pragma once

#include <juce_graphics/juce_graphics.h>

/** A fixed translucent image laid over the pixels of RGB images of its size, again and again.

    It is kept as its premultiplied colour and the share of the pixel beneath that shows through,
    byte by byte in the RGB image's own order, so laying it over is one pass over the bytes that
    the compiler turns into vector code. The result is the framework's blend of the same
    premultiplied pixel. */
class PixelOverlay
{
public:
    /** Takes the overlay from an ARGB image; any other image clears it. */
    void setImage (const juce::Image& overlay);

    /** Lays the overlay over image, which must be RGB with three bytes a pixel and the overlay's
        size; returns false, with nothing drawn, otherwise. */
    bool drawOver (const juce::Image::BitmapData& image) const;

    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

private:
    int width = 0;
    int height = 0;
    juce::HeapBlock<juce::uint8> colour;   // width * 3 bytes a row
    juce::HeapBlock<juce::uint16> keep;    // 256 - alpha for each of those bytes
    juce::HeapBlock<bool> rowShows;        // rows with anything to lay over
};
