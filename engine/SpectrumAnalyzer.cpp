/*
 * Runs one signal through a low and a high stage and merges their levels into one set of display
 * points. prepare sets both stages up for the rate, pushBlock copies audio into one work buffer
 * per stage and pushes it on, and updateDisplay lets both stages transform their newest samples,
 * then blends and smooths the results. The blend weights depend on the point centres alone, so the
 * constructor sets them once. Until prepare has succeeded, blockCapacity is 0 and pushBlock drops
 * its input.
 */
#include "SpectrumAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
struct StageSettings
{
    // Exclusive lower bound: a rate of exactly 92000 Hz falls through to the next row.
    double aboveHz;
    float lowCutoffHz;
    int lowDecimation;
    float highCutoffHz;
    int highDecimation;
};

// Rows alternate between the 48 kHz family (low stage at fs / 22, 44, ...) and the 44.1 kHz family
// (fs / 20, 40, ...), so the low stage runs near 2.2 kHz and the high stage at 44.1 or 48 kHz.
constexpr StageSettings stageTable[] = {
    { 368000.0, 796.0f, 176, 24000.0f, 8 },
    { 272000.0, 805.0f, 160, 22050.0f, 8 },
    { 184000.0, 796.0f, 88, 24000.0f, 4 },
    { 136000.0, 805.0f, 80, 22050.0f, 4 },
    { 92000.0, 796.0f, 44, 24000.0f, 2 },
    { 68000.0, 805.0f, 40, 22050.0f, 2 },
    { 46000.0, 796.0f, 22, 24000.0f, 1 },
    { 0.0, 805.0f, 20, 22050.0f, 1 },
};

// Takes the first row whose bound lies below the rate, so the table must stay sorted from high to
// low. 96 kHz passes 92000 and gets decimations 44 and 2, which gives stages at about 2182 Hz and
// 48 kHz.
const StageSettings& settingsFor (double sampleRateHz) noexcept
{
    for (const auto& row : stageTable)
        if (sampleRateHz > row.aboveHz)
            return row;

    // Reached just by zero, negative or NaN rates, which prepare turns away beforehand.
    return stageTable[std::size (stageTable) - 1];
}

// The low stage transforms its newest 740 samples (about a third of a second at 2.2 kHz),
// zero-padded to 1024; the high stage a full 1024.
constexpr int lowWindowLength = 740;
constexpr int highWindowLength = SpectrumChannel::fftSize;
} // namespace

SpectrumAnalyzer::SpectrumAnalyzer()
{
    fillSpectrumGrid (points);
    setCrossfade();
}

// Ramps the high stage's share linearly over the point index. With the present limits it runs from
// 0 at point 69 (about 299 Hz) to 1 at point 81 (about 477 Hz) in steps of 1/12, so point 75 takes
// half from each stage.
void SpectrumAnalyzer::setCrossfade() noexcept
{
    int iLo = 0;
    int iHi = 0;

    for (int i = 0; i < numSpectrumPoints; ++i)
    {
        if (points[i].centreHz < crossfadeStartHz)
            iLo = i;

        if (points[i].centreHz < lowStageTopHz)
            iHi = i;
    }

    // jmax keeps the division defined if both limits land on the same point.
    const float d = 1.0f / (float) juce::jmax (1, iHi - iLo);

    for (int i = 0; i < numSpectrumPoints; ++i)
    {
        float highShare = 0.0f;
        int inCrossfade = 0;

        if (i > iHi)
        {
            highShare = 1.0f;
        }
        else if (i >= iLo)
        {
            highShare = (float) (i - iLo) * d;
            inCrossfade = 1;
        }

        lowChannel.points[i].weight = 1.0f - highShare;
        highChannel.points[i].weight = highShare;
        points[i].crossfade = inCrossfade;
        // The stages need the flag too: computeSpectrum interpolates empty points only where it is
        // set.
        lowChannel.points[i].crossfade = inCrossfade;
        highChannel.points[i].crossfade = inCrossfade;
    }
}

