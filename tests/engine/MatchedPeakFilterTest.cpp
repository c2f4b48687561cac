#include <gtest/gtest.h>

#include "engine/MatchedPeakFilter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// The five stored coefficients, widened so that every measurement below is made in double precision.
struct Biquad
{
    double b0, b1, b2, a1, a2;
};

Biquad widen (const juce::dsp::IIR::Coefficients<float>& c)
{
    const float* r = c.getRawCoefficients();
    return { r[0], r[1], r[2], r[3], r[4] };
}

std::complex<double> response (const Biquad& c, double w)
{
    const auto z1 = std::polar (1.0, -w);
    const auto z2 = z1 * z1;
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
}

double magnitude (const Biquad& c, double w) { return std::abs (response (c, w)); }

double maxPoleRadius (const Biquad& c)
{
    const auto root = std::sqrt (std::complex<double> (c.a1 * c.a1 - 4.0 * c.a2, 0.0));
    return std::max (std::abs ((-c.a1 + root) * 0.5), std::abs ((-c.a1 - root) * 0.5));
}

// Relative change of |H (w)| when each stored coefficient moves by one float ulp, summed over the five:
// the accuracy that single-precision coefficients can hold at that frequency, whatever designed them.
double oneUlpSensitivity (const Biquad& c, double w)
{
    const double m = magnitude (c, w);
    double sum = 0.0;

    for (int i = 0; i < 5; ++i)
    {
        Biquad moved = c;
        double* field[] = { &moved.b0, &moved.b1, &moved.b2, &moved.a1, &moved.a2 };
        const auto f = (float) *field[i];
        *field[i] += (double) (std::nextafter (f, 2.0f * std::abs (f) + 1.0f) - f);
        sum += std::abs (magnitude (moved, w) - m) / m;
    }

    return sum;
}

// Gain of the analog prototype H (s) = (s^2 + s sqrt (G) w0 / Q + w0^2) / (s^2 + s w0 / (sqrt (G) Q) + w0^2) at f Hz.
double prototypeGain (double f0, double q, double g, double f)
{
    const double w0 = 2.0 * pi * f0;
    const double w = 2.0 * pi * f;
    const double re = w0 * w0 - w * w;
    const double num = re * re + std::pow (w * std::sqrt (g) * w0 / q, 2.0);
    const double den = re * re + std::pow (w * w0 / (std::sqrt (g) * q), 2.0);
    return std::sqrt (num / den);
}

double prototypeNyquistGain (double fs, double f0, double q, double g) { return prototypeGain (f0, q, g, 0.5 * fs); }

// Lower band edge (radians per sample) where the prototype's gain is sqrt (G).
double lowerBandEdge (double fs, double f0, double q, double g)
{
    const double w0 = 2.0 * pi * f0 / fs;
    return std::sqrt (w0 * w0 * (2.0 * g * q * q + g - std::sqrt (g * (4.0 * g * q * q + g))) / (2.0 * g * q * q));
}

float dbToGain (double db) { return (float) std::exp (db * 0.115129255); }

bool isIdentity (const juce::dsp::IIR::Coefficients<float>& c)
{
    const float* r = c.getRawCoefficients();
    return c.coefficients.size() == 5 && r[0] == 1.0f && r[1] == 0.0f && r[2] == 0.0f && r[3] == 0.0f && r[4] == 0.0f;
}

// Measured worst case of |error| / (1e-5 + oneUlpSensitivity) over the table below is 2.2: the band
// edge frequency computed in float (cancellation at Q 0.1, a steep skirt at Q 10) costs about 2e-5 on
// top of the coefficients' own rounding. 4 leaves margin.
constexpr double sensitivityFactor = 4.0;
constexpr double arithmeticFloor = 1.0e-5;

struct PointCheck
{
    const char* name;
    double w;
    double expected;
};

std::array<PointCheck, 4> matchedPoints (double fs, float f0, float q, float g)
{
    return { { { "0 Hz", 0.0, 1.0 },
               { "centre", 2.0 * pi * f0 / fs, (double) g },
               { "lower band edge", lowerBandEdge (fs, f0, q, g), std::sqrt ((double) g) },
               { "Nyquist", pi, prototypeNyquistGain (fs, f0, q, g) } } };
}
} // namespace

