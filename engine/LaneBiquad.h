#pragma once

#include <juce_dsp/juce_dsp.h>

#include "BiquadCoefficients.h"

/** One second-order section run over up to two lanes at once (mid and side, or the two channels of
    a detector), sharing one coefficient set. Coefficients and state are double precision, audio in
    and out is float: with the poles of a low band at a high host rate within 1e-4 of z = 1, float
    coefficients or state would miss the response by up to 2 dB.

    Direct form I: the state is the lanes' own recent input and output, so a new coefficient set
    takes over the running state without it meaning something else. The two lanes' arithmetic runs
    side by side (one SSE2 register of two doubles); each lane gives the same samples whether it
    runs alone or with the other. Plain value class, audio thread only. */
class LaneBiquad
{
public:
    static constexpr int maxLanes = 2;

    /** Takes the new coefficients and keeps the state. */
    void setCoefficients (const BiquadCoefficients& newCoefficients) noexcept { coefficients = newCoefficients; }
    const BiquadCoefficients& getCoefficients() const noexcept { return coefficients; }

    /** Clears the state of both lanes. */
    void reset() noexcept;

    /** Filters numSamples of each lane from in[l] to out[l] (which may be the same buffer). A lane
        whose in or out is null is idle: its state stays as it was. */
    void process (const float* const* in, float* const* out, int numSamples) noexcept;

private:
    void runOne (const float* in, float* out, int lane, int numSamples) noexcept;
    void runBoth (const float* const* in, float* const* out, int numSamples) noexcept;

    BiquadCoefficients coefficients;
    // Per lane: the last two inputs and outputs.
    alignas (16) double x1[maxLanes] {};
    alignas (16) double x2[maxLanes] {};
    alignas (16) double y1[maxLanes] {};
    alignas (16) double y2[maxLanes] {};
};