void SpectrumAnalyzer::prepare (double sampleRateHz, int maxBlockSize)
{
    jassert (sampleRateHz > 0.0 && maxBlockSize > 0);

    // Returns before touching anything, so an earlier set-up stays in force.
    if (! (sampleRateHz > 0.0 && std::isfinite (sampleRateHz)))
        return;

    // A host that reports no block size still gets working buffers: pushBlock then feeds chunks
    // of one sample.
    const int capacity = juce::jmax (1, maxBlockSize);

    const juce::ScopedLock displayScope (displayLock);
    const juce::SpinLock::ScopedLockType audioScope (audioLock);

    sampleRate = sampleRateHz;

    for (auto& p : points)
        p.xPos = spectrumXPos (p.centreHz);

    const auto& row = settingsFor (sampleRateHz);
    // The window lengths must be set before the stages' prepare, which builds its window table
    // from them.
    lowChannel.windowLength = lowWindowLength;
    highChannel.windowLength = highWindowLength;
    lowChannel.prepare (sampleRateHz, capacity, row.lowCutoffHz, row.lowDecimation);
    highChannel.prepare (sampleRateHz, capacity, row.highCutoffHz, row.highDecimation);

    workLow.setSize (1, capacity);
    workHigh.setSize (1, capacity);
    blockCapacity = capacity;

    // Each point takes its bin count from one stage, even inside the crossfade where both
    // contribute to the level.
    for (int i = 0; i < numSpectrumPoints; ++i)
        points[i].binCount = points[i].centreHz <= lowStageTopHz ? lowChannel.points[i].binCount
                                                                  : highChannel.points[i].binCount;

    // Passing false rewrites the neighbours of used points as well, which the stages' own call
    // leaves alone.
    findUsedNeighbours (points, false);

    // At 48 kHz the low bins lie 2.13 Hz apart: bin 9 (19.2 Hz) falls below the grid and bin 10
    // (21.3 Hz) into point 1, so 1 is stored.
    firstUsedRecord.store (points[0].binCount > 0 ? 0 : points[0].nextUsed, std::memory_order_relaxed);
}

void SpectrumAnalyzer::pushBlock (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (numSamples <= 0)
        return;

    const juce::SpinLock::ScopedTryLockType audioScope (audioLock);

    // A prepare is rewriting the stages: this block is dropped rather than waited for.
    if (! audioScope.isLocked())
        return;

    if (blockCapacity <= 0 || buffer.getNumChannels() < 1)
        return;

    const int total = juce::jmin (numSamples, buffer.getNumSamples());

    for (int start = 0; start < total; start += blockCapacity)
    {
        const int n = juce::jmin (blockCapacity, total - start);

        // copyFrom clears the destination instead when the source is flagged as silent.
        workLow.copyFrom (0, 0, buffer, 0, start, n);
        // The second copy must be made before the low stage's push, which filters workLow in
        // place.
        workHigh.copyFrom (0, 0, workLow, 0, 0, n);

        lowChannel.push (workLow, n);
        highChannel.push (workHigh, n);
    }
}

float SpectrumAnalyzer::smoothingFactor (int refreshRate) noexcept
{
    // At 45 updates per second this is 2.7 steps and a factor of about 0.31. The floor avoids
    // dividing by zero: a refresh rate of 0 gives a factor of 1, so levels jump straight to their
    // target.
    const float steps = std::max ((float) refreshRate * 0.06f, 1.0e-21f);
    return juce::jlimit (0.0f, 1.0f, 1.0f - std::exp (-1.0f / steps));
}

void SpectrumAnalyzer::updateDisplay()
{
    const juce::ScopedLock displayScope (displayLock);

    lowChannel.computeSpectrum();
    highChannel.computeSpectrum();

    const float c = smoothingFactor (refreshRateHz.load (std::memory_order_relaxed));

    for (int i = 0; i < numSpectrumPoints; ++i)
    {
        const auto& lo = lowChannel.points[i];
        const auto& hi = highChannel.points[i];
        float target;

        // The blend is done in dB: equal weights of -30 and -40 give -35. Outside the crossfade
        // one weight is 1 and the other 0, so the comparison merely picks the stage.
        if (points[i].crossfade != 0)
            target = hi.weight * hi.levelDb + lo.weight * lo.levelDb;
        else
            target = hi.weight <= 0.5f ? lo.levelDb : hi.levelDb;

        points[i].levelDb += (target - points[i].levelDb) * c;
    }
}
