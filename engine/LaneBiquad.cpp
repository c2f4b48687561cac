#include "LaneBiquad.h"

#include <algorithm>
#include <cmath>

namespace
{
using Pair = juce::dsp::SIMDRegister<double>;
static_assert (Pair::SIMDNumElements == LaneBiquad::maxLanes, "one register holds the two lanes");

inline Pair load (const double* aligned) noexcept { return Pair::fromRawArray (aligned); }
inline void store (Pair value, double* aligned) noexcept { value.copyToRawArray (aligned); }
} // namespace

LaneBiquad::Section LaneBiquad::sectionFor (const BiquadCoefficients& c) noexcept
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

    Section s;
    s.g = std::sqrt (atDc / atNyquist);
    s.k = 2.0 * damping / (atNyquist * s.g);

    // The numerator as a sum of the high-pass (1 - 1/z)^2, band-pass k g (1 - 1/z^2) and low-pass
    // g^2 (1 + 1/z)^2 numerators: their weights are the gains at Nyquist and at 0 Hz and, for the
    // band, what b0 - b2 leaves.
    s.highGain = (c.b0 - c.b1 + c.b2) / atNyquist;
    s.lowGain = (c.b0 + c.b1 + c.b2) / atDc;
    s.centreGain = 2.0 * (c.b0 - c.b2) / (atNyquist * s.g * s.k);
    return s;
}

LaneBiquad::StateStep LaneBiquad::stepOf (const Section& s) noexcept
{
    // One trapezoidal step of band' = g (x - k band - low), low' = g band, solved for the new
    // signals: v(n) = (I - A)^-1 ((I + A) v(n-1) + g (1, 0) (x(n) + x(n-1))), A = g [-k -1; 1 0].
    // (I - A)^-1 (I + A) maps the unit disc into itself for any g > 0 and k > 0.
    const double e1 = 1.0 / (1.0 + s.g * (s.g + s.k));
    const double e2 = s.g * e1;
    const double e3 = s.g * e2;

    // With high = x - k band - low, the output mixes x, band and low.
    StateStep t;
    t.m0 = s.highGain;
    t.m1 = s.k * (s.centreGain - s.highGain);
    t.m2 = s.lowGain - s.highGain;
    t.u1 = e2;
    t.p11 = 2.0 * e1 - 1.0;
    t.p12 = -2.0 * e2;
    t.u2 = e3;
    t.p21 = 2.0 * e2;
    t.p22 = 1.0 - 2.0 * e3;
    return t;
}

void LaneBiquad::setCoefficients (const BiquadCoefficients& newCoefficients) noexcept
{
    coefficients = newCoefficients;
    const auto next = sectionFor (newCoefficients);

    // At resonance the band and low signals hold x / k: with more damping the new filter's
    // resonance holds that much less, so the state is scaled down to it. Less damping leaves it,
    // and the resonance grows from the input as it would. Either way the state only shrinks.
    if (next.k > section.k)
        for (int l = 0; l < maxLanes; ++l)
        {
            band[l] *= section.k / next.k;
            low[l] *= section.k / next.k;
        }

    section = glideTarget = next;
    step = stepOf (section);
    glideRemaining = 0;
    glideShrink = 1.0;
}

void LaneBiquad::glideTo (const BiquadCoefficients& newCoefficients, int numSamples) noexcept
{
    if (numSamples <= 1)
    {
        setCoefficients (newCoefficients);
        return;
    }

    coefficients = newCoefficients;
    glideTarget = sectionFor (newCoefficients);
    glideRemaining = numSamples;

    // Frequency and damping in equal ratios and the gains in equal steps, so every sample's
    // section is a filter between the two; the shrink of a rising k is spread in the same ratios.
    const double samples = (double) numSamples;
    glideRatioG = std::pow (glideTarget.g / section.g, 1.0 / samples);
    glideRatioK = std::pow (glideTarget.k / section.k, 1.0 / samples);
    glideStepHigh = (glideTarget.highGain - section.highGain) / samples;
    glideStepCentre = (glideTarget.centreGain - section.centreGain) / samples;
    glideStepLow = (glideTarget.lowGain - section.lowGain) / samples;
    glideShrink = glideRatioK > 1.0 ? 1.0 / glideRatioK : 1.0;
}

