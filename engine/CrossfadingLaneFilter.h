#pragma once

#include "LaneBiquad.h"

/** A second-order filter on up to two lanes that changes its design without a bang or a click.

    A new design that is a small step from the one in use (a drag, smooth automation) takes over the
    running state, gliding there over glideMs, so the output carries on without an edge. A jump (a
    preset load, stepped automation, a restored state) would switch the sound at once and set the
    new filter off from a state that is not its own: the old filter then keeps running beside a new
    one that starts from silence, and the output fades from the first to the second over
    crossfadeMs.

    A jump that arrives while a fade runs waits for that fade to end and then fades on from there
    to the latest design, so the output never leaves the fade it is in: any sequence of jumps is
    as smooth as one, and the latest design is reached at most two fades later.

    Plain value class, audio thread only; nothing here allocates. */
class CrossfadingLaneFilter
{
public:
    static constexpr int numLanes = LaneBiquad::maxLanes;
    static constexpr double crossfadeMs = 5.0;
    /** A small step glides over this long (see LaneBiquad::glideTo). */
    static constexpr double glideMs = 5.0;

    /** What a design is made from. Filters without a gain leave it at 0. */
    struct Setting
    {
        float frequencyHz = 0.0f, q = 0.0f, gainDb = 0.0f;

        bool operator== (const Setting& o) const noexcept { return frequencyHz == o.frequencyHz && q == o.q && gainDb == o.gainDb; }
    };

    // Largest steps that keep the running state: a drag or smooth automation moves far less than
    // this from block to block. The state itself stays bounded under any sequence of steps (see
    // LaneBiquad); a farther move fades, so that it is smooth as well.
    static constexpr double maxStepOctaves = 1.0;
    static constexpr double maxStepDb = 3.0;
    static constexpr double maxStepQOctaves = 2.0;

    /** True when going from one setting to the other is too far to carry the state over. */
    static bool isJump (const Setting& from, const Setting& to) noexcept;

    /** Sets the host rate (the fade's length) and clears both lanes (see reset). */
    void prepare (double sampleRateHz) noexcept;
    /** Clears both lanes and ends any fade. Until audio runs again the state is silent, so every
        design applies at once, without a fade. */
    void reset() noexcept;

    /** Moves the filter to setting, whose coefficients design() returns: carried on as a small
        step, or faded to as a jump. An unchanged setting changes nothing and designs nothing. */
    template <typename Design>
    void setDesign (const Setting& setting, Design&& design) noexcept
    {
        if (! (designed && setting == latest))
            takeDesign (setting, design());
    }

    /** The coefficients of the latest design, which the filter settles on. */
    const BiquadCoefficients& getCoefficients() const noexcept { return waiting ? waitingCoefficients : current.getCoefficients(); }
    bool isCrossfading() const noexcept { return fadeRemaining > 0; }

    /** Filters numSamples of each lane from in[l] to out[l] (which may be the same buffer). A lane
        whose in or out is null is idle: its state stays as it was. */
    void process (const float* const* in, float* const* out, int numSamples) noexcept;

    /** a.process (in, outA, n) and b.process (in, outB, n) for two filters that read the same
        input: the same samples, the two run side by side while neither fades. */
    static void processPair (CrossfadingLaneFilter& a, CrossfadingLaneFilter& b, const float* const* in, float* const* outA, float* const* outB,
                             int numSamples) noexcept;

private:
    static constexpr int chunkSamples = 256;

    void takeDesign (const Setting& setting, const BiquadCoefficients& coefficients) noexcept;
    void startFade (const BiquadCoefficients& coefficients) noexcept;
    /** numSamples within both the fade and one chunk. */
    void processFading (const float* const* in, float* const* out, int numSamples) noexcept;

    LaneBiquad current, previous;
    BiquadCoefficients waitingCoefficients;
    Setting latest;
    int fadeLength = 1;
    int glideLength = 1;
    int fadeRemaining = 0;
    bool waiting = false;  // a jump waits for the running fade to end
    bool fresh = true;     // no audio since the last reset: the state is silent
    bool designed = false; // latest has been designed
};
