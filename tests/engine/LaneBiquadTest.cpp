#include <gtest/gtest.h>

#include "engine/LaneBiquad.h"
#include "engine/MatchedPeakFilter.h"
#include "support/SineMeasure.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
std::vector<float> noise (size_t n, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> v (n);
    for (auto& x : v)
        x = random.nextFloat() - 0.5f;
    return v;
}

BiquadCoefficients peak (double fs, double f0, double q, double gainDb)
{
    return designMatchedPeakFilter (fs, f0, q, std::pow (10.0, gainDb / 20.0));
}

/** Runs the lanes given (null = idle) over x in blocks of blockSize, in place. */
void run (LaneBiquad& f, std::vector<float>* lane0, std::vector<float>* lane1, size_t from, size_t to, int blockSize)
{
    for (size_t pos = from; pos < to; pos += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, to - pos);
        float* lanes[2] = { lane0 != nullptr ? lane0->data() + pos : nullptr, lane1 != nullptr ? lane1->data() + pos : nullptr };
        f.process (lanes, lanes, n);
    }
}
} // namespace

// A lane's samples must not depend on the other lane, on idle stretches of the other lane, or on
// how the audio is cut into blocks: the two-lane register path and the one-lane path agree exactly.
TEST (LaneBiquad, EachLaneGivesTheSameSamplesAloneOrBesideTheOtherInAnyBlocks)
{
    const double fs = 96000.0;
    const auto c = peak (fs, 35.0, 6.0, -4.5);
    const size_t length = 20000;
    const auto a = noise (length, 1), b = noise (length, 2);

    // Reference: each lane alone in one block.
    std::vector<float> refA = a, refB = b;
    {
        LaneBiquad f;
        f.setCoefficients (c);
        run (f, &refA, nullptr, 0, length, (int) length);
    }
    {
        LaneBiquad f;
        f.setCoefficients (c);
        run (f, nullptr, &refB, 0, length, (int) length);
    }

    for (int blockSize : { 1, 7, 64, 4096 })
    {
        SCOPED_TRACE (blockSize);
        std::vector<float> outA = a, outB = b;
        LaneBiquad f;
        f.setCoefficients (c);
        // Both lanes, then lane A alone while B idles, then both again; B's idle stretch is fed
        // later, so its samples follow its own history only.
        run (f, &outA, &outB, 0, 5000, blockSize);
        run (f, &outA, nullptr, 5000, 9000, blockSize);
        run (f, nullptr, &outB, 5000, 9000, blockSize);
        run (f, &outA, &outB, 9000, length, blockSize);

        EXPECT_EQ (outA, refA);
        EXPECT_EQ (outB, refB);
    }
}

TEST (LaneBiquad, OutOfPlaceEqualsInPlaceAndLeavesTheInputAlone)
{
    const auto c = peak (48000.0, 1000.0, 1.0, 3.0);
    const auto x = noise (3000, 4);
    std::vector<float> inPlace = x, out (x.size()), inCopy = x;

    LaneBiquad f, g;
    f.setCoefficients (c);
    g.setCoefficients (c);
    float* lanes[2] = { inPlace.data(), nullptr };
    f.process (lanes, lanes, (int) x.size());
    const float* in[2] = { inCopy.data(), nullptr };
    float* outLanes[2] = { out.data(), nullptr };
    g.process (in, outLanes, (int) x.size());

    EXPECT_EQ (out, inPlace);
    EXPECT_EQ (inCopy, x);
}

TEST (LaneBiquad, ResetClearsBothLanesAndCoefficientChangesKeepTheState)
{
    const auto c = peak (48000.0, 200.0, 2.0, -6.0);
    const auto x = noise (2000, 5);

    LaneBiquad fresh;
    fresh.setCoefficients (c);
    std::vector<float> expected = x;
    run (fresh, &expected, nullptr, 0, x.size(), 256);

    LaneBiquad used;
    used.setCoefficients (peak (48000.0, 5000.0, 0.5, 3.0));
    std::vector<float> scratch = noise (2000, 6), scratch2 = scratch;
    run (used, &scratch, &scratch2, 0, scratch.size(), 256);
    used.setCoefficients (c);
    EXPECT_TRUE (used.getCoefficients() == c);

    // The state carried over makes the first samples differ; after a reset they are the fresh ones.
    std::vector<float> carried = x;
    run (used, &carried, nullptr, 0, 16, 16);
    EXPECT_NE (std::vector<float> (carried.begin(), carried.begin() + 16), std::vector<float> (expected.begin(), expected.begin() + 16));

    used.reset();
    std::vector<float> afterReset = x;
    run (used, &afterReset, nullptr, 0, x.size(), 256);
    EXPECT_EQ (afterReset, expected);
}

