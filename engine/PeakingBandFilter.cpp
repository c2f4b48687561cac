/*
 * Designs one band's filter and runs it in place on two lanes, either alone or mixed with the dry
 * signal sample by sample. setBand designs at whatever rate prepare stored last. process filters
 * straight into the lanes when there is no blend curve; otherwise it cuts the block into pieces
 * that fit processChunk's stack buffers.
 */
#include "PeakingBandFilter.h"

#include "MatchedPeakFilter.h"

#include <algorithm>
#include <cmath>

void PeakingBandFilter::prepare (double sampleRateHz) noexcept
{
    jassert (sampleRateHz > 0.0);
    sampleRate = sampleRateHz;
    filter.prepare (sampleRateHz);
}

void PeakingBandFilter::setBand (float frequencyHz, float q, float gainDb) noexcept
{
    // 0.11512925464970229 = ln 10 / 20, so the gain is 10^(dB / 20).
    filter.setDesign ({ frequencyHz, q, gainDb },
                      [&] { return designMatchedPeakFilter (sampleRate, frequencyHz, q, std::exp ((double) gainDb * 0.11512925464970229)); });
}

void PeakingBandFilter::process (float* const* lanes, const float* const* blend, int numSamples) noexcept
{
    // Applied in full, the band is the filter alone, in place.
    if (blend[0] == nullptr && blend[1] == nullptr)
    {
        filter.process (lanes, lanes, numSamples);
        return;
    }

    // A block of 600 samples runs as 256, 256 and 88.
    for (int start = 0; start < numSamples; start += chunkSamples)
    {
        const int n = std::min (chunkSamples, numSamples - start);
        // A null lane must stay null: offset by start, it would no longer read as idle.
        float* const at[numLanes] = { lanes[0] != nullptr ? lanes[0] + start : nullptr, lanes[1] != nullptr ? lanes[1] + start : nullptr };
        const float* const blendAt[numLanes] = { blend[0] != nullptr ? blend[0] + start : nullptr, blend[1] != nullptr ? blend[1] + start : nullptr };
        processChunk (at, blendAt, n);
    }
}

void PeakingBandFilter::processChunk (float* const* lanes, const float* const* blend, int numSamples) noexcept
{
    float wet[numLanes][chunkSamples];
    float* const wetOut[numLanes] = { lanes[0] != nullptr ? wet[0] : nullptr, lanes[1] != nullptr ? wet[1] : nullptr };

    // The filtered signal goes to its own buffer because the mix below still needs the dry
    // samples.
    filter.process (lanes, wetOut, numSamples);

    for (int l = 0; l < numLanes; ++l)
    {
        float* x = lanes[l];
        if (x == nullptr)
            continue;
        const float* y = wet[l];
        // With x = 1, y = 0.6 and g = 0.25 the result is 0.9. A lane without a curve takes y
        // whole, even if the other lane has one.
        if (const float* g = blend[l])
            for (int i = 0; i < numSamples; ++i)
                x[i] += (y[i] - x[i]) * g[i];
        else
            for (int i = 0; i < numSamples; ++i)
                x[i] = y[i];
    }
}
