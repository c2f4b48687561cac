/*
 * Runs the design in use in current and, during a fade, the outgoing one in previous. A new design
 * is set, glided to, faded to or parked, depending on how far it lies from the latest one and
 * whether a fade is running. Processing first works through any fade in pieces and then leaves the
 * rest of the block to current alone. waiting is set only while a fade runs, and prepare comes
 * before the first design because it sets the lengths and clears the state.
 */
#include "CrossfadingLaneFilter.h"

#include <algorithm>
#include <cmath>

bool CrossfadingLaneFilter::isJump (const Setting& from, const Setting& to) noexcept
{
    const auto octaves = [] (float a, float b) { return std::abs (std::log2 ((double) a / (double) b)); };
    // Negating the within-limits test makes a NaN, as from 0 / 0, count as a jump. From 1000 Hz,
    // 2000 Hz is exactly one octave and still a small step; 2100 Hz is a jump.
    return ! (octaves (to.frequencyHz, from.frequencyHz) <= maxStepOctaves
              && std::abs ((double) to.gainDb - (double) from.gainDb) <= maxStepDb
              && octaves (to.q, from.q) <= maxStepQOctaves);
}

void CrossfadingLaneFilter::prepare (double sampleRateHz) noexcept
{
    jassert (sampleRateHz > 0.0);
    // 5 ms at 48 kHz gives 240 samples; the minimum of 1 keeps 1 / fadeLength finite.
    fadeLength = std::max (1, (int) std::lround (crossfadeMs * 0.001 * sampleRateHz));
    glideLength = std::max (1, (int) std::lround (glideMs * 0.001 * sampleRateHz));
    reset();
}

void CrossfadingLaneFilter::reset() noexcept
{
    current.reset();
    previous.reset();
    fadeRemaining = 0;
    waiting = false;
    fresh = true;
    // Makes the next setDesign compute its coefficients even for an unchanged setting, since the
    // rate may have changed.
    designed = false;
}

void CrossfadingLaneFilter::takeDesign (const Setting& setting, const BiquadCoefficients& coefficients) noexcept
{
    // latest may be a design that still waits, so a step is measured from where the filter is
    // heading, not from what is heard.
    const bool jump = designed && ! fresh && isJump (latest, setting);

    if (jump && fadeRemaining > 0)
    {
        waitingCoefficients = coefficients;
        waiting = true;
    }
    else if (jump)
    {
        startFade (coefficients);
    }
    else if (waiting)
    {
        // A small step from a jump that still waits moves where that jump will go.
        waitingCoefficients = coefficients;
    }
    else if (fresh)
    {
        current.setCoefficients (coefficients);
    }
    else
    {
        current.glideTo (coefficients, glideLength);
    }

    latest = setting;
    designed = true;
}

void CrossfadingLaneFilter::startFade (const BiquadCoefficients& coefficients) noexcept
{
    // The copy has to come before the reset, so that the old filter keeps its running state.
    previous = current;
    current.reset();
    current.setCoefficients (coefficients);
    fadeRemaining = fadeLength;
    waiting = false;
}

void CrossfadingLaneFilter::process (const float* const* in, float* const* out, int numSamples) noexcept
{
    if (numSamples > 0)
        fresh = false;

    // The lanes from sample offset on; an idle lane stays idle.
    const float* inAt[numLanes] {};
    float* outAt[numLanes] {};
    const auto moveTo = [&] (int offset)
    {
        for (int l = 0; l < numLanes; ++l)
        {
            inAt[l] = in[l] != nullptr ? in[l] + offset : nullptr;
            outAt[l] = out[l] != nullptr ? out[l] + offset : nullptr;
        }
    };

    int done = 0;
    while (done < numSamples && fadeRemaining > 0)
    {
        // A waiting jump starts its fade inside this loop. With 240-sample fades, 100 samples left
        // and a block of 512, the pieces are 100 and 240, and current runs the last 172 alone.
        const int n = std::min ({ numSamples - done, fadeRemaining, chunkSamples });
        moveTo (done);
        processFading (inAt, outAt, n);
        done += n;
    }

    if (done == 0)
    {
        current.process (in, out, numSamples);
    }
    else if (done < numSamples)
    {
        moveTo (done);
        current.process (inAt, outAt, numSamples - done);
    }
}

void CrossfadingLaneFilter::processPair (CrossfadingLaneFilter& a, CrossfadingLaneFilter& b, const float* const* in, float* const* outA,
                                         float* const* outB, int numSamples) noexcept
{
    // Run in turn, b reads in after a has written outA, so those two must not share a buffer.
    if (a.fadeRemaining > 0 || b.fadeRemaining > 0)
    {
        a.process (in, outA, numSamples);
        b.process (in, outB, numSamples);
        return;
    }

    if (numSamples > 0)
        a.fresh = b.fresh = false;
    LaneBiquad::processPair (a.current, b.current, in, outA, outB, numSamples);
}

void CrossfadingLaneFilter::processFading (const float* const* in, float* const* out, int numSamples) noexcept
{
    float old[numLanes][chunkSamples];
    float* const oldOut[numLanes] = { in[0] != nullptr && out[0] != nullptr ? old[0] : nullptr,
                                      in[1] != nullptr && out[1] != nullptr ? old[1] : nullptr };

    // The old filter first: out may be in.
    previous.process (in, oldOut, numSamples);
    current.process (in, out, numSamples);

    // A linear fade: the two outputs are of the same input and largely in phase.
    const float step = 1.0f / (float) fadeLength;
    const int done = fadeLength - fadeRemaining;
    for (int l = 0; l < numLanes; ++l)
    {
        if (oldOut[l] == nullptr)
            continue;
        float* y = out[l];
        for (int i = 0; i < numSamples; ++i)
        {
            // The weight rises from 1 / fadeLength on the fade's first sample to 1 on its last,
            // across pieces.
            const float w = (float) (done + i + 1) * step;
            y[i] = old[l][i] + (y[i] - old[l][i]) * w;
        }
    }

    fadeRemaining -= numSamples;
    // The output now rests on current alone, so current can become the next fade's old filter
    // without a step.
    if (fadeRemaining == 0 && waiting)
        startFade (waitingCoefficients);
}
