#include <gtest/gtest.h>

#include "engine/MatchedPeakFilter.h"
#include "support/ProcessorHarness.h"
#include "support/SineMeasure.h"

using namespace harness;

namespace
{
constexpr double twoPi = 2.0 * 3.14159265358979323846;
}

// Measured through a host before: 0.18 dB off at 96 kHz (30 Hz, +3 dB, Q 4), 0.97 dB at 192 kHz
// (20 Hz, -6 dB, Q 1), 1.8 dB at 192 kHz (40 Hz, -6 dB, Q 10), and a flat band at 352.8 and 384 kHz
// for bands at or below ~28 Hz. Every band must follow the double-precision matched design within
// 0.01 dB at f0 / 2, f0 and 2 f0, measured with sines through the processor.
TEST (BandPrecision, LowBandsAtEveryHostRateFollowTheDoublePrecisionDesign)
{
    struct Setting
    {
        float freq, gainDb, q;
    };
    const Setting settings[] = {
        { 20.0f, -6.0f, 1.0f }, { 20.0f, 3.0f, 10.0f }, { 20.0f, -6.0f, 0.1f }, { 28.0f, -6.0f, 10.0f },
        { 30.0f, 3.0f, 4.0f },  { 40.0f, -6.0f, 10.0f }, { 40.0f, 3.0f, 0.1f }, { 100.0f, -0.1f, 10.0f },
    };

    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0, 352800.0, 384000.0 })
        for (const auto& s : settings)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz: " << s.freq << " Hz, " << s.gainDb << " dB, Q " << s.q);
            auto p = makeProcessor();
            ASSERT_TRUE (setLayout (*p, 1, 0));
            setParameter (*p, "lookahead", 0.0f);
            setParameter (*p, "makeup", 0.0f);
            setParameter (*p, "bell1dyn", 0.0f);
            setParameter (*p, "freq1", s.freq);
            setParameter (*p, "gain1", s.gainDb);
            setParameter (*p, "q1", s.q);
            p->prepareToPlay (rate, 512);

            // The parameters store the nearest step of their ranges; the design is made from those.
            const auto& expected = p->peakFilter[0].getCoefficients();
            const auto reference = designMatchedPeakFilter (rate, p->bellFreq[0].load(), p->bellQ[0].load(),
                                                            std::exp ((double) p->bellGainDb[0].load() * 0.11512925464970229));
            EXPECT_TRUE (expected == reference);

            // Three sines at once; the slowest decay here has a time constant of about 0.2 s.
            const double f0 = p->bellFreq[0].load();
            const double freqs[] = { 0.5 * f0, f0, 2.0 * f0 };
            const auto settle = (size_t) (2.0 * rate);
            const auto window = wholePeriods (0.5 * f0, rate, 8);
            std::vector<float> x (settle + window);
            for (size_t i = 0; i < x.size(); ++i)
            {
                double v = 0.0;
                for (double f : freqs)
                    v += 0.1 * std::sin (twoPi * f * (double) i / rate);
                x[i] = (float) v;
            }

            const auto out = process (*p, { { x }, {} }, fixedBlocks (512));
            for (double f : freqs)
            {
                const double measuredDb = 20.0 * std::log10 (sineAmplitude (out[0], settle, window, f, rate) / 0.1);
                const double designedDb = 20.0 * std::log10 (reference.getMagnitudeForFrequency (f, rate));
                EXPECT_NEAR (measuredDb, designedDb, 0.01) << "at " << f << " Hz";
            }

            // The curve the editor draws comes from the same design.
            for (int i = 0; i < KavellaEQAudioProcessor::numResponsePoints; i += 31)
                EXPECT_NEAR (p->bandResponseDb[0][i].load(), 20.0 * std::log10 (reference.getMagnitudeForFrequency (p->responseFreqHz[i], rate)), 1.0e-4);
        }
}

// The detector's level comes through its band-pass (per band) or its range filters (shared
// range); at a high rate a low-pass at 42 Hz in single precision missed it by 0.36 dB.
TEST (BandPrecision, DetectorFiltersKeepTheirLevelAtHighRates)
{
    struct Case
    {
        const char* what;
        bool sharedRange;
        float lowFreq, highFreq;
        double probeHz;
        double expectedDb;
    };
    // The band-pass at its centre passes 0 dB; the 42 Hz low-pass behind a 21 Hz high-pass passes a
    // 30 Hz sine at the product of the two second-order Butterworth-like magnitudes (Q 0.707).
    const auto butterworth = [] (double ratio) { return -10.0 * std::log10 (1.0 + std::pow (ratio, 4.0)); };
    const Case cases[] = {
        { "band-pass at 20 Hz, Q 10", false, 43.0f, 270.0f, 20.0, 0.0 },
        { "range 21 - 42 Hz", true, 21.0f, 42.0f, 30.0, butterworth (21.0 / 30.0) + butterworth (30.0 / 42.0) },
    };

    for (double rate : { 48000.0, 192000.0, 384000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << c.what);
            auto p = makeProcessor();
            ASSERT_TRUE (setLayout (*p, 1, 0));
            setParameter (*p, "lookahead", 0.0f);
            setParameter (*p, "makeup", 0.0f);
            setParameter (*p, "customfreqs", c.sharedRange ? 1.0f : 0.0f);
            setParameter (*p, "lowfreq", c.lowFreq);
            setParameter (*p, "highfreq", c.highFreq);
            setParameter (*p, "freq1", 20.0f);
            setParameter (*p, "q1", 10.0f);
            setParameter (*p, "listen", 1.0f);
            p->selectedBell = 0;
            p->prepareToPlay (rate, 512);

            const auto settle = (size_t) (2.0 * rate);
            const auto window = wholePeriods (c.probeHz, rate, 8);
            const auto x = sine ((int) (settle + window), c.probeHz, rate, 0.1f);
            const auto out = process (*p, { { x }, {} }, fixedBlocks (512));

            // Listening plays the detector signal itself.
            const double measuredDb = 20.0 * std::log10 (sineAmplitude (out[0], settle, window, c.probeHz, rate) / 0.1);
            EXPECT_NEAR (measuredDb, c.expectedDb, 0.05);
        }
}
