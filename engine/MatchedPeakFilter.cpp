#include "MatchedPeakFilter.h"

#include <cmath>

namespace
{
juce::dsp::IIR::Coefficients<float>::Ptr makeIdentity()
{
    return new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

bool isFiniteAndStable (float b0, float b1, float b2, float a1, float a2)
{
    // Both poles lie strictly inside the unit circle exactly when |a2| < 1 and |a1| < 1 + a2.
    return std::isfinite (b0) && std::isfinite (b1) && std::isfinite (b2) && std::isfinite (a1) && std::isfinite (a2)
           && std::abs (a2) < 1.0f && std::abs (a1) < 1.0f + a2;
}
} // namespace

juce::dsp::IIR::Coefficients<float>::Ptr makeMatchedPeakFilter (double sampleRateHz, float frequencyHz, float q, float gainLinear)
{
    const float fs = (float) sampleRateHz;
    const float g = gainLinear;

    jassert (fs > 0.0f && frequencyHz > 0.0f && q > 0.0f && g > 0.0f);

    // The general formula divides by G^2 - 1, so a 0 dB band is the identity; nor can anything be
    // designed from a non-positive or non-finite input.
    if (g == 1.0f || ! (fs > 0.0f && frequencyHz > 0.0f && q > 0.0f && g > 0.0f)
        || ! std::isfinite (fs) || ! std::isfinite (frequencyHz) || ! std::isfinite (q) || ! std::isfinite (g))
        return makeIdentity();

    constexpr float pi = 3.1415927f;

    const float fN = 0.5f * fs;

    // A band frequency at or above Nyquist (a high band at a low host rate) has no digital design;
    // it is held just below, where the single-precision design still follows the prototype within
    // about 0.02 dB (0.06 dB at 0.9999 fN, 0.6 dB at 0.99999 fN).
    const float f0 = juce::jmin (frequencyHz, 0.9995f * fN);
    const float w0 = pi * f0 / fN;

    // Gain of the analog prototype at Nyquist; the digital design keeps it instead of forcing 1.
    const float f0Sq = f0 * f0;
    const float fNSq = fN * fN;
    const float d = (fNSq - f0Sq) * (fNSq - f0Sq);
    const float qSq = q * q;
    const float t = f0Sq * fNSq / (g * qSq);
    const float gSq = g * g;
    const float g1Sq = (gSq * t + d) / (t + d);
    const float g1 = std::sqrt (g1Sq);

    const float tanHalf = std::tan (w0 * 0.5f);
    const float tanHalfSq = tanHalf * tanHalf;

    // (G^2 - G1^2) / (G^2 - 1) reduces to D / (T + D). Taken literally it cancels to zero in single
    // precision for bands near Nyquist with small gain (G1 rounds to G), which made every coefficient NaN.
    const float ratio = d / (t + d);
    const float wSq = std::sqrt (ratio) * tanHalfSq;
    const float invW = 1.0f / std::sqrt (wSq);

    // Lower band edge of the analog prototype, where its gain is sqrt (G).
    const float gQSq2 = 2.0f * g * qSq;
    const float wB = std::sqrt (w0 * w0 * (gQSq2 + g - std::sqrt (g * (4.0f * g * qSq + g))) / gQSq2);
    const float tanB = std::tan (wB * 0.5f);
    const float tanBSq = tanB * tanB;

    const float p = wSq * tanHalfSq;
    const float tMinusW = tanHalfSq - wSq;
    const float wMinusG1T = wSq - g1 * tanHalfSq;
    const float x = (1.0f - g) * g * tanBSq * p
                    / ((1.0f - g) * wSq * wSq * tanHalfSq
                       + ((g1Sq - g) * tanBSq * tanBSq + (2.0f * g - 2.0f * g1) * tanBSq * wSq) * tanHalfSq
                       + (tMinusW * tMinusW * gSq - wMinusG1T * wMinusG1T) * tanBSq);

    const float a = invW / std::sqrt (x);
    const float y = ((tMinusW * tMinusW * x + p) * gSq - x * wMinusG1T * wMinusG1T) / p;
    const float b = std::sqrt (y) * a;

    const float v = 1.0f / wSq;
    const float den = v + 1.0f + a;

    const float b0 = (g1 * v + 1.0f + b) / den;
    const float b1 = (2.0f - 2.0f * g1 * v) / den;
    const float b2 = (g1 * v + 1.0f - b) / den;
    const float a1 = (2.0f - 2.0f * v) / den;
    const float a2 = (v + 1.0f - a) / den;

    // Never hand the audio path a set that would fill a filter's state with NaN or make it ring up.
    if (! isFiniteAndStable (b0, b1, b2, a1, a2))
        return makeIdentity();

    return new juce::dsp::IIR::Coefficients<float> (b0, b1, b2, 1.0f, a1, a2);
}
