#include "ColumnStroker.h"

#include <array>
#include <cmath>

namespace
{
constexpr float emptyTop = 1.0e30f;      // an empty range: top below bottom
constexpr float emptyBottom = -1.0e30f;

// Curves are cut into chords no further than this from the curve, in device pixels.
constexpr float flatness = 0.2f;
constexpr int maxChordsPerCurve = 64;

bool isFinite (float a, float b) noexcept { return std::isfinite (a) && std::isfinite (b); }

// The smallest whole number not below v, for v well inside the range of int.
int ceilToInt (float v) noexcept
{
    const int i = (int) v;
    return i + ((float) i < v ? 1 : 0);
}
} // namespace

void ColumnStroker::prepare (int widthPixels, int heightPixels)
{
    width = juce::jmax (0, widthPixels);
    height = juce::jmax (0, heightPixels);
    numCells = width * subColumns;
    margin = (int) std::ceil (0.5f * maxWidthPixels * (float) subColumns) + 1;

    const auto cells = (size_t) (numCells + 2 * margin);
    centreTop.malloc (cells);
    centreBottom.malloc (cells);
    spanTop.malloc (cells);
    spanBottom.malloc (cells);
    rowDelta.calloc ((size_t) height + 2);

    for (size_t i = 0; i < cells; ++i)
    {
        centreTop[i] = emptyTop;
        centreBottom[i] = emptyBottom;
    }

    firstCell = 0;
    lastCell = -1;
    columnBegin = 0;
    columnEnd = width;
}

void ColumnStroker::setColumns (int begin, int end) noexcept
{
    columnBegin = juce::jlimit (0, width, begin);
    columnEnd = juce::jlimit (columnBegin, width, end);
}

void ColumnStroker::resetCentreline() noexcept
{
    for (int m = firstCell; m <= lastCell; ++m)
    {
        centreTop[margin + m] = emptyTop;
        centreBottom[margin + m] = emptyBottom;
    }

    firstCell = 0;
    lastCell = -1;
}

bool ColumnStroker::stroke (const juce::Image::BitmapData& image, const juce::Path& path, const juce::AffineTransform& toDevice,
                            float strokeWidth, juce::Colour colour)
{
    const bool rgb = image.pixelFormat == juce::Image::RGB && image.pixelStride == 3;
    const bool argb = image.pixelFormat == juce::Image::ARGB && image.pixelStride == 4;

    if (! (rgb || argb) || image.width != width || image.height != height || numCells == 0)
        return false;

    // Only a uniform scale keeps the pen round.
    const float scale = toDevice.mat00;

    if (std::abs (toDevice.mat01) > 1.0e-6f || std::abs (toDevice.mat10) > 1.0e-6f
        || std::abs (toDevice.mat11 - scale) > 1.0e-5f * std::abs (scale) || ! (scale > 0.0f))
        return false;

    const float radius = 0.5f * strokeWidth * scale;

    if (! (radius > 0.0f) || 2.0f * radius > maxWidthPixels)
        return false;

    if (path.isEmpty() || colour.getAlpha() == 0)
        return true;

    if (! collectCentreline (path, toDevice))
    {
        resetCentreline();
        return false;
    }

    if (reachLast >= reachFirst && columnEnd > columnBegin)
    {
        spread (radius);

        if (rgb)
            fill<juce::PixelRGB> (image, colour.getPixelARGB());
        else
            fill<juce::PixelARGB> (image, colour.getPixelARGB());
    }

    resetCentreline();
    return true;
}

