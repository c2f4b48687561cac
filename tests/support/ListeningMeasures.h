#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

/** What a listener hears of a change in a rendered signal: its peak for a bang, its content above
    a few kHz for a click. Plain functions, shared by the in-process and the hosted tests. */
namespace listening
{
/** No sample of x is a NaN or an infinity, which a host would play as a bang or as silence. */
inline bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

/** The largest magnitude of x over [from, to). */
inline float peakOf (const std::vector<float>& x, size_t from, size_t to)
{
    float m = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
}

/** The loudest content above 2 kHz (a fourth-order Butterworth high-pass, run from the start) in
    x over [from, to): a click is broadband, a low tone and a smooth change of it are not. */
inline double clickContent (const std::vector<float>& x, size_t from, size_t to, double rate)
{
    std::vector<double> y (x.begin(), x.end());
    for (double q : { 0.5411961, 1.3065630 })
    {
        // The bilinear transform's second-order high-pass.
        const double k = std::tan (3.141592653589793 * 2000.0 / rate);
        const double norm = 1.0 / (1.0 + k / q + k * k);
        const double b0 = norm, b1 = -2.0 * norm, b2 = norm;
        const double a1 = 2.0 * (k * k - 1.0) * norm, a2 = (1.0 - k / q + k * k) * norm;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& v : y)
        {
            const double out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    double worst = 0.0;
    for (size_t i = from; i < std::min (to, y.size()); ++i)
        worst = std::max (worst, std::abs (y[i]));
    return worst;
}

/** The largest second difference of x over [from, to). */
inline double worstSecondDifference (const std::vector<float>& x, size_t from, size_t to)
{
    double worst = 0.0;
    for (size_t i = std::max (from, (size_t) 2); i < std::min (to, x.size()); ++i)
        worst = std::max (worst, std::abs ((double) x[i] - 2.0 * x[i - 1] + x[i - 2]));
    return worst;
}
} // namespace listening
