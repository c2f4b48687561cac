#pragma once

#include "CrossfadingLaneFilter.h"

/** One band's matched peaking filter on its two lanes (mid and side), in double precision. A
    small step of the band carries the running state over, a jump cross-fades from the old filter
    to the new one (see CrossfadingLaneFilter).

    Plain value class, audio thread only; nothing here allocates. */
class PeakingBandFilter
{
public:
    static constexpr int numLanes = CrossfadingLaneFilter::numLanes;

    /** Sets the host rate and clears both lanes (see reset). */
    void prepare (double sampleRateHz) noexcept;
    /** Clears both lanes and ends any fade. Until audio runs again the state is silent, so every
        setting applies at once, without a fade. */
    void reset() noexcept { filter.reset(); }

    /** Designs the band (Hz, Q, dB) at the prepared rate. An unchanged setting changes nothing. */
    void setBand (float frequencyHz, float q, float gainDb) noexcept;

    /** The coefficients of the latest setting, which the band settles on. */
    const BiquadCoefficients& getCoefficients() const noexcept { return filter.getCoefficients(); }
    bool isCrossfading() const noexcept { return filter.isCrossfading(); }

    /** Runs the band in place on lanes[l] for numSamples; a null lane is idle and keeps its state.
        blend[l] null applies the band in full; otherwise each sample becomes x + (y - x) * blend[l][i]
        with y the filtered sample. */
    void process (float* const* lanes, const float* const* blend, int numSamples) noexcept;

private:
    static constexpr int chunkSamples = 256;

    void processChunk (float* const* lanes, const float* const* blend, int numSamples) noexcept;

    CrossfadingLaneFilter filter;
    double sampleRate = 44100.0;
};
