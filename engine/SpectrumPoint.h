#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** Number of display points of a spectrum, 20 Hz to 22,050 Hz in equal steps of log10 f. */
inline constexpr int numSpectrumPoints = 180;

/** One display point of a spectrum. The analyser and each of its stages hold the same grid. */
struct SpectrumPoint
{
    float centreHz = 0.0f;     // geometric mean of the two edges
    float lowHz = 0.0f;
    float highHz = 0.0f;
    float tilt = 0.0f;         // 3.3 * log10 (centreHz / 110 Hz); a stage adds 4.5 * tilt dB
    float xPos = 0.0f;         // display position 0..1, set by prepare
    float normLevel = 0.0f;    // written by the display while drawing
    int binCount = 1;          // FFT bins inside the point; above 0 means "used"
    int crossfade = 0;         // 1 inside the region where the low stage hands over to the high one
    float weight = 0.0f;       // a stage's share of the display level
    float powerSum = 0.0f;     // sum, then mean, of the powers of the point's bins
    float rawDb = -200.0f;     // stage level without the slope
    float levelDb = -200.0f;   // stage: rawDb plus slope; analyser: smoothed display level
    juce::Point<float> cpIn;   // curve control points, written by the display
    juce::Point<float> cpOut;
    int prevUsed = 0;          // nearest used point below (0 if none)
    int nextUsed = 0;          // nearest used point above (179 if none)
};

/** Display position: 0 at 20 Hz, 1 at 22,050 Hz (1 / ln (22050 / 20) = 0.14274833). */
inline float spectrumXPos (float hz) noexcept
{
    return std::log (hz) * 0.14274833f - 0.42763576f;
}

/** Builds the edges, centres and slope terms of the grid. 0.016902102 = log10 (22050 / 20) / 180
    is one point's width in decades; 1.30103 = log10 20. */
inline void fillSpectrumGrid (SpectrumPoint* points) noexcept
{
    for (int i = 0; i < numSpectrumPoints; ++i)
    {
        auto& p = points[i];
        const float a = (float) i * 0.016902102f;
        const float l0 = a + 1.30103f;
        const float l1 = a + 1.3179321f;
        p.lowHz = std::pow (10.0f, l0);
        p.highHz = std::pow (10.0f, l1);
        p.centreHz = std::pow (10.0f, (l0 + l1) * 0.5f);
        p.tilt = (l0 + l1) * 1.65f - 6.736596f;
    }
}

/** Sets prevUsed and nextUsed from binCount. Index 0 is never a "previous" and index 179 never a
    "next" candidate; they are the fall-backs. With onlyUnused, points with bins keep their values. */
inline void findUsedNeighbours (SpectrumPoint* points, bool onlyUnused) noexcept
{
    constexpr int last = numSpectrumPoints - 1;
    int below = 0;

    for (int r = 0; r < numSpectrumPoints; ++r)
    {
        if (! onlyUnused || points[r].binCount <= 0)
            points[r].prevUsed = below;

        if (r >= 1 && points[r].binCount > 0)
            below = r;
    }

    int above = last;

    for (int r = last; r >= 0; --r)
    {
        if (! onlyUnused || points[r].binCount <= 0)
            points[r].nextUsed = above;

        if (r <= last - 1 && points[r].binCount > 0)
            above = r;
    }
}
