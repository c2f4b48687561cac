#include "BellDynamics.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// fmin/fmax return the number when the other operand is NaN, so a NaN coefficient becomes 0.
float clampUnit (float v)
{
    return std::fmin (std::fmax (v, 0.0f), 1.0f);
}

// One-pole factor for a time constant in ms; times too short to smooth follow at once.
float onePoleCoeff (float timeMs, float sampleRateHz)
{
    if (! (timeMs >= 0.0001f))
        return 1.0f;

    return clampUnit (1.0f - std::exp (-1.0f / (sampleRateHz * 0.001f * timeMs)));
}
} // namespace

void BellDynamics::prepare (float sampleRateHz)
{
    jassert (sampleRateHz > 0.0f);

    sampleRate.store (sampleRateHz, relaxed);
    fastFallAboveDb = 10.0f;
    floorMinDb = -150.0f;
    floorFallPerSample = 2.0f / sampleRateHz;
    capRate = 2205.0f / sampleRateHz; // 0.05 of the excess per sample at 44.1 kHz
}

void BellDynamics::setAttack (float newAttackMs)
{
    attackMs.store (newAttackMs, relaxed);
    const auto t = newAttackMs - peekFraction * newAttackMs;
    attackCoeff.store (onePoleCoeff (t, sampleRate.load (relaxed)), relaxed);
}

void BellDynamics::setRelease (float newReleaseMs)
{
    releaseMs.store (newReleaseMs, relaxed);
    releaseCoeff.store (onePoleCoeff (newReleaseMs, sampleRate.load (relaxed)), relaxed);
}

void BellDynamics::setPeakDecay (float dbPerSecond)
{
    peakDecayPerSample = dbPerSecond / sampleRate.load (relaxed);
}

void BellDynamics::setKnee (float newKneeDb)
{
    kneeDb = std::fmax (newKneeDb, 0.01f);
    halfKneeDb = kneeDb * 0.5f;
}

void BellDynamics::setRatio (float newRatio)
{
    jassert (newRatio >= 1.0f);

    // The gain change is slope x distance; keep the distance and swap the slope.
    if (ratio >= 1.001f)
        gainChangeDb *= std::min (ratio * (newRatio - 1.0f) / (newRatio * (ratio - 1.0f)), 1.5f);

    ratio = newRatio;
    maxGainChangeDb = std::max (0.0f, (1.0f - 1.0f / newRatio) * rangeDb);
}

void BellDynamics::setRange (float newRangeDb)
{
    const auto d = newRangeDb - rangeDb;
    gainChangeDb *= std::min ((newRangeDb + 1.0f) / std::max (rangeDb + 1.0f, 1.0f), 1.5f);
    rangeDb = newRangeDb;
    floorDb.store (floorDb.load (relaxed) - d, relaxed);
    smoothedFloorDb -= d;
    maxGainChangeDb = std::max (0.0f, (1.0f - 1.0f / ratio) * newRangeDb);
}

/** One detector's state and settings in locals for the length of a block. */
struct BellDynamics::Run
{
    float floor, smoothedFloor, gainChange, target, peak;
    const float attack, release, decay, range, fastFallAbove, fall, fastFall, floorMin, smoothing;
    const float slope, halfKnee, twoKnee, maxGainChange, cap;

    explicit Run (const BellDynamics& d)
        : floor (d.floorDb.load (relaxed)), smoothedFloor (d.smoothedFloorDb), gainChange (d.gainChangeDb),
          target (d.targetGainChangeDb), peak (d.peakDb),
          attack (d.attackCoeff.load (relaxed)), release (d.releaseCoeff.load (relaxed)),
          decay (d.peakDecayPerSample), range (d.rangeDb), fastFallAbove (d.fastFallAboveDb),
          fall (d.floorFallPerSample), fastFall (5.0f * d.floorFallPerSample), floorMin (d.floorMinDb),
          smoothing (d.floorSmoothing), slope (1.0f - 1.0f / d.ratio), halfKnee (d.halfKneeDb),
          twoKnee (2.0f * d.kneeDb), maxGainChange (d.maxGainChangeDb), cap (d.capRate)
    {
    }

