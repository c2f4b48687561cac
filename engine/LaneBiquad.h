#pragma once

#include <juce_dsp/juce_dsp.h>

#include "BiquadCoefficients.h"

/** One second-order section run over up to two lanes at once (mid and side, or the two channels of
    a detector), sharing one coefficient set. Coefficients and state are double precision, audio in
    and out is float: with the poles of a low band at a high host rate within 1e-4 of z = 1, float
    coefficients or state would miss the response by up to 2 dB.

    The section runs as a state-variable filter with trapezoidal integrators: every stable
    coefficient set maps exactly onto its two parameters (g, k) and a mix of its input, band and
    low outputs, so the response is the design's. The state is the two integrators' outputs, the
    band and the low signal, which keep their meaning from one set to the next, and each sample's
    step contracts them whatever set it uses; a set that raises the damping k also scales the band
    down by as much, so the band's share of the output, which grows with k, carries on instead of
    jumping. New coefficients thus take over the running state without it ever growing: a direct
    form whose coefficients switch back and forth between two stable designs can grow without
    bound, this one cannot.

    The two lanes' arithmetic runs side by side (one SSE2 register of two doubles); each lane gives
    the same samples whether it runs alone or with the other. Plain value class, audio thread only. */
class LaneBiquad
{
public:
    static constexpr int maxLanes = 2;

    /** Takes the new coefficients and keeps the state. A set whose poles are not inside the unit
        circle, which no design here makes, runs as the identity. */
    void setCoefficients (const BiquadCoefficients& newCoefficients) noexcept;
    const BiquadCoefficients& getCoefficients() const noexcept { return coefficients; }

    /** Clears the state of both lanes. */
    void reset() noexcept;

    /** Filters numSamples of each lane from in[l] to out[l] (which may be the same buffer). A lane
        whose in or out is null is idle: its state stays as it was. */
    void process (const float* const* in, float* const* out, int numSamples) noexcept;

private:
    /** The filter as one step of its band and low signals v1, v2 from input x (and the previous
        input xp): v1 = u1 (x + xp) + p12 v2 + p11 v1, v2 = u2 (x + xp) + p21 v1 + p22 v2, then
        y = m0 x + m1 v1 + m2 v2. k is the damping. The default is the identity. */
    struct StateStep
    {
        double m0 = 1.0, m1 = 0.0, m2 = 0.0;
        double u1 = 0.0, p11 = 0.0, p12 = 0.0;
        double u2 = 0.0, p21 = 0.0, p22 = 0.0;
        double k = 2.0;
    };

    static StateStep stepFor (const BiquadCoefficients& c) noexcept;

    void runOne (const float* in, float* out, int lane, int numSamples) noexcept;
    void runBoth (const float* const* in, float* const* out, int numSamples) noexcept;

    BiquadCoefficients coefficients;
    StateStep step;
    // Per lane: the band and low signals and the last input.
    alignas (16) double band[maxLanes] {};
    alignas (16) double low[maxLanes] {};
    alignas (16) double lastInput[maxLanes] {};
};
