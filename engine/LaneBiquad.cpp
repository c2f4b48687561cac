#include "LaneBiquad.h"

namespace
{
using Pair = juce::dsp::SIMDRegister<double>;
static_assert (Pair::SIMDNumElements == LaneBiquad::maxLanes, "one register holds the two lanes");

inline Pair load (const double* aligned) noexcept { return Pair::fromRawArray (aligned); }
inline void store (Pair value, double* aligned) noexcept { value.copyToRawArray (aligned); }
} // namespace

void LaneBiquad::reset() noexcept
{
    for (int l = 0; l < maxLanes; ++l)
        x1[l] = x2[l] = y1[l] = y2[l] = 0.0;
}

void LaneBiquad::runOne (const float* in, float* out, int lane, int numSamples) noexcept
{
    const double b0 = coefficients.b0, b1 = coefficients.b1, b2 = coefficients.b2;
    const double a1 = coefficients.a1, a2 = coefficients.a2;
    double sx1 = x1[lane], sx2 = x2[lane], sy1 = y1[lane], sy2 = y2[lane];

    for (int i = 0; i < numSamples; ++i)
    {
        // The same operations in the same order as the two-lane loop, so a lane's samples do not
        // depend on whether the other lane runs.
        const double x = (double) in[i];
        const double y = ((b0 * x + b1 * sx1) + (b2 * sx2 - a2 * sy2)) - a1 * sy1;
        sx2 = sx1;
        sx1 = x;
        sy2 = sy1;
        sy1 = y;
        out[i] = (float) y;
    }

    x1[lane] = sx1;
    x2[lane] = sx2;
    y1[lane] = sy1;
    y2[lane] = sy2;
}

void LaneBiquad::runBoth (const float* const* in, float* const* out, int numSamples) noexcept
{
    const auto b0 = Pair::expand (coefficients.b0), b1 = Pair::expand (coefficients.b1), b2 = Pair::expand (coefficients.b2);
    const auto a1 = Pair::expand (coefficients.a1), a2 = Pair::expand (coefficients.a2);
    auto sx1 = load (x1), sx2 = load (x2), sy1 = load (y1), sy2 = load (y2);

    const float* in0 = in[0];
    const float* in1 = in[1];
    float* out0 = out[0];
    float* out1 = out[1];

    for (int i = 0; i < numSamples; ++i)
    {
        alignas (16) double pair[maxLanes] = { (double) in0[i], (double) in1[i] };
        const auto x = load (pair);
        // The feed-forward sum and the older output's term do not wait for the latest output, so
        // the recursion's critical path is one multiply and one subtraction per sample.
        const auto y = ((b0 * x + b1 * sx1) + (b2 * sx2 - a2 * sy2)) - a1 * sy1;
        sx2 = sx1;
        sx1 = x;
        sy2 = sy1;
        sy1 = y;
        store (y, pair);
        out0[i] = (float) pair[0];
        out1[i] = (float) pair[1];
    }

    store (sx1, x1);
    store (sx2, x2);
    store (sy1, y1);
    store (sy2, y2);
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