bool ColumnStroker::collectCentreline (const juce::Path& path, const juce::AffineTransform& toDevice)
{
    constexpr float cellsPerPixel = (float) subColumns;
    const int lowestCell = -margin;
    const int highestCell = numCells + margin - 1;
    int subPaths = 0;
    float lastX = 0.0f, lastY = 0.0f;   // device pixels
    // Only the cells within the pen's reach of the columns drawn are filled in; the cells touched
    // over the whole image are still tracked, since the spans reach that far.
    const int keptLow = columnBegin * subColumns - margin;
    const int keptHigh = columnEnd * subColumns + margin - 1;
    firstCell = highestCell + 1;
    lastCell = lowestCell - 1;
    numCorners = 0;

    // One chord of the curve, in device pixels: the curve's height at the centre of every cell
    // it crosses. The two ends fall between cell centres and are kept to be measured exactly, so
    // the round ends sit where they belong; the curves drawn here bend smoothly elsewhere, where
    // the centres four to a pixel follow them closely enough.
    float* const tops = centreTop + margin;
    float* const bottoms = centreBottom + margin;
    int first = firstCell, last = lastCell;
    int allFirst = firstCell, allLast = lastCell;

    // The cells touched are kept in registers while walking, and handed back however it ends, so
    // that a refused curve can still be wiped.
    const juce::ScopeGuard handBack { [&]
                                    {
                                        firstCell = first;
                                        lastCell = last;
                                        reachFirst = allFirst;
                                        reachLast = allLast;
                                    } };

    const auto addChord = [&] (float x2, float y2)
    {
        const float x1 = lastX * cellsPerPixel;
        const float y1 = lastY;
        const float xEnd = x2 * cellsPerPixel;

        if (! (xEnd >= x1 - 0.01f) || ! isFinite (xEnd, y2))
            return false;

        lastX = x2;
        lastY = y2;
        const float x2c = juce::jmax (xEnd, x1);

        // Cells whose centre m + 0.5 lies in [x1, x2c), limited to the cells kept.
        const float from = juce::jlimit ((float) lowestCell, (float) (highestCell + 1), x1 - 0.5f);
        const float to = juce::jlimit ((float) lowestCell, (float) (highestCell + 1), x2c - 0.5f);
        const int c1 = ceilToInt (from);
        const int c2 = ceilToInt (to) - 1;

        if (c2 < c1)
            return true;

        allFirst = juce::jmin (allFirst, c1);
        allLast = juce::jmax (allLast, c2);

        if (c2 < keptLow || c1 > keptHigh)
            return true;

        // The heights are stepped from the chord's first cell as over the whole image, so that
        // a cell comes out the same whichever columns are drawn.
        const float slope = (y2 - y1) / (x2c - x1);
        float y = y1 + ((float) c1 + 0.5f - x1) * slope;

        if (c1 >= keptLow && c2 <= keptHigh)
        {
            for (int m = c1; m <= c2; ++m, y += slope)
            {
                tops[m] = juce::jmin (tops[m], y);
                bottoms[m] = juce::jmax (bottoms[m], y);
            }
        }
        else
        {
            for (int m = c1; m <= juce::jmin (c2, keptHigh); ++m, y += slope)
            {
                if (m >= keptLow)
                {
                    tops[m] = juce::jmin (tops[m], y);
                    bottoms[m] = juce::jmax (bottoms[m], y);
                }
            }
        }

        first = juce::jmin (first, juce::jmax (c1, keptLow));
        last = juce::jmax (last, juce::jmin (c2, keptHigh));
        return true;
    };

    const auto addCorner = [&] (float x, float y)
    {
        if (numCorners < maxCorners)
            corners[numCorners++] = { x, y };

        const int m = juce::jlimit (lowestCell, highestCell, (int) std::floor (x * cellsPerPixel));
        allFirst = juce::jmin (allFirst, m);
        allLast = juce::jmax (allLast, m);

        if (m >= keptLow && m <= keptHigh)
        {
            first = juce::jmin (first, m);
            last = juce::jmax (last, m);
        }
    };

    juce::Path::Iterator element (path);

    while (element.next())
    {
        using Element = juce::Path::Iterator::PathElementType;

        if (element.elementType == Element::closePath)
            continue;

        float p[6] = { element.x1, element.y1, element.x2, element.y2, element.x3, element.y3 };

        for (int i = 0; i < 6; i += 2)
            toDevice.transformPoint (p[i], p[i + 1]);

        if (element.elementType == Element::startNewSubPath)
        {
            if (++subPaths > 1 || ! isFinite (p[0], p[1]))
                return false;

            lastX = p[0];
            lastY = p[1];
            addCorner (p[0], p[1]);   // the round end
            continue;
        }

        if (subPaths == 0)
            return false;

        if (element.elementType == Element::lineTo)
        {
            if (! addChord (p[0], p[1]))
                return false;

            continue;
        }

        // Quadratics become cubics; each cubic is cut into equal steps of its parameter, as many
        // as its bend needs (the chord error is at most 3/4 of the larger second difference / n^2).
        float c[8] = { lastX, lastY, p[0], p[1], p[2], p[3], p[4], p[5] };

        if (element.elementType == Element::quadraticTo)
        {
            c[6] = p[2];
            c[7] = p[3];
            c[2] = lastX + (p[0] - lastX) * (2.0f / 3.0f);
            c[3] = lastY + (p[1] - lastY) * (2.0f / 3.0f);
            c[4] = p[2] + (p[0] - p[2]) * (2.0f / 3.0f);
            c[5] = p[3] + (p[1] - p[3]) * (2.0f / 3.0f);
        }

        const auto squared = [] (float x, float y) { return x * x + y * y; };
        const float bendSquared = juce::jmax (squared (c[0] - 2.0f * c[2] + c[4], c[1] - 2.0f * c[3] + c[5]),
                                              squared (c[2] - 2.0f * c[4] + c[6], c[3] - 2.0f * c[5] + c[7]));

        if (! std::isfinite (bendSquared))
            return false;

        const int steps = juce::jlimit (1, maxChordsPerCurve,
                                        (int) std::ceil (std::sqrt (0.75f / flatness * std::sqrt (bendSquared))));
        // Forward differences of the cubic at equal steps of its parameter.
        const float dt = 1.0f / (float) steps;
        const float dt2 = dt * dt, dt3 = dt2 * dt;
        float pt[2], d1[2], d2[2], d3[2];

        for (int i = 0; i < 2; ++i)
        {
            const float a = -c[i] + 3.0f * c[2 + i] - 3.0f * c[4 + i] + c[6 + i];   // t^3
            const float b = 3.0f * c[i] - 6.0f * c[2 + i] + 3.0f * c[4 + i];         // t^2
            const float l = -3.0f * c[i] + 3.0f * c[2 + i];                           // t
            pt[i] = c[i];
            d1[i] = a * dt3 + b * dt2 + l * dt;
            d2[i] = 6.0f * a * dt3 + 2.0f * b * dt2;
            d3[i] = 6.0f * a * dt3;
        }

        for (int step = 1; step < steps; ++step)
        {
            for (int i = 0; i < 2; ++i)
            {
                pt[i] += d1[i];
                d1[i] += d2[i];
                d2[i] += d3[i];
            }

            if (! addChord (pt[0], pt[1]))
                return false;
        }

        // The last step lands exactly on the end point.
        if (! addChord (c[6], c[7]))
            return false;
    }

    if (subPaths > 0)
        addCorner (lastX, lastY);   // the other round end

    return true;
}

