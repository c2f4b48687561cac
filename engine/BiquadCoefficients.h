#pragma once

#include <cmath>
#include <complex>

/** One second-order section in double precision, normalised to a0 = 1:
    y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]. The default is the identity. */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    /** |H| at frequencyHz for a filter running at sampleRateHz, evaluated in double precision. */
    double getMagnitudeForFrequency (double frequencyHz, double sampleRateHz) const noexcept
    {
        const auto z1 = std::polar (1.0, -2.0 * 3.14159265358979323846 * frequencyHz / sampleRateHz);
        const auto z2 = z1 * z1;
        return std::abs ((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
    }

    bool operator== (const BiquadCoefficients& o) const noexcept
    {
        return b0 == o.b0 && b1 == o.b1 && b2 == o.b2 && a1 == o.a1 && a2 == o.a2;
    }
    bool operator!= (const BiquadCoefficients& o) const noexcept { return ! operator== (o); }
};