    void storeTo (BellDynamics& d) const
    {
        d.floorDb.store (floor, relaxed);
        d.smoothedFloorDb = smoothedFloor;
        d.gainChangeDb = gainChange;
        d.targetGainChangeDb = target;
        d.peakDb = peak;
    }

    // A NaN or infinite sample would pin peak and floors for good; it counts as silence instead.
    // 1e-21 keeps the logarithm finite: silence reads -420 dB.
    static float magnitudeOf (float x) { return std::max (std::isfinite (x) ? std::abs (x) : 0.0f, 1.0e-21f); }

    // 20 log10 (m) is taken as (20 / ln 10) ln (m): the natural logarithm is the faster one, and
    // equal to the last bit or so.
    static float toDb (float magnitude) { return 8.6858896f * std::log (magnitude); }
    static const float silenceDb;

    /** Magnitudes below this cannot reach the held peak within the next numSamples samples, so
        their logarithm is not needed: it is the peak less the most it can decay, less 0.02 dB, far
        more than the rounding of the logarithm, the exponential and the decay steps together
        (below 0.001 dB for 64 steps). 0.11512925 = ln 10 / 20. */
    float skipBelow (int numSamples) const
    {
        return std::exp ((peak - (float) numSamples * std::max (decay, 0.0f) - 0.02f) * 0.11512925f);
    }

    float step (float magnitude, float threshold)
    {
        // A magnitude below the threshold is below the peak: the peak only decays.
        if (magnitude >= threshold)
        {
            const auto xDb = magnitude == 1.0e-21f ? silenceDb : toDb (magnitude);
            if (xDb > peak)
                peak = xDb;
            else
                peak -= decay;
        }
        else
        {
            peak -= decay;
        }

        // The floor rises at once with the peak and otherwise sinks slowly, faster when it is high.
        const auto candidate = peak - range;
        if (candidate > floor)
            floor = candidate;
        else
            floor = std::max (floor - (floor > fastFallAbove ? fastFall : fall), floorMin);

        smoothedFloor += (floor - smoothedFloor) * smoothing;

        const auto over = peak - smoothedFloor;
        if (over < -halfKnee)
            target = 0.0f;
        else if (over > halfKnee)
            target = slope * over;
        else
            target = (over + halfKnee) * (over + halfKnee) * slope / twoKnee;

        gainChange += (target - gainChange) * (target > gainChange ? attack : release);

        if (gainChange > maxGainChange)
        {
            // Pushing the reference floor up shrinks the following targets, so the cap holds.
            const auto excess = (gainChange - maxGainChange) * cap;
            smoothedFloor += slope > 0.1f ? excess / slope : 10.0f * excess;
            gainChange = std::max (gainChange - excess, 0.0f);
        }
        return gainChange;
    }
};

namespace
{
// Samples between recomputations of the skip threshold.
constexpr int skipSpan = 32;
} // namespace

// Silence, the most common magnitude of all, needs no logarithm either.
const float BellDynamics::Run::silenceDb = BellDynamics::Run::toDb (1.0e-21f);

void BellDynamics::requestFloor (float newFloorDb)
{
    requestedFloorDb.store (newFloorDb, relaxed);
    floorRequested.store (1, std::memory_order_release);
}

void BellDynamics::takeFloorRequest()
{
    // The plain load keeps the common case, no request, free of a locked exchange.
    if (floorRequested.load (relaxed) != 0 && floorRequested.exchange (0, std::memory_order_acquire) != 0)
        floorDb.store (requestedFloorDb.load (relaxed), relaxed);
}

float BellDynamics::processSample (float x)
{
    takeFloorRequest();
    Run run (*this);
    const auto g = run.step (Run::magnitudeOf (x), 0.0f);
    run.storeTo (*this);
    return g;
}

void BellDynamics::process (const float* x, float* gainChangeOut, int numSamples)
{
    takeFloorRequest();
    Run run (*this);
    for (int start = 0; start < numSamples; start += skipSpan)
    {
        const int n = std::min (skipSpan, numSamples - start);
        const auto threshold = run.skipBelow (n);
        for (int i = start; i < start + n; ++i)
            gainChangeOut[i] = run.step (Run::magnitudeOf (x[i]), threshold);
    }
    run.storeTo (*this);
}