TEST (MatchedPeakFilter, ReferenceDesignsGiveTheirKnownCoefficients)
{
    struct Case
    {
        double fs;
        float f0, q, gainDb;
        std::array<double, 5> expected; // b0, b1, b2, a1, a2
    };

    const Case cases[] = {
        { 44100.0, 8000.0f, 1.0f, -6.0f, { 0.75113, -0.47345, 0.33745, -0.56208, 0.17720 } },
        { 48000.0, 1000.0f, 0.707f, 3.0f, { 1.03090, -1.84210, 0.82706, -1.83984, 0.85569 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fs << " Hz, " << c.f0 << " Hz, Q " << c.q << ", " << c.gainDb << " dB");
        const auto coeffs = makeMatchedPeakFilter (c.fs, c.f0, c.q, dbToGain (c.gainDb));
        ASSERT_NE (coeffs, nullptr);
        ASSERT_EQ (coeffs->coefficients.size(), 5);

        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR (coeffs->getRawCoefficients()[i], c.expected[(size_t) i], 1.0e-4) << "coefficient " << i;
    }
}

TEST (MatchedPeakFilter, CutAt8kHzHasKnownNyquistGainAndLowerBandEdge)
{
    const double fs = 44100.0;
    const float g = dbToGain (-6.0);
    const auto c = widen (*makeMatchedPeakFilter (fs, 8000.0f, 1.0f, g));

    EXPECT_NEAR (magnitude (c, pi), 0.8981, 1.0e-4);

    // The band edge is where the response, rising from G at the centre towards 1 at 0 Hz, passes sqrt (G).
    double lo = 20.0, hi = 8000.0;
    for (int i = 0; i < 60; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        (magnitude (c, 2.0 * pi * mid / fs) < std::sqrt ((double) g) ? hi : lo) = mid;
    }
    EXPECT_NEAR (lo, 4944.0, 1.0);
}

TEST (MatchedPeakFilter, ZeroDbBandIsExactlyTheIdentity)
{
    struct Case
    {
        double fs;
        float f0, q;
    };

    const Case cases[] = { { 44100.0, 1000.0f, 1.0f }, { 48000.0, 20.0f, 10.0f }, { 192000.0, 22000.0f, 0.1f }, { 32000.0, 20000.0f, 4.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fs << " Hz, " << c.f0 << " Hz, Q " << c.q);
        const auto coeffs = makeMatchedPeakFilter (c.fs, c.f0, c.q, 1.0f);
        ASSERT_NE (coeffs, nullptr);
        EXPECT_TRUE (isIdentity (*coeffs));

        for (double f : { 0.0, 20.0, std::min ((double) c.f0, 0.5 * c.fs), 0.5 * c.fs })
            EXPECT_EQ (coeffs->getMagnitudeForFrequency (f, c.fs), 1.0) << f << " Hz";
    }
}

// Gain 1 at 0 Hz, G at the centre, sqrt (G) at the lower band edge and the prototype's gain at Nyquist,
// to within what single-precision coefficients can hold at each point; stable everywhere.
TEST (MatchedPeakFilter, ResponseMatchesPrototypeAtZeroCentreBandEdgeAndNyquist)
{
    const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
    const float freqs[] = { 30.0f, 200.0f, 1000.0f, 5000.0f, 12000.0f, 22000.0f };
    const float qs[] = { 0.1f, 0.707f, 1.0f, 4.0f, 10.0f };
    const double gainsDb[] = { -6.0, -3.0, -0.1, 0.5, 3.0 };

    double worstWellConditioned = 0.0;

    for (double fs : rates)
        for (float f0 : freqs)
            for (float q : qs)
                for (double gainDb : gainsDb)
                {
                    SCOPED_TRACE (testing::Message() << fs << " Hz, " << f0 << " Hz, Q " << q << ", " << gainDb << " dB");
                    const float g = dbToGain (gainDb);
                    const auto coeffs = makeMatchedPeakFilter (fs, f0, q, g);
                    ASSERT_NE (coeffs, nullptr);
                    const auto c = widen (*coeffs);

                    EXPECT_LT (maxPoleRadius (c), 1.0);

                    for (const auto& point : matchedPoints (fs, f0, q, g))
                    {
                        const double m = magnitude (c, point.w);
                        const double error = std::abs (m / point.expected - 1.0);
                        const double sensitivity = oneUlpSensitivity (c, point.w);

                        EXPECT_LE (error, sensitivityFactor * (arithmeticFloor + sensitivity))
                            << point.name << ": |H| " << m << ", expected " << point.expected << ", one-ulp sensitivity " << sensitivity;

                        // Above fs / 200 the coefficients are well conditioned and a plain bound holds:
                        // measured worst 2.2e-4 (0.002 dB, band edge of 1 kHz at 192 kHz, Q 4).
                        if (f0 >= fs / 200.0)
                        {
                            EXPECT_LE (error, 5.0e-4) << point.name;
                            worstWellConditioned = std::max (worstWellConditioned, error);
                        }

                        const double hz = std::min (point.w * fs / (2.0 * pi), 0.5 * fs);
                        EXPECT_NEAR (coeffs->getMagnitudeForFrequency (hz, fs), m, 1.0e-9 * m) << point.name;
                    }
                }

    RecordProperty ("worstRelativeErrorAboveFsOver200", std::to_string (worstWellConditioned));
}

// Bands at 20-30 Hz at 96 and 192 kHz put the poles within 1e-4 of z = 1, where one float ulp of a1
// moves the gain at 0 Hz by several percent: the table above accepts them only to the sensitivity
// bound. Here they must still be stable and exact where the response does not depend on that corner.
TEST (MatchedPeakFilter, LowBandsAtHighRatesStayStableAndExactAwayFromTheirPoles)
{
    for (double fs : { 96000.0, 192000.0 })
        for (float f0 : { 20.0f, 30.0f })
            for (float q : { 0.707f, 4.0f, 10.0f })
                for (double gainDb : { -6.0, 3.0 })
                {
                    SCOPED_TRACE (testing::Message() << fs << " Hz, " << f0 << " Hz, Q " << q << ", " << gainDb << " dB");
                    const float g = dbToGain (gainDb);
                    const auto c = widen (*makeMatchedPeakFilter (fs, f0, q, g));

                    EXPECT_LT (maxPoleRadius (c), 1.0);

                    // Far above the band, where the poles' ill-conditioning no longer reaches, the filter
                    // follows the prototype: measured worst 1.4e-5 (at 2 kHz, 192 kHz).
                    for (double f : { 2000.0, 10000.0, 0.5 * fs })
                        EXPECT_NEAR (magnitude (c, 2.0 * pi * f / fs) / prototypeGain (f0, q, g, f), 1.0, 5.0e-5) << f << " Hz";
                }
}

TEST (MatchedPeakFilter, BandNearNyquistKeepsThePrototypesNyquistGain)
{
    const double fs = 44100.0;
    const float g = dbToGain (-6.0);
    const auto c = widen (*makeMatchedPeakFilter (fs, 22000.0f, 1.0f, g));
    const double g1 = prototypeNyquistGain (fs, 22000.0, 1.0, g);

    EXPECT_NEAR (g1, 0.501, 1.0e-3);
    EXPECT_NEAR (magnitude (c, pi), g1, 2.0e-4);
    EXPECT_NEAR (magnitude (c, pi), 0.501, 1.0e-3);
}

// G1 is within a rounding error of G here, so G^2 - G1^2 taken literally cancels to zero in single
// precision; the design must still give a finite, stable band with its matched gains.
TEST (MatchedPeakFilter, SmallGainBandsCloseToNyquistGiveFiniteStableMatchedFilters)
{
    for (double fs : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0 })
        for (double fraction : { 0.99, 0.995, 0.998, 0.999, 0.9995 })
            for (float q : { 0.1f, 1.0f, 10.0f })
                for (double gainDb : { -0.1, -0.05, 0.05, 0.06, 0.5 })
                {
                    const auto f0 = (float) (0.5 * fs * fraction);
                    SCOPED_TRACE (testing::Message() << fs << " Hz, " << f0 << " Hz, Q " << q << ", " << gainDb << " dB");
                    const float g = dbToGain (gainDb);
                    const auto c = widen (*makeMatchedPeakFilter (fs, f0, q, g));

                    for (double v : { c.b0, c.b1, c.b2, c.a1, c.a2 })
                        ASSERT_TRUE (std::isfinite (v));
                    EXPECT_LT (maxPoleRadius (c), 1.0);

                    // tan (w0 / 2) grows steep here, so the coefficients hold less: measured worst 1.1e-3
                    // (0.01 dB, at Nyquist for 0.9995 of Nyquist), always below the one-ulp sensitivity.
                    for (const auto& point : matchedPoints (fs, f0, q, g))
                    {
                        const double error = std::abs (magnitude (c, point.w) / point.expected - 1.0);
                        EXPECT_LE (error, sensitivityFactor * (arithmeticFloor + oneUlpSensitivity (c, point.w))) << point.name;
                        EXPECT_LE (error, 2.0e-3) << point.name;
                    }
                }
}

