/*
 * Blends a fixed ARGB picture over an RGB image of the same size. setImage does the per-pixel work
 * once, storing a premultiplied colour and a background weight for each byte; drawOver then needs
 * one multiply, shift and add per byte. Rows that are wholly transparent are skipped.
 */
#include "PixelOverlay.h"

void PixelOverlay::setImage (const juce::Image& overlay)
{
    // Cleared first, so that after a rejected image drawOver returns false.
    width = height = 0;

    if (! overlay.isValid() || overlay.getFormat() != juce::Image::ARGB)
        return;

    const int w = overlay.getWidth();
    const int h = overlay.getHeight();
    const auto bytes = (size_t) w * 3 * (size_t) h;
    colour.malloc (bytes);
    keep.malloc (bytes);
    rowShows.malloc ((size_t) h);

    const juce::Image::BitmapData source (overlay, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < h; ++y)
    {
        auto* colourRow = colour + (size_t) y * (size_t) w * 3;
        auto* keepRow = keep + (size_t) y * (size_t) w * 3;
        bool shows = false;

        for (int x = 0; x < w; ++x)
        {
            const auto& p = *reinterpret_cast<const juce::PixelARGB*> (source.getPixelPointer (x, y));
            juce::PixelRGB c;
            c.set (p);   // premultiplied, in the RGB pixel's byte order
            const auto* cb = reinterpret_cast<const juce::uint8*> (&c);

            for (int i = 0; i < 3; ++i)
            {
                colourRow[3 * x + i] = cb[i];
                // Reaches 256, hence 16 bits: alpha 0 keeps the destination exactly, alpha 255
                // reduces it to 0. At alpha 128, colour 100 over 200 gives 100 + 100 = 200.
                keepRow[3 * x + i] = (juce::uint16) (256 - p.getAlpha());
            }

            shows = shows || p.getAlpha() != 0;
        }

        rowShows[y] = shows;
    }

    width = w;
    height = h;
}

bool PixelOverlay::drawOver (const juce::Image::BitmapData& image) const
{
    // False means the image is untouched; the tables hold three packed bytes per pixel and fit no
    // other layout.
    if (width == 0 || image.width != width || image.height != height || image.pixelFormat != juce::Image::RGB
        || image.pixelStride != 3)
        return false;

    const int rowBytes = width * 3;

    for (int y = 0; y < height; ++y)
    {
        if (! rowShows[y])
            continue;

        // Looked up for each row, since image lines may be padded while the tables are not.
        auto* __restrict dest = image.getLinePointer (y);
        const auto* __restrict c = colour + (size_t) y * (size_t) rowBytes;
        const auto* __restrict k = keep + (size_t) y * (size_t) rowBytes;

        // As PixelRGB::blend with a premultiplied pixel; the sum never passes 255, since the
        // colour is at most the alpha.
        for (int i = 0; i < rowBytes; ++i)
            dest[i] = (juce::uint8) (c[i] + ((dest[i] * k[i]) >> 8));
    }

    return true;
}
