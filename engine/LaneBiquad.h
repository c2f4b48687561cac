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
    band and the low signal, and each sample's step maps them into the unit disc whatever g and k
    it uses. New coefficients take over the running state by gliding there, so a change has no
    edge, and a rise of the damping k scales the state down with it, since a resonance of the new
    filter holds that much less. Nothing ever makes the state grow: a direct form whose
    coefficients switch back and forth between two stable designs can grow without bound, this
    one cannot.

    The two lanes' arithmetic runs side by side (one SSE2 register of two doubles); each lane gives
    the same samples whether it runs alone or with the other. Plain value class, audio thread only. */
class LaneBiquad
{
public:
    static constexpr int maxLanes = 2;

    /** Takes the new coefficients at once and keeps the state: for a silent filter, or one that
        has not run yet. A set whose poles are not inside the unit circle, which no design here
        makes, runs as the identity. */
    void setCoefficients (const BiquadCoefficients& newCoefficients) noexcept;
    /** Moves to the new coefficients over numSamples, keeping the state: the frequency and the
        damping glide in equal ratios sample by sample, the gains at 0 Hz, the centre and Nyquist
        in equal steps. A glide
        under way goes on from where it has got to. */
    void glideTo (const BiquadCoefficients& newCoefficients, int numSamples) noexcept;
    /** The latest set, which a glide ends on. */
    const BiquadCoefficients& getCoefficients() const noexcept { return coefficients; }
    bool isGliding() const noexcept { return glideRemaining > 0; }

    /** Clears the state of both lanes and ends a glide on its set. */
    void reset() noexcept;

    /** Filters numSamples of each lane from in[l] to out[l] (which may be the same buffer). A lane
        whose in or out is null is idle: its state stays as it was. */
    void process (const float* const* in, float* const* out, int numSamples) noexcept;

    /** a.process (in, outA, n) and b.process (in, outB, n), for two sections that read the same
        input into outputs of their own: the same samples, with the two recursions interleaved
        so that neither waits for its own latency. */
    static void processPair (LaneBiquad& a, LaneBiquad& b, const float* const* in, float* const* outA, float* const* outB, int numSamples) noexcept;

private:
    /** The section: g = tan (pi f / fs) of its frequency, its damping k (1 / Q), and the gains
        its numerator gives the high output, the band output (as a multiple of k, which makes it
        the gain at the centre: for a peak its peak gain) and the low output. The default is the
        identity. */
    struct Section
    {
        double g = 1.0, k = 2.0;
        double highGain = 1.0, centreGain = 1.0, lowGain = 1.0;
    };

    /** One sample's step of the band and low signals v1, v2 from input x (and the previous input
        xp): v1 = u1 (x + xp) + p12 v2 + p11 v1, v2 = u2 (x + xp) + p21 v1 + p22 v2, then
        y = m0 x + m1 v1 + m2 v2. */
    struct StateStep
    {
        double m0 = 1.0, m1 = 0.0, m2 = 0.0;
        double u1 = 0.25, p11 = -0.5, p12 = -0.5;
        double u2 = 0.25, p21 = 0.5, p22 = 0.5;
    };

    static Section sectionFor (const BiquadCoefficients& c) noexcept;
    static StateStep stepOf (const Section& s) noexcept;

    /** Moves the section one sample along its glide. */
    void advanceGlide() noexcept;

    /** One lane, or both side by side; while gliding, the section moves every sample. */
    template <bool gliding>
    void runOne (const float* in, float* out, int lane, int numSamples) noexcept;
    template <bool gliding>
    void runBoth (const float* const* in, float* const* out, int numSamples) noexcept;

    BiquadCoefficients coefficients;
    Section section; // in use; during a glide, where it has got to
    Section glideTarget; // the section of coefficients
    StateStep step; // of section
    double glideRatioG = 1.0, glideRatioK = 1.0;
    double glideStepHigh = 0.0, glideStepCentre = 0.0, glideStepLow = 0.0;
    double glideShrink = 1.0; // applied to the state every sample of a glide that raises k
    int glideRemaining = 0;
    // Per lane: the band and low signals and the last input.
    alignas (16) double band[maxLanes] {};
    alignas (16) double low[maxLanes] {};
    alignas (16) double lastInput[maxLanes] {};
};