TEST (MatchedPeakFilter, FrequencyAtOrAboveNyquistIsHeldJustBelowIt)
{
    struct Case
    {
        double fs;
        float f0;
    };

    // A 22 kHz band at host rates of 32 and 22.05 kHz, and exactly at Nyquist.
    const Case cases[] = { { 32000.0, 22000.0f }, { 22050.0, 22000.0f }, { 44100.0, 22050.0f }, { 32000.0, 16000.0f } };

    for (const auto& c : cases)
        for (float q : { 0.1f, 1.0f, 10.0f })
            for (double gainDb : { -6.0, -0.1, 3.0 })
            {
                SCOPED_TRACE (testing::Message() << c.fs << " Hz, " << c.f0 << " Hz, Q " << q << ", " << gainDb << " dB");
                const float g = dbToGain (gainDb);
                const auto held = widen (*makeMatchedPeakFilter (c.fs, c.f0, q, g));
                const float limit = 0.9995f * (0.5f * (float) c.fs);
                const auto atLimit = widen (*makeMatchedPeakFilter (c.fs, limit, q, g));

                EXPECT_EQ (held.b0, atLimit.b0);
                EXPECT_EQ (held.b1, atLimit.b1);
                EXPECT_EQ (held.b2, atLimit.b2);
                EXPECT_EQ (held.a1, atLimit.a1);
                EXPECT_EQ (held.a2, atLimit.a2);
                EXPECT_LT (maxPoleRadius (held), 1.0);
                EXPECT_NEAR (magnitude (held, 0.0), 1.0, 1.0e-4);
                EXPECT_NEAR (magnitude (held, pi), prototypeNyquistGain (c.fs, limit, q, g), 1.0e-3);
            }
}

