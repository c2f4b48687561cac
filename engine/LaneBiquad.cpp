#include "LaneBiquad.h"

#include <cmath>

namespace
{
using Pair = juce::dsp::SIMDRegister<double>;
static_assert (Pair::SIMDNumElements == LaneBiquad::maxLanes, "one register holds the two lanes");

inline Pair load (const double* aligned) noexcept { return Pair::fromRawArray (aligned); }
inline void store (Pair value, double* aligned) noexcept { value.copyToRawArray (aligned); }
} // namespace

LaneBiquad::StateStep LaneBiquad::stepFor (const BiquadCoefficients& c) noexcept
{
    // The bilinear transform s = (1 - 1/z) / (g (1 + 1/z)) of s^2 + k s + 1 has, with
    // D = 1 + g k + g^2: 1 + a1 + a2 = 4 g^2 / D, 1 - a1 + a2 = 4 / D and 1 - a2 = 2 g k / D.
    const double atDc = 1.0 + c.a1 + c.a2;
    const double atNyquist = 1.0 - c.a1 + c.a2;
    const double damping = 1.0 - c.a2;

    // Both poles lie inside the unit circle exactly when all three are positive.
    if (! (atDc > 0.0 && atNyquist > 0.0 && damping > 0.0) || ! std::isfinite (atDc + atNyquist + c.b0 + c.b1 + c.b2))
    {
        jassertfalse;
        return {};
    }

    const double g = std::sqrt (atDc / atNyquist);
    const double k = 2.0 * damping / (atNyquist * g);

    // The numerator as a sum of the high-pass (1 - 1/z)^2, band-pass g (1 - 1/z^2) and low-pass
    // g^2 (1 + 1/z)^2 numerators: their weights are the gains at Nyquist and at 0 Hz and, for the
    // band, what b0 - b2 leaves. With high = x - k band - low, the output mixes x, band and low.
    const double highGain = (c.b0 - c.b1 + c.b2) / atNyquist;
    const double lowGain = (c.b0 + c.b1 + c.b2) / atDc;
    const double bandGain = 2.0 * (c.b0 - c.b2) / (atNyquist * g);

    // One trapezoidal step of band' = g (x - k band - low), low' = g band, solved for the new
    // signals: v(n) = (I - A)^-1 ((I + A) v(n-1) + g (1, 0) (x(n) + x(n-1))), A = g [-k -1; 1 0].
    // (I - A)^-1 (I + A) maps the unit disc into itself for any g > 0 and k > 0.
    const double e1 = 1.0 / (1.0 + g * (g + k));
    const double e2 = g * e1;
    const double e3 = g * e2;

    StateStep s;
    s.m0 = highGain;
    s.m1 = bandGain - k * highGain;
    s.m2 = lowGain - highGain;
    s.u1 = e2;
    s.p11 = 2.0 * e1 - 1.0;
    s.p12 = -2.0 * e2;
    s.u2 = e3;
    s.p21 = 2.0 * e2;
    s.p22 = 1.0 - 2.0 * e3;
    s.k = k;
    return s;
}

void LaneBiquad::setCoefficients (const BiquadCoefficients& newCoefficients) noexcept
{
    coefficients = newCoefficients;
    const auto next = stepFor (newCoefficients);

    // At resonance the band holds x / k and the output takes k times it: with more damping the
    // same band would be louder at once, so it is scaled down to carry on. Less damping leaves it,
    // and the band grows from the input as it would. Either way the state only shrinks.
    if (next.k > step.k)
        for (int l = 0; l < maxLanes; ++l)
            band[l] *= step.k / next.k;

    step = next;
}

void LaneBiquad::reset() noexcept
{
    for (int l = 0; l < maxLanes; ++l)
        band[l] = low[l] = lastInput[l] = 0.0;
}

void LaneBiquad::runOne (const float* in, float* out, int lane, int numSamples) noexcept
{
    const StateStep c = step;
    double v1 = band[lane], v2 = low[lane], xp = lastInput[lane];

    for (int i = 0; i < numSamples; ++i)
    {
        // The same operations in the same order as the two-lane loop, so a lane's samples do not
        // depend on whether the other lane runs.
        const double x = (double) in[i];
        const double sum = x + xp;
        const double n1 = (c.u1 * sum + c.p12 * v2) + c.p11 * v1;
        const double n2 = (c.u2 * sum + c.p21 * v1) + c.p22 * v2;
        v1 = n1;
        v2 = n2;
        xp = x;
        out[i] = (float) ((c.m0 * x + c.m1 * v1) + c.m2 * v2);
    }

    band[lane] = v1;
    low[lane] = v2;
    lastInput[lane] = xp;
}

void LaneBiquad::runBoth (const float* const* in, float* const* out, int numSamples) noexcept
{
    const auto m0 = Pair::expand (step.m0), m1 = Pair::expand (step.m1), m2 = Pair::expand (step.m2);
    const auto u1 = Pair::expand (step.u1), p11 = Pair::expand (step.p11), p12 = Pair::expand (step.p12);
    const auto u2 = Pair::expand (step.u2), p21 = Pair::expand (step.p21), p22 = Pair::expand (step.p22);
    auto v1 = load (band), v2 = load (low), xp = load (lastInput);

    const float* in0 = in[0];
    const float* in1 = in[1];
    float* out0 = out[0];
    float* out1 = out[1];

    for (int i = 0; i < numSamples; ++i)
    {
        alignas (16) double pair[maxLanes] = { (double) in0[i], (double) in1[i] };
        const auto x = load (pair);
        // The input's terms do not wait for the signals, so each signal's recursion is one
        // multiply and two additions per sample; the output is off that path.
        const auto sum = x + xp;
        const auto n1 = (u1 * sum + p12 * v2) + p11 * v1;
        const auto n2 = (u2 * sum + p21 * v1) + p22 * v2;
        v1 = n1;
        v2 = n2;
        xp = x;
        store ((m0 * x + m1 * v1) + m2 * v2, pair);
        out0[i] = (float) pair[0];
        out1[i] = (float) pair[1];
    }

    store (v1, band);
    store (v2, low);
    store (xp, lastInput);
}

void LaneBiquad::process (const float* const* in, float* const* out, int numSamples) noexcept
{
    int lanes[maxLanes];
    int numLanes = 0;
    for (int l = 0; l < maxLanes; ++l)
        if (in[l] != nullptr && out[l] != nullptr)
            lanes[numLanes++] = l;

    if (numLanes == 2)
        runBoth (in, out, numSamples);
    else if (numLanes == 1)
        runOne (in[lanes[0]], out[lanes[0]], lanes[0], numSamples);
}
