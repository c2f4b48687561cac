#include "PeakingBandFilter.h"

#include "MatchedPeakFilter.h"

#include <cmath>

void PeakingBandFilter::prepare (double sampleRateHz) noexcept
{
    jassert (sampleRateHz > 0.0);
    sampleRate = sampleRateHz;
    fadeLength = std::max (1, (int) std::lround (crossfadeMs * 0.001 * sampleRateHz));
    reset();
}

void PeakingBandFilter::reset() noexcept
{
    current.reset();
    previous.reset();
    fadeRemaining = 0;
    fresh = true;
    designed = false;
}

bool PeakingBandFilter::isJump (float frequencyHz, float q, float gainDb) const noexcept
{
    const auto octaves = [] (float a, float b) { return std::abs (std::log2 ((double) a / (double) b)); };
    return ! (octaves (frequencyHz, frequency) <= maxStepOctaves && std::abs ((double) gainDb - (double) gain) <= maxStepDb
              && octaves (q, quality) <= maxStepQOctaves);
}

void PeakingBandFilter::setBand (float frequencyHz, float q, float gainDb) noexcept
{
    if (designed && frequencyHz == frequency && q == quality && gainDb == gain)
        return;

    // 0.11512925464970229 = ln 10 / 20, so this is 10^(dB / 20).
    const auto coefficients = designMatchedPeakFilter (sampleRate, frequencyHz, q, std::exp ((double) gainDb * 0.11512925464970229));

    if (! fresh && isJump (frequencyHz, q, gainDb))
    {
        // Mid-fade the old filter keeps fading out; only the new one is replaced.
        if (fadeRemaining == 0)
            previous = current;
        current.reset();
        fadeRemaining = fadeLength;
    }

    current.setCoefficients (coefficients);
    frequency = frequencyHz;
    quality = q;
    gain = gainDb;
    designed = true;
}

void PeakingBandFilter::process (float* const* lanes, const float* const* blend, int numSamples) noexcept
{
    if (numSamples > 0)
        fresh = false;

    const bool full = blend[0] == nullptr && blend[1] == nullptr;

    // The common case: in place, no fade, no blend.
    if (full && fadeRemaining == 0)
    {
        current.process (lanes, lanes, numSamples);
        return;
    }

    for (int start = 0; start < numSamples; start += chunkSamples)
    {
        const int n = std::min (chunkSamples, numSamples - start);
        float* const at[numLanes] = { lanes[0] != nullptr ? lanes[0] + start : nullptr, lanes[1] != nullptr ? lanes[1] + start : nullptr };
        const float* const blendAt[numLanes] = { blend[0] != nullptr ? blend[0] + start : nullptr, blend[1] != nullptr ? blend[1] + start : nullptr };
        processChunk (at, blendAt, n);
    }
}

void PeakingBandFilter::processChunk (float* const* lanes, const float* const* blend, int numSamples) noexcept
{
    float wet[numLanes][chunkSamples];
    float old[numLanes][chunkSamples];
    float* const wetOut[numLanes] = { lanes[0] != nullptr ? wet[0] : nullptr, lanes[1] != nullptr ? wet[1] : nullptr };
    float* const oldOut[numLanes] = { lanes[0] != nullptr ? old[0] : nullptr, lanes[1] != nullptr ? old[1] : nullptr };

    current.process (lanes, wetOut, numSamples);

    if (fadeRemaining > 0)
    {
        previous.process (lanes, oldOut, numSamples);

        // A linear fade: the two outputs are of the same input and largely in phase.
        const int faded = std::min (numSamples, fadeRemaining);
        const float step = 1.0f / (float) fadeLength;
        const int done = fadeLength - fadeRemaining;
        for (int l = 0; l < numLanes; ++l)
        {
            if (lanes[l] == nullptr)
                continue;
            for (int i = 0; i < faded; ++i)
            {
                const float w = (float) (done + i + 1) * step;
                wet[l][i] = old[l][i] + (wet[l][i] - old[l][i]) * w;
            }
        }
        fadeRemaining -= faded;
    }

    for (int l = 0; l < numLanes; ++l)
    {
        float* x = lanes[l];
        if (x == nullptr)
            continue;
        const float* y = wet[l];
        if (const float* g = blend[l])
            for (int i = 0; i < numSamples; ++i)
                x[i] += (y[i] - x[i]) * g[i];
        else
            for (int i = 0; i < numSamples; ++i)
                x[i] = y[i];
    }
}
