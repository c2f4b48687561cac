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

float BellDynamics::processSample (float x)
{
    auto floor = floorDb.load (relaxed);
    const auto attack = attackCoeff.load (relaxed);
    const auto release = releaseCoeff.load (relaxed);

    // A NaN or infinite sample would pin peak and floors for good; it counts as silence instead.
    // 1e-21 keeps the logarithm finite: silence reads -420 dB. 20 log10 (m) is taken as
    // (20 / ln 10) ln (m): the natural logarithm is the faster one, and equal to the last bit or so.
    const auto magnitude = std::isfinite (x) ? std::abs (x) : 0.0f;
    const auto xDb = 8.6858896f * std::log (std::max (magnitude, 1.0e-21f));

    if (xDb > peakDb)
        peakDb = xDb;
    else
        peakDb -= peakDecayPerSample;

    // The floor rises at once with the peak and otherwise sinks slowly, faster when it is high.
    const auto candidate = peakDb - rangeDb;
    if (candidate > floor)
    {
        floor = candidate;
    }
    else
    {
        const auto fall = floor > fastFallAboveDb ? 5.0f * floorFallPerSample : floorFallPerSample;
        floor = std::max (floor - fall, floorMinDb);
    }

    smoothedFloorDb += (floor - smoothedFloorDb) * floorSmoothing;

    const auto over = peakDb - smoothedFloorDb;
    const auto slope = 1.0f - 1.0f / ratio;
    float target;
    if (over < -halfKneeDb)
        target = 0.0f;
    else if (over > halfKneeDb)
        target = slope * over;
    else
        target = (over + halfKneeDb) * (over + halfKneeDb) * slope / (2.0f * kneeDb);
    targetGainChangeDb = target;

    gainChangeDb += (target - gainChangeDb) * (target > gainChangeDb ? attack : release);

    if (gainChangeDb > maxGainChangeDb)
    {
        // Pushing the reference floor up shrinks the following targets, so the cap holds.
        const auto excess = (gainChangeDb - maxGainChangeDb) * capRate;
        smoothedFloorDb += slope > 0.1f ? excess / slope : 10.0f * excess;
        gainChangeDb = std::max (gainChangeDb - excess, 0.0f);
    }

    floorDb.store (floor, relaxed);
    return gainChangeDb;
}
