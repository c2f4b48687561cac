#include "MatchedPeakFilter.h"

#include <cmath>

namespace
{
template <typename T>
bool isFiniteAndStable (T b0, T b1, T b2, T a1, T a2)
{
    // Both poles lie strictly inside the unit circle exactly when |a2| < 1 and |a1| < 1 + a2.
    return std::isfinite (b0) && std::isfinite (b1) && std::isfinite (b2) && std::isfinite (a1) && std::isfinite (a2)
           && std::abs (a2) < T (1) && std::abs (a1) < T (1) + a2;
}

/** The design carried out entirely in T; false where it gives the identity instead. */
template <typename T>
bool design (double sampleRateHz, T frequencyHz, T q, T gainLinear, T (&out)[5])
{
    const T fs = (T) sampleRateHz;
    const T g = gainLinear;

    jassert (fs > T (0) && frequencyHz > T (0) && q > T (0) && g > T (0));

    // The general formula divides by G^2 - 1, so a 0 dB band is the identity; nor can anything be
    // designed from a non-positive or non-finite input.
    if (g == T (1) || ! (fs > T (0) && frequencyHz > T (0) && q > T (0) && g > T (0))
        || ! std::isfinite (fs) || ! std::isfinite (frequencyHz) || ! std::isfinite (q) || ! std::isfinite (g))
        return false;

    const T pi = T (3.14159265358979323846);

    const T fN = T (0.5) * fs;

    // A band frequency at or above Nyquist (a high band at a low host rate) has no digital design;
    // it is held just below, where the single-precision design still follows the prototype within
    // about 0.02 dB (0.06 dB at 0.9999 fN, 0.6 dB at 0.99999 fN).
    const T f0 = std::min (frequencyHz, T (0.9995) * fN);
    const T w0 = pi * f0 / fN;

    // Gain of the analog prototype at Nyquist; the digital design keeps it instead of forcing 1.
    const T f0Sq = f0 * f0;
    const T fNSq = fN * fN;
    const T d = (fNSq - f0Sq) * (fNSq - f0Sq);
    const T qSq = q * q;
    const T t = f0Sq * fNSq / (g * qSq);
    const T gSq = g * g;
    const T g1Sq = (gSq * t + d) / (t + d);
    const T g1 = std::sqrt (g1Sq);

    const T tanHalf = std::tan (w0 * T (0.5));
    const T tanHalfSq = tanHalf * tanHalf;

    // (G^2 - G1^2) / (G^2 - 1) reduces to D / (T + D). Taken literally it cancels to zero in single
    // precision for bands near Nyquist with small gain (G1 rounds to G), which made every coefficient NaN.
    const T ratio = d / (t + d);
    const T wSq = std::sqrt (ratio) * tanHalfSq;
    const T invW = T (1) / std::sqrt (wSq);

    // Lower band edge of the analog prototype, where its gain is sqrt (G).
    const T gQSq2 = T (2) * g * qSq;
    const T wB = std::sqrt (w0 * w0 * (gQSq2 + g - std::sqrt (g * (T (4) * g * qSq + g))) / gQSq2);
    const T tanB = std::tan (wB * T (0.5));
    const T tanBSq = tanB * tanB;

    const T p = wSq * tanHalfSq;
    const T tMinusW = tanHalfSq - wSq;
    const T wMinusG1T = wSq - g1 * tanHalfSq;
    const T x = (T (1) - g) * g * tanBSq * p
                / ((T (1) - g) * wSq * wSq * tanHalfSq
                   + ((g1Sq - g) * tanBSq * tanBSq + (T (2) * g - T (2) * g1) * tanBSq * wSq) * tanHalfSq
                   + (tMinusW * tMinusW * gSq - wMinusG1T * wMinusG1T) * tanBSq);

    const T a = invW / std::sqrt (x);
    const T y = ((tMinusW * tMinusW * x + p) * gSq - x * wMinusG1T * wMinusG1T) / p;
    const T b = std::sqrt (y) * a;

    const T v = T (1) / wSq;
    const T den = v + T (1) + a;

    out[0] = (g1 * v + T (1) + b) / den;
    out[1] = (T (2) - T (2) * g1 * v) / den;
    out[2] = (g1 * v + T (1) - b) / den;
    out[3] = (T (2) - T (2) * v) / den;
    out[4] = (v + T (1) - a) / den;

    // Never hand the audio path a set that would fill a filter's state with NaN or make it ring up.
    return isFiniteAndStable (out[0], out[1], out[2], out[3], out[4]);
}
} // namespace

juce::dsp::IIR::Coefficients<float>::Ptr makeMatchedPeakFilter (double sampleRateHz, float frequencyHz, float q, float gainLinear)
{
    float c[5];
    if (! design (sampleRateHz, frequencyHz, q, gainLinear, c))
        return new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);

    return new juce::dsp::IIR::Coefficients<float> (c[0], c[1], c[2], 1.0f, c[3], c[4]);
}

BiquadCoefficients designMatchedPeakFilter (double sampleRateHz, double frequencyHz, double q, double gainLinear)
{
    double c[5];
    if (! design (sampleRateHz, frequencyHz, q, gainLinear, c))
        return {};

    return { c[0], c[1], c[2], c[3], c[4] };
}