void LaneBiquad::advanceGlide() noexcept
{
    section.g *= glideRatioG;
    section.k *= glideRatioK;
    section.highGain += glideStepHigh;
    section.centreGain += glideStepCentre;
    section.lowGain += glideStepLow;
    step = stepOf (section);
}

void LaneBiquad::reset() noexcept
{
    for (int l = 0; l < maxLanes; ++l)
        band[l] = low[l] = lastInput[l] = 0.0;
    section = glideTarget;
    step = stepOf (section);
    glideRemaining = 0;
    glideShrink = 1.0;
}

namespace
{
/** A step's entries, each in both halves of a register. */
struct PairStep
{
    Pair m0, m1, m2, u1, p11, p12, u2, p21, p22;
};

template <typename Step>
PairStep expand (const Step& s) noexcept
{
    return { Pair::expand (s.m0), Pair::expand (s.m1), Pair::expand (s.m2), Pair::expand (s.u1), Pair::expand (s.p11),
             Pair::expand (s.p12), Pair::expand (s.u2), Pair::expand (s.p21), Pair::expand (s.p22) };
}

/** One sample of a section: the new band and low signals v1, v2 from input x (the state shrunk
    while a glide raises k), then the output. Written once for one lane (doubles) and for the lane
    pair (registers), so every path runs the same operations in the same order and a lane's
    samples never depend on which path ran it. The input's terms do not wait for the signals, so
    each signal's recursion is one multiply and two additions; the output is off that path. */
template <bool shrinking, typename Value, typename Step>
inline Value runSample (const Step& c, Value x, Value& v1, Value& v2, Value& xp, Value shrink) noexcept
{
    const Value sum = x + xp;
    Value n1 = (c.u1 * sum + c.p12 * v2) + c.p11 * v1;
    Value n2 = (c.u2 * sum + c.p21 * v1) + c.p22 * v2;
    if constexpr (shrinking)
    {
        n1 = n1 * shrink;
        n2 = n2 * shrink;
    }
    v1 = n1;
    v2 = n2;
    xp = x;
    return (c.m0 * x + c.m1 * v1) + c.m2 * v2;
}
} // namespace

template <bool gliding>
void LaneBiquad::runOne (const float* in, float* out, int lane, int numSamples) noexcept
{
    StateStep c = step;
    const double shrink = glideShrink;
    double v1 = band[lane], v2 = low[lane], xp = lastInput[lane];

    for (int i = 0; i < numSamples; ++i)
    {
        if constexpr (gliding)
        {
            advanceGlide();
            c = step;
        }
        out[i] = (float) runSample<gliding> (c, (double) in[i], v1, v2, xp, shrink);
    }

    band[lane] = v1;
    low[lane] = v2;
    lastInput[lane] = xp;
}