// The design must never fall back to the identity, nor be unstable, for a setting the band's controls
// can reach (20 Hz - 22 kHz, Q 0.1 - 10, -6 to +3 dB in 0.1 dB steps) at any common host rate.
TEST (MatchedPeakFilter, EveryReachableSettingGivesAStableWorkingBand)
{
    for (double fs : { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        for (int fi = 0; fi <= 120; ++fi)
            for (int qi = 0; qi <= 20; ++qi)
                for (int tenthsDb = -60; tenthsDb <= 30; ++tenthsDb)
                {
                    if (tenthsDb == 0)
                        continue;

                    const auto f0 = (float) (20.0 * std::pow (1100.0, fi / 120.0));
                    const auto q = (float) (0.1 * std::pow (100.0, qi / 20.0));
                    const float g = dbToGain (tenthsDb * 0.1);
                    const auto coeffs = makeMatchedPeakFilter (fs, f0, q, g);
                    const auto c = widen (*coeffs);

                    if (isIdentity (*coeffs) || ! (maxPoleRadius (c) < 1.0))
                    {
                        ADD_FAILURE() << fs << " Hz, " << f0 << " Hz, Q " << q << ", " << tenthsDb * 0.1 << " dB: pole radius " << maxPoleRadius (c);
                        return;
                    }
                }
}

TEST (MatchedPeakFilter, UnusableInputGivesTheIdentity)
{
    struct Case
    {
        const char* what;
        double fs;
        float f0, q, g;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { "zero gain", 44100.0, 1000.0f, 1.0f, 0.0f },      { "negative gain", 44100.0, 1000.0f, 1.0f, -0.5f },
        { "NaN gain", 44100.0, 1000.0f, 1.0f, nan },        { "infinite gain", 44100.0, 1000.0f, 1.0f, inf },
        { "zero Q", 44100.0, 1000.0f, 0.0f, 0.5f },         { "negative Q", 44100.0, 1000.0f, -1.0f, 0.5f },
        { "NaN Q", 44100.0, 1000.0f, nan, 0.5f },           { "zero frequency", 44100.0, 0.0f, 1.0f, 0.5f },
        { "negative frequency", 44100.0, -100.0f, 1.0f, 0.5f }, { "NaN frequency", 44100.0, nan, 1.0f, 0.5f },
        { "zero sample rate", 0.0, 1000.0f, 1.0f, 0.5f },   { "NaN sample rate", (double) nan, 1000.0f, 1.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto coeffs = makeMatchedPeakFilter (c.fs, c.f0, c.q, c.g);
        ASSERT_NE (coeffs, nullptr);
        EXPECT_TRUE (isIdentity (*coeffs));
    }
}

TEST (MatchedPeakFilter, ExtremeButPositiveInputNeverGivesAnUnstableOrNonFiniteFilter)
{
    for (double fs : { 8000.0, 44100.0, 384000.0 })
        for (float f0 : { 1.0e-3f, 1.0f, 20.0f, 22000.0f, 1.0e6f })
            for (float q : { 1.0e-3f, 0.1f, 10.0f, 1.0e3f })
                for (float g : { 1.0e-4f, 0.5f, 1.0001f, 2.0f, 1.0e4f })
                {
                    SCOPED_TRACE (testing::Message() << fs << " Hz, " << f0 << " Hz, Q " << q << ", G " << g);
                    const auto c = widen (*makeMatchedPeakFilter (fs, f0, q, g));

                    for (double v : { c.b0, c.b1, c.b2, c.a1, c.a2 })
                        ASSERT_TRUE (std::isfinite (v));
                    EXPECT_LT (maxPoleRadius (c), 1.0);
                }
}

// Independent of the coefficient algebra: what a JUCE filter actually does with the coefficients,
// measured from the spectrum of its impulse response.
TEST (MatchedPeakFilter, FilteredImpulseSpectrumMatchesCoefficientResponse)
{
    struct Case
    {
        double fs;
        float f0, q;
        double gainDb;
        double tolerance;
    };

    // Tolerances are about three times the measured error. The float recursion's own rounding is what
    // differs; at 200 Hz and 96 kHz the poles sit 0.0016 from z = 1 and amplify it to 3e-4 below the band.
    const Case cases[] = {
        { 48000.0, 1000.0f, 0.707f, 3.0, 1.0e-5 },
        { 44100.0, 8000.0f, 1.0f, -6.0, 1.0e-6 },
        { 96000.0, 200.0f, 4.0f, -3.0, 1.0e-3 },
        { 44100.0, 22000.0f, 1.0f, -6.0, 2.0e-5 },
    };

    constexpr int order = 14;
    constexpr int size = 1 << order;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fs << " Hz, " << c.f0 << " Hz, Q " << c.q << ", " << c.gainDb << " dB");
        const auto coeffs = makeMatchedPeakFilter (c.fs, c.f0, c.q, dbToGain (c.gainDb));
        const auto biquad = widen (*coeffs);

        juce::dsp::IIR::Filter<float> filter (coeffs);
        filter.reset();

        std::vector<float> data ((size_t) (2 * size), 0.0f);
        for (int n = 0; n < size; ++n)
            data[(size_t) n] = filter.processSample (n == 0 ? 1.0f : 0.0f);

        // The tail must have died out, or the spectrum would not be the filter's.
        EXPECT_LT (std::abs (data[(size_t) size - 1]), 1.0e-7f);

        juce::dsp::FFT fft (order);
        fft.performFrequencyOnlyForwardTransform (data.data(), true);

        const int binOfCentre = (int) std::lround (c.f0 * size / c.fs);
        for (int bin : { 0, 7, binOfCentre / 2, binOfCentre, std::min (binOfCentre * 2, size / 2), size / 2 })
        {
            const double expected = magnitude (biquad, 2.0 * pi * bin / size);
            EXPECT_NEAR (data[(size_t) bin] / expected, 1.0, c.tolerance) << "bin " << bin;
        }
    }
}

// The double-precision design the audio path runs: at every host rate up to 384 kHz and every
// reachable setting it is stable and no fallback to the identity, and it meets the matched points
// far tighter than single-precision coefficients can (the single-precision design turned unstable
// for bands at or below ~28 Hz at 352.8 and 384 kHz).
TEST (MatchedPeakFilter, DoublePrecisionDesignGivesAStableMatchedBandForEveryReachableSettingUpTo384kHz)
{
    double worst = 0.0;
    for (double fs : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 352800.0, 384000.0 })
        for (int fi = 0; fi <= 60; ++fi)
            for (int qi = 0; qi <= 10; ++qi)
                for (int tenthsDb = -60; tenthsDb <= 30; tenthsDb += 3)
                {
                    if (tenthsDb == 0)
                        continue;

                    const double f0 = 20.0 * std::pow (1100.0, fi / 60.0);
                    if (f0 >= 0.9995 * 0.5 * fs)
                        continue; // held below Nyquist, tested above
                    const double q = 0.1 * std::pow (100.0, qi / 10.0);
                    const double g = std::pow (10.0, tenthsDb / 200.0);
                    const auto d = designMatchedPeakFilter (fs, f0, q, g);
                    const Biquad c { d.b0, d.b1, d.b2, d.a1, d.a2 };

                    if (c.b0 == 1.0 && c.b1 == 0.0 && c.a1 == 0.0 && c.a2 == 0.0)
                    {
                        ADD_FAILURE() << fs << " Hz, " << f0 << " Hz, Q " << q << ", " << tenthsDb * 0.1 << " dB: identity";
                        return;
                    }
                    ASSERT_LT (maxPoleRadius (c), 1.0) << fs << " Hz, " << f0 << " Hz, Q " << q;

                    for (const auto& point : { std::pair<double, double> { 0.0, 1.0 },
                                               { 2.0 * pi * f0 / fs, g },
                                               { lowerBandEdge (fs, f0, q, g), std::sqrt (g) },
                                               { pi, prototypeNyquistGain (fs, f0, q, g) } })
                        worst = std::max (worst, std::abs (magnitude (c, point.first) / point.second - 1.0));
                }

    // Measured worst 1.4e-8; 1e-6 is 1e-5 dB.
    EXPECT_LT (worst, 1.0e-6);
}

