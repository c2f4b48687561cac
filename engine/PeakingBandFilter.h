#pragma once

#include "LaneBiquad.h"

/** One band's matched peaking filter on its two lanes (mid and side), in double precision, with a
    short crossfade when the band jumps.

    A new setting that is a small step from the one in use (a drag, smooth automation) takes over
    the running state, so the output carries on as if the filter had always had it. A jump (a preset
    load, stepped automation, a restored state) would turn the old state into a loud ring through the
    new coefficients: the old filter then keeps running beside a new one that starts from silence,
    and the output fades from the first to the second over crossfadeMs. A jump during a fade replaces
    the new filter and lets the fade run on.

    Plain value class, audio thread only; nothing here allocates. */
class PeakingBandFilter
{
public:
    static constexpr int numLanes = LaneBiquad::maxLanes;
    static constexpr double crossfadeMs = 5.0;

    // Largest steps that keep the running state. Measured on noise, 48-192 kHz: with the state in
    // direct form I, one step of up to 3 octaves at Q 10, any gain step and any Q step raise the
    // output's peak by at most 8 % over the steady band; from 20 kHz down to 20 Hz in one step it
    // rose 64 times. A drag or smooth automation moves far less than this from block to block.
    static constexpr double maxStepOctaves = 1.0;
    static constexpr double maxStepDb = 3.0;
    static constexpr double maxStepQOctaves = 2.0;

    /** Sets the host rate and clears both lanes (see reset). */
    void prepare (double sampleRateHz) noexcept;
    /** Clears both lanes and ends any fade. Until audio runs again the state is silent, so every
        setting applies at once, without a fade. */
    void reset() noexcept;

    /** Designs the band (Hz, Q, dB) at the prepared rate. An unchanged setting changes nothing. */
    void setBand (float frequencyHz, float q, float gainDb) noexcept;

    /** The coefficients of the latest setting, which the band settles on. */
    const BiquadCoefficients& getCoefficients() const noexcept { return current.getCoefficients(); }
    bool isCrossfading() const noexcept { return fadeRemaining > 0; }

    /** Runs the band in place on lanes[l] for numSamples; a null lane is idle and keeps its state.
        blend[l] null applies the band in full; otherwise each sample becomes x + (y - x) * blend[l][i]
        with y the filtered sample. */
    void process (float* const* lanes, const float* const* blend, int numSamples) noexcept;

private:
    static constexpr int chunkSamples = 256;

    bool isJump (float frequencyHz, float q, float gainDb) const noexcept;
    void processChunk (float* const* lanes, const float* const* blend, int numSamples) noexcept;

    LaneBiquad current, previous;
    double sampleRate = 44100.0;
    int fadeLength = 1;
    int fadeRemaining = 0;
    bool fresh = true;     // no audio since the last reset: the state is silent
    bool designed = false; // the setting below has been designed
    float frequency = 0.0f, quality = 0.0f, gain = 0.0f;
};