template <bool gliding>
void LaneBiquad::runBoth (const float* const* in, float* const* out, int numSamples) noexcept
{
    auto c = expand (step);
    const auto shrink = Pair::expand (glideShrink);
    auto v1 = load (band), v2 = load (low), xp = load (lastInput);

    const float* in0 = in[0];
    const float* in1 = in[1];
    float* out0 = out[0];
    float* out1 = out[1];

    for (int i = 0; i < numSamples; ++i)
    {
        if constexpr (gliding)
        {
            advanceGlide();
            c = expand (step);
        }
        alignas (16) double pair[maxLanes] = { (double) in0[i], (double) in1[i] };
        store (runSample<gliding> (c, load (pair), v1, v2, xp, shrink), pair);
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

    // The glide moves with time whichever lanes run, so the section is the same for any of them.
    const int gliding = std::min (std::max (numSamples, 0), glideRemaining);
    if (gliding > 0)
    {
        if (numLanes == 2)
            runBoth<true> (in, out, gliding);
        else if (numLanes == 1)
            runOne<true> (in[lanes[0]], out[lanes[0]], lanes[0], gliding);
        else
            for (int i = 0; i < gliding; ++i)
                advanceGlide();

        glideRemaining -= gliding;
        if (glideRemaining == 0)
        {
            section = glideTarget;
            step = stepOf (section);
            glideShrink = 1.0;
        }
    }

    const int rest = numSamples - gliding;
    if (rest <= 0)
        return;
    if (numLanes == 2)
    {
        const float* const inAt[maxLanes] = { in[0] + gliding, in[1] + gliding };
        float* const outAt[maxLanes] = { out[0] + gliding, out[1] + gliding };
        runBoth<false> (inAt, outAt, rest);
    }
    else if (numLanes == 1)
    {
        runOne<false> (in[lanes[0]] + gliding, out[lanes[0]] + gliding, lanes[0], rest);
    }
}

void LaneBiquad::processPair (LaneBiquad& a, LaneBiquad& b, const float* const* in, float* const* outA, float* const* outB, int numSamples) noexcept
{
    bool same = a.glideRemaining == 0 && b.glideRemaining == 0;
    int lanes[maxLanes];
    int numLanes = 0;
    for (int l = 0; l < maxLanes; ++l)
    {
        const bool runsA = in[l] != nullptr && outA[l] != nullptr, runsB = in[l] != nullptr && outB[l] != nullptr;
        same = same && runsA == runsB;
        if (runsA)
            lanes[numLanes++] = l;
    }

    if (! same || numLanes == 0 || numSamples <= 0)
    {
        a.process (in, outA, numSamples);
        b.process (in, outB, numSamples);
        return;
    }

    if (numLanes == 1)
    {
        const int lane = lanes[0];
        const float* x0 = in[lane];
        float* ya = outA[lane];
        float* yb = outB[lane];
        const StateStep ca = a.step, cb = b.step;
        double a1 = a.band[lane], a2 = a.low[lane], ap = a.lastInput[lane];
        double b1 = b.band[lane], b2 = b.low[lane], bp = b.lastInput[lane];
        for (int i = 0; i < numSamples; ++i)
        {
            const double x = (double) x0[i];
            ya[i] = (float) runSample<false> (ca, x, a1, a2, ap, 1.0);
            yb[i] = (float) runSample<false> (cb, x, b1, b2, bp, 1.0);
        }
        a.band[lane] = a1;
        a.low[lane] = a2;
        a.lastInput[lane] = ap;
        b.band[lane] = b1;
        b.low[lane] = b2;
        b.lastInput[lane] = bp;
        return;
    }

    const auto ca = expand (a.step), cb = expand (b.step);
    const auto unshrunk = Pair::expand (1.0);
    auto a1 = load (a.band), a2 = load (a.low), ap = load (a.lastInput);
    auto b1 = load (b.band), b2 = load (b.low), bp = load (b.lastInput);
    const float* in0 = in[0];
    const float* in1 = in[1];
    for (int i = 0; i < numSamples; ++i)
    {
        alignas (16) double pair[maxLanes] = { (double) in0[i], (double) in1[i] };
        const auto x = load (pair);
        alignas (16) double ya[maxLanes], yb[maxLanes];
        store (runSample<false> (ca, x, a1, a2, ap, unshrunk), ya);
        store (runSample<false> (cb, x, b1, b2, bp, unshrunk), yb);
        outA[0][i] = (float) ya[0];
        outA[1][i] = (float) ya[1];
        outB[0][i] = (float) yb[0];
        outB[1][i] = (float) yb[1];
    }
    store (a1, a.band);
    store (a2, a.low);
    store (ap, a.lastInput);
    store (b1, b.band);
    store (b2, b.low);
    store (bp, b.lastInput);
}