TEST (MatchedPeakFilter, BothPrecisionsFollowOneDesign)
{
    for (double fs : { 44100.0, 48000.0 })
        for (float f0 : { 200.0f, 1000.0f, 8000.0f })
            for (float q : { 0.707f, 4.0f })
            {
                SCOPED_TRACE (testing::Message() << fs << " Hz, " << f0 << " Hz, Q " << q);
                const float g = dbToGain (-4.0);
                const auto single = widen (*makeMatchedPeakFilter (fs, f0, q, g));
                const auto wide = designMatchedPeakFilter (fs, f0, q, g);
                EXPECT_NEAR (single.b0, wide.b0, 2.0e-5);
                EXPECT_NEAR (single.b1, wide.b1, 2.0e-5);
                EXPECT_NEAR (single.b2, wide.b2, 2.0e-5);
                EXPECT_NEAR (single.a1, wide.a1, 2.0e-5);
                EXPECT_NEAR (single.a2, wide.a2, 2.0e-5);
            }

    EXPECT_TRUE (designMatchedPeakFilter (48000.0, 1000.0, 1.0, 1.0) == BiquadCoefficients {});
    EXPECT_TRUE (designMatchedPeakFilter (48000.0, std::nan (""), 1.0, 0.5) == BiquadCoefficients {});
}