void ColumnStroker::spread (float radius)
{
    // Half the height of the round pen at j cells from its centre.
    std::array<float, 128> halfHeight {};
    const int reach = juce::jmin (margin - 1, (int) halfHeight.size() - 1, (int) (radius * (float) subColumns));
    const float beyond = radius * (float) subColumns - (float) reach;   // the pen's edge, in cells past the last tap

    for (int j = 0; j <= reach; ++j)
    {
        const float dx = (float) j / (float) subColumns;
        halfHeight[(size_t) j] = std::sqrt (juce::jmax (0.0f, radius * radius - dx * dx));
    }

    firstSpan = juce::jmax (columnBegin * subColumns, reachFirst - reach);
    lastSpan = juce::jmin (columnEnd * subColumns - 1, reachLast + reach);

    const float* __restrict top = centreTop + margin;
    const float* __restrict bottom = centreBottom + margin;
    float* __restrict outTop = spanTop + margin;
    float* __restrict outBottom = spanBottom + margin;

    for (int m = firstSpan; m <= lastSpan; ++m)
    {
        outTop[m] = top[m] - radius;
        outBottom[m] = bottom[m] + radius;
    }

    for (int j = 1; j <= reach; ++j)
    {
        const float h = halfHeight[(size_t) j];

        for (int m = firstSpan; m <= lastSpan; ++m)
        {
            const float t = (top[m - j] < top[m + j] ? top[m - j] : top[m + j]) - h;
            const float b = (bottom[m - j] > bottom[m + j] ? bottom[m - j] : bottom[m + j]) + h;
            outTop[m] = outTop[m] < t ? outTop[m] : t;
            outBottom[m] = outBottom[m] > b ? outBottom[m] : b;
        }
    }

    // Where the pen's edge falls between two cell centres, the curve at that edge, interpolated,
    // still touches the column: without it a steep curve would come out thinner. A neighbour
    // without a curve makes the interpolation huge, which the comparison ignores.
    if (beyond > 0.0f && reach + 1 < margin)
    {
        const int j = reach;

        for (int m = firstSpan; m <= lastSpan; ++m)
        {
            const float leftTop = top[m - j] + (top[m - j - 1] - top[m - j]) * beyond;
            const float rightTop = top[m + j] + (top[m + j + 1] - top[m + j]) * beyond;
            const float leftBottom = bottom[m - j] + (bottom[m - j - 1] - bottom[m - j]) * beyond;
            const float rightBottom = bottom[m + j] + (bottom[m + j + 1] - bottom[m + j]) * beyond;
            const float t = leftTop < rightTop ? leftTop : rightTop;
            const float b = leftBottom > rightBottom ? leftBottom : rightBottom;
            outTop[m] = outTop[m] < t ? outTop[m] : t;
            outBottom[m] = outBottom[m] > b ? outBottom[m] : b;
        }
    }

    // The pen around each end, at its exact distance from the cell centres.
    for (int i = 0; i < numCorners; ++i)
    {
        const auto corner = corners[i];
        const float cx = corner.x * (float) subColumns - 0.5f;   // in cells, from cell centres
        const int from = juce::jmax (firstSpan, (int) std::ceil (cx - radius * (float) subColumns));
        const int to = juce::jmin (lastSpan, (int) std::floor (cx + radius * (float) subColumns));

        for (int m = from; m <= to; ++m)
        {
            const float dx = ((float) m - cx) / (float) subColumns;
            const float h = std::sqrt (juce::jmax (0.0f, radius * radius - dx * dx));
            outTop[m] = juce::jmin (outTop[m], corner.y - h);
            outBottom[m] = juce::jmax (outBottom[m], corner.y + h);
        }
    }
}