// Low bands at high host rates put the poles within 1e-4 of z = 1; the double-precision state and
// coefficients must still give the designed gain, measured with sines at f0 / 2, f0 and 2 f0.
TEST (LaneBiquad, LowBandsAtHighRatesFollowTheDesignMeasuredWithSines)
{
    for (double fs : { 44100.0, 96000.0, 192000.0, 384000.0 })
        for (double f0 : { 20.0, 40.0 })
            for (double q : { 0.1, 10.0 })
                for (double gainDb : { -6.0, 3.0 })
                {
                    SCOPED_TRACE (testing::Message() << fs << " Hz, " << f0 << " Hz, Q " << q << ", " << gainDb << " dB");
                    const auto c = peak (fs, f0, q, gainDb);
                    // The slowest of these decays with a time constant of 0.2 s.
                    const size_t settle = (size_t) (2.0 * fs);

                    for (double f : { 0.5 * f0, f0, 2.0 * f0 })
                    {
                        const size_t window = wholePeriods (f, fs, 4);
                        std::vector<float> x (settle + window);
                        for (size_t i = 0; i < x.size(); ++i)
                            x[i] = 0.25f * (float) std::sin (2.0 * 3.14159265358979323846 * f * (double) i / fs);

                        LaneBiquad filter;
                        filter.setCoefficients (c);
                        run (filter, &x, nullptr, 0, x.size(), 512);

                        const double measuredDb = 20.0 * std::log10 (sineAmplitude (x, settle, window, f, fs) / 0.25);
                        const double designedDb = 20.0 * std::log10 (c.getMagnitudeForFrequency (f, fs));
                        EXPECT_NEAR (measuredDb, designedDb, 0.005) << "at " << f << " Hz";
                    }
                }
}

// A glide moves with the samples, not with the blocks: the same samples for any block sizes, for
// either lane alone or both, a glide that takes over another one half-way included. It ends on
// the latest set exactly: a second later the filter is the one that always had it.
TEST (LaneBiquad, AGlideGivesTheSameSamplesInAnyBlocksAndEndsOnTheLatestSet)
{
    const double fs = 48000.0;
    const auto c1 = peak (fs, 200.0, 2.0, -6.0), c2 = peak (fs, 120.0, 6.0, -3.0), c3 = peak (fs, 80.0, 9.0, 2.0);
    const size_t length = 96000, first = 5000, second = 5100;
    const auto a = noise (length, 7), b = noise (length, 8);

    const auto render = [&] (int blockSize, bool laneA, bool laneB)
    {
        LaneBiquad f;
        f.setCoefficients (c1);
        std::vector<float> outA = a, outB = b;
        for (size_t pos = 0; pos < length;)
        {
            if (pos == first)
                f.glideTo (c2, 240);
            if (pos == second)
            {
                EXPECT_TRUE (f.isGliding());
                f.glideTo (c3, 240);
            }
            size_t end = std::min (pos + (size_t) blockSize, length);
            for (auto cut : { first, second })
                if (pos < cut && cut < end)
                    end = cut;
            run (f, laneA ? &outA : nullptr, laneB ? &outB : nullptr, pos, end, (int) (end - pos));
            pos = end;
        }
        EXPECT_FALSE (f.isGliding());
        EXPECT_TRUE (f.getCoefficients() == c3);
        return std::make_pair (outA, outB);
    };

    const auto reference = render (512, true, true);
    for (int blockSize : { 1, 7, 64, 4096 })
    {
        SCOPED_TRACE (blockSize);
        EXPECT_EQ (render (blockSize, true, true), reference);
        EXPECT_EQ (render (blockSize, true, false).first, reference.first);
        EXPECT_EQ (render (blockSize, false, true).second, reference.second);
    }

    std::vector<float> settled = a;
    LaneBiquad always;
    always.setCoefficients (c3);
    run (always, &settled, nullptr, 0, length, 512);
    float worst = 0.0f;
    for (size_t i = length - 24000; i < length; ++i)
        worst = std::max (worst, std::abs (settled[i] - reference.first[i]));
    EXPECT_LT (worst, 1.0e-6f);
}
