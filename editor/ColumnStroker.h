#pragma once

#include <juce_graphics/juce_graphics.h>

/** Strokes a curve that runs left to right (every x met once) with round joints and ends, straight
    into the pixels of an RGB or ARGB image.

    The stroke is the set of points within half the width of the curve. Its extent in each of
    four sub-columns per pixel comes from the curve's samples within that distance; each pixel
    then takes the share of the four spans that crosses it, blended as the framework's edge-table
    fill blends. A general stroke builds an outline of every joint and sorts its edges into an
    edge table per frame, which for a spectrum of 180 cubics costs ten times as much. The pixels
    match the framework's stroke to within the anti-aliasing of near-vertical edges.

    All work buffers are sized by prepare and kept, so a stroke allocates nothing. */
class ColumnStroker
{
public:
    static constexpr int subColumns = 4;
    /** Widest stroke handled, in device pixels; wider ones are left to the framework. */
    static constexpr float maxWidthPixels = 24.0f;

    /** Sizes the buffers for an image of this many device pixels; every column is drawn. */
    void prepare (int widthPixels, int heightPixels);

    /** Limits the drawing to the pixel columns [begin, end). Two strokers with disjoint ranges
        given the same strokes in the same order draw exactly the pixels one stroker draws, so the
        columns of a frame can be shared between threads. */
    void setColumns (int begin, int end) noexcept;

    /** Strokes path, in its own units mapped to device pixels by toDevice (a scale and
        translation), with the given width in path units. Returns false with nothing drawn when
        the path is not one sub-path running left to right, the stroke is too wide, or the image
        is not RGB or ARGB of the prepared size; the caller then strokes it another way. */
    bool stroke (const juce::Image::BitmapData& image, const juce::Path& path, const juce::AffineTransform& toDevice,
                 float width, juce::Colour colour);

    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

private:
    bool collectCentreline (const juce::Path& path, const juce::AffineTransform& toDevice);
    void spread (float radius);
    template <typename PixelType>
    void fill (const juce::Image::BitmapData& image, juce::PixelARGB colour);
    void resetCentreline() noexcept;

    int width = 0;                   // device pixels
    int height = 0;
    int numCells = 0;                // width * subColumns
    int margin = 0;                  // cells kept either side of the image for the round ends

    // Per sub-column ("cell"), indexed from -margin: the curve's height at the cell's centre
    // (top and bottom differ only where the curve meets the centre more than once), then the
    // stroke's span there. Untouched cells hold an empty range.
    juce::HeapBlock<float> centreTop, centreBottom, spanTop, spanBottom;
    static constexpr int maxCorners = 2;
    juce::Point<float> corners[maxCorners];   // the curve's two ends, device pixels
    int numCorners = 0;
    juce::HeapBlock<int> rowDelta;     // coverage changes down one pixel column, height + 2 rows
    int firstCell = 0;                 // cells the centreline touched, within the cells kept
    int lastCell = -1;
    int reachFirst = 0;                // the same over the whole image, for the spans
    int reachLast = -1;
    int columnBegin = 0;               // the pixel columns drawn
    int columnEnd = 0;
    int firstSpan = 0;                 // cells with a span inside the image
    int lastSpan = -1;
};