template <typename PixelType>
void ColumnStroker::fill (const juce::Image::BitmapData& image, juce::PixelARGB colour)
{
    const float* top = spanTop + margin;
    const float* bottom = spanBottom + margin;
    const float bottomEdge = (float) height;
    constexpr int unitsPerCell = 256 / subColumns;   // a fully covered pixel adds up to 256
    constexpr float unitsPerPixel = 256.0f;
    int* delta = rowDelta;

    // The colour scaled for each coverage level as PixelRGB::blend (colour, level) scales it, so
    // each pixel needs only the plain blend.
    juce::PixelARGB scaled[257];

    for (juce::uint32 level = 0; level <= 256; ++level)
    {
        const auto rb = ((level * colour.getEvenBytes()) >> 8) & 0x00ff00ffu;
        const auto ag = ((level * colour.getOddBytes()) >> 8) & 0x00ff00ffu;
        scaled[level] = juce::PixelARGB ((juce::uint8) (ag >> 16), (juce::uint8) (rb >> 16), (juce::uint8) ag, (juce::uint8) rb);
    }

    for (int column = firstSpan / subColumns; column <= lastSpan / subColumns; ++column)
    {
        int firstRow = height;
        int lastRow = -1;

        // Each cell's span [t, b] adds clamp (b - row, 0, 1) - clamp (t - row, 0, 1) to a row; as
        // changes from one row to the next that is four entries per cell.
        for (int k = 0; k < subColumns; ++k)
        {
            const int m = column * subColumns + k;

            if (m < firstSpan || m > lastSpan)
                continue;

            const float t = juce::jmax (top[m], 0.0f);
            const float b = juce::jmin (bottom[m], bottomEdge);

            if (! (t < b))
                continue;

            // Positions in 1/256 of a row, scaled to the cell's share.
            const int ti = (int) (t * unitsPerPixel);
            const int bi = (int) (b * unitsPerPixel);
            const int rowT = ti >> 8;
            const int rowB = bi >> 8;
            const int fracT = ((ti & 255) * unitsPerCell) >> 8;
            const int fracB = ((bi & 255) * unitsPerCell) >> 8;
            delta[rowB] += fracB - unitsPerCell;
            delta[rowB + 1] -= fracB;
            delta[rowT] += unitsPerCell - fracT;
            delta[rowT + 1] += fracT;
            firstRow = juce::jmin (firstRow, rowT);
            lastRow = juce::jmax (lastRow, rowB);
        }

        if (lastRow < firstRow)
            continue;

        auto* pixel = image.getPixelPointer (column, firstRow);
        const int lastDrawn = juce::jmin (lastRow, height - 1);
        int covered = 0;

        for (int row = firstRow; row <= lastDrawn; ++row, pixel += image.lineStride)
        {
            covered += delta[row];
            delta[row] = 0;

            // As the edge-table fill: 255 or more is a full pixel, below that the colour is
            // scaled by level / 256; a level of 0 leaves the pixel as it is.
            const int level = covered >= 255 ? 256 : juce::jmax (covered, 0);
            reinterpret_cast<PixelType*> (pixel)->blend (scaled[level]);
        }

        delta[lastRow] = 0;
        delta[lastRow + 1] = 0;
    }
}
