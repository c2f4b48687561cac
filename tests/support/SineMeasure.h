#pragma once

#include <cmath>
#include <vector>

/** Amplitude of the component at frequencyHz in x[from, from + length), by correlation with a sine
    and a cosine (a lock-in measurement). Exact for whole periods; off by about one part in the
    number of samples otherwise. */
inline double sineAmplitude (const std::vector<float>& x, size_t from, size_t length, double frequencyHz, double sampleRate)
{
    const double w = 2.0 * 3.14159265358979323846 * frequencyHz / sampleRate;
    double s = 0.0, c = 0.0;
    for (size_t i = from; i < from + length; ++i)
    {
        s += (double) x[i] * std::sin (w * (double) i);
        c += (double) x[i] * std::cos (w * (double) i);
    }
    return 2.0 * std::sqrt (s * s + c * c) / (double) length;
}

/** Whole periods of frequencyHz, at least minPeriods, as a sample count. */
inline size_t wholePeriods (double frequencyHz, double sampleRate, int minPeriods)
{
    return (size_t) std::lround (minPeriods * sampleRate / frequencyHz);
}
