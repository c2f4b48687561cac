/*
 * Checks a two-stage spectrum analyser against reference values worked out here in double
 * precision. Samples go in through pushBlock, which filters and decimates them into one ring for a
 * low and one for a high frequency stage. updateDisplay then turns the newest ring contents into
 * levels on 180 log-spaced points, crossfades the two stages and smooths the result. Most tests
 * therefore run prepare, feed and settle in that order, because an unprepared analyser writes
 * nothing to its rings. The tests read the analyser's tables, counters and rings directly, so a
 * change to their meaning or layout shows up here as well as a change in the displayed levels.
 */
#include <gtest/gtest.h>

#include "engine/SpectrumAnalyzer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Must match the length of the analyser's own points array; the first grid test asserts this, and
// the index loops below rely on it.
constexpr int numPoints = 180;
constexpr double pi = 3.14159265358979323846;

// The grid as documented, in double: 180 equal steps of log10 f from 20 Hz to 22,050 Hz.
constexpr double decadesPerPoint = 0.016902102;
// The exponent 1.30103 is log10 of 20, so point 0 starts at 20 Hz and each index multiplies the
// edge by 10^0.0169, about 1.04.
double referenceLowHz (int i) { return std::pow (10.0, 1.30103 + i * decadesPerPoint); }
// The offset is one step more than the lower edge's, so point i ends where point i + 1 starts. For
// i = 179 the exponent is 1.3179321 + 3.0254763 = 4.3434084, which is 22,050 Hz.
double referenceHighHz (int i) { return std::pow (10.0, 1.3179321 + i * decadesPerPoint); }
// The geometric mean is the middle on a log axis: for point 0, sqrt (20 * 20.79) = 20.39 Hz.
double referenceCentreHz (int i) { return std::sqrt (referenceLowHz (i) * referenceHighHz (i)); }

// 4.5 dB per unit of 3.3 log10 (f / 110 Hz): about 4.47 dB per octave, 0 dB at 110 Hz.
double referenceSlopeDb (double centreHz) { return 4.5 * 3.3 * std::log10 (centreHz / 110.0); }

// One-pole factor for a 60 ms time constant: at 45 updates per second it is 1 - exp (-1 / 2.7) =
// 0.3095. The rate must be above zero, since it divides.
double referenceSmoothing (int rateHz) { return 1.0 - std::exp (-1.0 / (rateHz * 0.06)); }

// Phase comes from the sample index in double rather than from a running sum, so long signals do
// not drift. The first sample is zero.
std::vector<float> makeSine (double sampleRate, double hz, float amplitude, int numSamples)
{
    std::vector<float> out ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * hz * i / sampleRate);

    return out;
}

// A fixed seed gives the same samples on each call, so analysers fed separately from one signal,
// or runs of one test, can be compared.
std::vector<float> makeNoise (int numSamples, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> out ((size_t) numSamples);

    for (auto& x : out)
        x = dist (rng);

    return out;
}

// Sends the signal in order as mono blocks. blockSize must be above zero or the loop would never
// advance.
void feed (SpectrumAnalyzer& analyser, const std::vector<float>& signal, int blockSize)
{
    juce::AudioBuffer<float> block (1, blockSize);

    for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
    {
        // The last block may be shorter. The buffer then still holds older samples past n, so the
        // count passed to pushBlock is what keeps them out of the rings.
        const int n = (int) std::min ((size_t) blockSize, signal.size() - start);
        block.copyFrom (0, 0, signal.data() + start, n);
        analyser.pushBlock (block, n);
    }
}

// Runs enough updates for the smoothing to die out: at 45 Hz, 60 updates leave exp (-60 / 2.7),
// about 2e-10, of the starting distance.
void settle (SpectrumAnalyzer& analyser, int updates = 60)
{
    for (int i = 0; i < updates; ++i)
        analyser.updateDisplay();
}

// Index of the point whose span holds hz, by the documented grid.
int pointContaining (double hz)
{
    // Spans exclude their lower edge and include their upper one, the same rule as for the
    // analyser's bins, so a frequency on a shared edge belongs to the lower point.
    for (int i = 0; i < numPoints; ++i)
        if (hz > referenceLowHz (i) && hz <= referenceHighHz (i))
            return i;

    // Reached for frequencies at or below the first edge or above the last; callers must not use
    // the result as an index in that case.
    return -1;
}

// The level each point of a stage should show for a steady sine: a direct DFT in double of the
// newest windowLength kept samples (newest first, periodic Hann), padded to 1024, with the
// documented power scale, mean over the point's bins, decimation factor and slope.
std::vector<double> referenceStageLevelsDb (const SpectrumChannel& stage, double sampleRate, double hz, double amplitude)
{
    const int m = stage.windowLength;
    // Bins are spaced by the rate after decimation: 48 kHz with a decimation of 22 keeps about
    // 2182 samples per second.
    const double keptRate = sampleRate / stage.decimation;
    std::vector<double> frame ((size_t) m);

    // Index 0 is the newest sample and time runs backwards, hence the minus sign in the phase. The
    // window spans m samples, not 1024, so for the low stage it closes at 740.
    for (int j = 0; j < m; ++j)
        frame[(size_t) j] = amplitude * std::sin (-2.0 * pi * hz * j / keptRate) * (0.5 - 0.5 * std::cos (2.0 * pi * j / m));

    std::vector<std::complex<double>> twiddle (1024);

    // One full turn in 1024 steps, matching the padded transform length whatever the window length
    // is.
    for (int n = 0; n < 1024; ++n)
        twiddle[(size_t) n] = std::polar (1.0, -2.0 * pi * n / 1024.0);

    std::vector<double> sums (numPoints, 0.0);

    // Starts at 1 because bin 0 belongs to no point.
    for (int k = 1; k <= 512; ++k)
    {
        // Bins outside the grid have a negative point index and would otherwise be written outside
        // sums.
        if (stage.binPoint[k] < 0)
            continue;

        std::complex<double> bin;

        // Stops at m because the padding is zero and adds nothing. Masking with 1023 works because
        // the twiddles repeat every 1024 steps; the largest product, 512 * 1023, fits an int.
        for (int j = 0; j < m; ++j)
            bin += frame[(size_t) j] * twiddle[(size_t) ((k * j) & 1023)];

        // A full-scale sine on a bin, with a 1024 sample Hann window, gives a magnitude of 1024 *
        // 0.5 * 0.5 = 256. Dividing by 256 squared makes that power 1, or 0 dB.
        sums[(size_t) stage.binPoint[k]] += std::norm (bin) / 65536.0;
    }

    // Points without bins stay far below any real level, so they neither win the peak search nor
    // pass the 40 dB test in the sine comparison.
    std::vector<double> levels (numPoints, -1000.0);

    // The mean power is scaled by the decimation factor and limited to 1e-21 before the logarithm,
    // so silence gives -210 dB instead of minus infinity. The slope is added afterwards in dB.
    for (int i = 0; i < numPoints; ++i)
        if (stage.points[i].binCount > 0)
            levels[(size_t) i] = 10.0 * std::log10 (std::max (sums[(size_t) i] / stage.points[i].binCount * stage.decimation, 1.0e-21))
                                 + referenceSlopeDb (referenceCentreHz (i));

    return levels;
}

// Searches from and to inclusive and skips points without bins, whose levels are not measurements.
// The first of equal levels wins, and the result is -1 if the range has no used point.
int loudestUsedPoint (const SpectrumAnalyzer& analyser, int from, int to)
{
    int best = -1;

    for (int i = from; i <= to; ++i)
        if (analyser.points[i].binCount > 0 && (best < 0 || analyser.points[i].levelDb > analyser.points[best].levelDb))
            best = i;

    return best;
}
} // namespace

//==============================================================================
TEST (SpectrumAnalyzerGrid, PointsSpanTwentyHertzToTwentyTwoKilohertzInEqualLogSteps)
{
    // Left unprepared on purpose: the grid has to be in place after construction, before a sample
    // rate is known.
    const SpectrumAnalyzer analyser;
    ASSERT_EQ (std::size (analyser.points), (size_t) numPoints);

    // Rounded literal frequencies check the grid without the formulas above, so an error shared by
    // the formulas and the analyser would still show.
    struct Case { int index; float lowHz, centreHz, highHz, toleranceHz; };
    const Case cases[] = {
        { 0, 20.0f, 20.39f, 20.79f, 0.005f },
        { 69, 293.28f, 299.04f, 304.91f, 0.01f },
        { 179, 21208.0f, 21625.0f, 22050.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        const auto& p = analyser.points[c.index];
        EXPECT_NEAR (p.lowHz, c.lowHz, c.toleranceHz);
        EXPECT_NEAR (p.centreHz, c.centreHz, c.toleranceHz);
        EXPECT_NEAR (p.highHz, c.highHz, c.toleranceHz);
    }

    for (int i = 0; i < numPoints; ++i)
    {
        SCOPED_TRACE (i);
        const auto& p = analyser.points[i];
        // The tolerance is relative, since a fixed one would be too loose at 20 Hz or too tight
        // for a float at 22 kHz.
        EXPECT_NEAR (p.lowHz, referenceLowHz (i), referenceLowHz (i) * 1.0e-5);
        EXPECT_NEAR (p.highHz, referenceHighHz (i), referenceHighHz (i) * 1.0e-5);
        EXPECT_NEAR (p.centreHz, std::sqrt ((double) p.lowHz * p.highHz), p.centreHz * 1.0e-5);
        // The tilt is stored per unit slope, 3.3 log10 (f / 110 Hz), and has to be multiplied by
        // 4.5 to give dB.
        EXPECT_NEAR (p.tilt * 4.5, referenceSlopeDb (p.centreHz), 1.0e-3);

        if (i > 0)
        {
            // Adjacent spans must meet, or a bin could fall between two points and be lost.
            EXPECT_NEAR (p.lowHz, analyser.points[i - 1].highHz, p.lowHz * 1.0e-5);
        }

        // Fresh points: nothing measured, nothing counted yet.
        EXPECT_EQ (p.levelDb, -200.0f);
        // The count starts at 1, not 0, so before the first prepare each point passes for a used
        // one.
        EXPECT_EQ (p.binCount, 1);
        EXPECT_EQ (p.xPos, 0.0f);
    }
}

TEST (SpectrumAnalyzerGrid, DisplayPositionsRunFromZeroToOneOnceItIsPrepared)
{
    SpectrumAnalyzer analyser;
    analyser.prepare (48000.0, 512);

    // Centres sit half a step inside the axis ends: 0.5 / 180 = 0.0028 here and 179.5 / 180 =
    // 0.9972 for the last point.
    EXPECT_NEAR (analyser.points[0].xPos, 0.0028, 1.0e-4);
    EXPECT_NEAR (analyser.points[179].xPos, 0.9972, 1.0e-4);

    for (int i = 0; i < numPoints; ++i)
    {
        SCOPED_TRACE (i);
        const double expected = std::log (referenceCentreHz (i) / 20.0) / std::log (22050.0 / 20.0);
        EXPECT_NEAR (analyser.points[i].xPos, expected, 2.0e-5);
        // Compared exactly: both stages must carry the same positions as the display points, not
        // values that are merely close.
        EXPECT_EQ (analyser.lowChannel.points[i].xPos, analyser.points[i].xPos);
        EXPECT_EQ (analyser.highChannel.points[i].xPos, analyser.points[i].xPos);
    }
}

TEST (SpectrumAnalyzerGrid, CrossfadeHandsOverLinearlyFromPoint69ToPoint81)
{
    const SpectrumAnalyzer analyser;

    // The region: from the last point centred below 310 Hz to the last one centred below 480 Hz.
    int first = -1;
    int last = -1;

    for (int i = 0; i < numPoints; ++i)
    {
        // Centres rise with the index, so the last assignment leaves the highest index still below
        // each limit.
        if (referenceCentreHz (i) < 310.0) first = i;
        if (referenceCentreHz (i) < 480.0) last = i;
    }

    ASSERT_EQ (first, 69);
    ASSERT_EQ (last, 81);
    EXPECT_NEAR (analyser.points[69].centreHz, 299.0f, 0.05f);
    EXPECT_NEAR (analyser.points[81].centreHz, 477.0f, 0.05f);

    for (int i = 0; i < numPoints; ++i)
    {
        SCOPED_TRACE (i);
        const bool inside = i >= 69 && i <= 81;
        // The share rises over 12 steps: point 69 has 0, point 72 has 3 / 12 = 0.25 and point 81
        // has 1. Both ends count as inside although one stage already has the full weight there.
        const float highShare = i < 69 ? 0.0f : (i > 81 ? 1.0f : (float) (i - 69) / 12.0f);

        EXPECT_EQ (analyser.points[i].crossfade, inside ? 1 : 0);
        EXPECT_EQ (analyser.lowChannel.points[i].crossfade, inside ? 1 : 0);
        EXPECT_EQ (analyser.highChannel.points[i].crossfade, inside ? 1 : 0);
        EXPECT_NEAR (analyser.highChannel.points[i].weight, highShare, 1.0e-6f);
        // The two weights must add up to 1, or a tone would change level as it moves through the
        // region.
        EXPECT_NEAR (analyser.lowChannel.points[i].weight, 1.0f - highShare, 1.0e-6f);
    }

    EXPECT_FLOAT_EQ (analyser.highChannel.points[75].weight, 0.5f);
    EXPECT_FLOAT_EQ (analyser.lowChannel.points[75].weight, 0.5f);
}

//==============================================================================
TEST (SpectrumAnalyzerPrepare, StageSettingsFollowTheSampleRateIncludingExactBoundaries)
{
    struct Case { double rate; float lowCutoffHz; int lowDecimation; float highCutoffHz; int highDecimation; };
    // Decimation doubles with each doubling of the rate, so the kept rates stay near 2.2 kHz for
    // the low stage and 44.1 or 48 kHz for the high one. Below 44.1 kHz the high stage cannot
    // decimate further, and above 368 kHz the last row applies.
    const Case cases[] = {
        { 22050.0, 805.0f, 20, 22050.0f, 1 },
        { 44100.0, 805.0f, 20, 22050.0f, 1 },
        { 46000.0, 805.0f, 20, 22050.0f, 1 },      // boundary rates take the row below them
        { 46001.0, 796.0f, 22, 24000.0f, 1 },
        { 48000.0, 796.0f, 22, 24000.0f, 1 },
        { 68000.0, 796.0f, 22, 24000.0f, 1 },
        { 88200.0, 805.0f, 40, 22050.0f, 2 },
        { 92000.0, 805.0f, 40, 22050.0f, 2 },
        { 96000.0, 796.0f, 44, 24000.0f, 2 },
        { 136000.0, 796.0f, 44, 24000.0f, 2 },
        { 176400.0, 805.0f, 80, 22050.0f, 4 },
        { 192000.0, 796.0f, 88, 24000.0f, 4 },
        { 272000.0, 796.0f, 88, 24000.0f, 4 },
        { 352800.0, 805.0f, 160, 22050.0f, 8 },
        { 368000.0, 805.0f, 160, 22050.0f, 8 },
        { 384000.0, 796.0f, 176, 24000.0f, 8 },
        { 768000.0, 796.0f, 176, 24000.0f, 8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        SpectrumAnalyzer analyser;
        analyser.prepare (c.rate, 512);

        EXPECT_EQ (analyser.sampleRate, c.rate);
        EXPECT_EQ (analyser.lowChannel.sampleRate, c.rate);
        EXPECT_EQ (analyser.lowChannel.cutoffHz, c.lowCutoffHz);
        EXPECT_EQ (analyser.lowChannel.decimation, c.lowDecimation);
        // At 48 kHz, 740 kept samples span 740 * 22 / 48000 = 0.34 s, against 21 ms for the 1024
        // samples of the high stage.
        EXPECT_EQ (analyser.lowChannel.windowLength, 740);
        EXPECT_EQ (analyser.highChannel.cutoffHz, c.highCutoffHz);
        EXPECT_EQ (analyser.highChannel.decimation, c.highDecimation);
        EXPECT_EQ (analyser.highChannel.windowLength, 1024);
        // Bin 1 is the bin spacing. It is divided by 1024 in the low stage too, because the 740
        // sample window is padded to that length.
        EXPECT_NEAR (analyser.lowChannel.binHz[1], c.rate / 1024.0 / c.lowDecimation, 1.0e-3);
        EXPECT_NEAR (analyser.highChannel.binHz[1], c.rate / 1024.0 / c.highDecimation, 1.0e-3);
    }
}

TEST (SpectrumAnalyzerPrepare, BinsBelongToThePointWhoseUpperEdgeTheyDoNotExceed)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        SpectrumAnalyzer analyser;
        analyser.prepare (rate, 512);

        for (const auto* stage : { &analyser.lowChannel, &analyser.highChannel })
        {
            const auto& pts = stage->points;
            std::vector<int> expectedCounts (numPoints, 0);

            for (int k = 0; k <= 512; ++k)
            {
                // Uses the stage's own float frequencies and edges, so a bin right on an edge is
                // judged by the same rounded values.
                const float f = stage->binHz[k];
                int expectedPoint = -1;

                // The lower limit is the previous point's upper edge, not the point's own lower
                // one. The two may differ by float rounding, and using a single value leaves
                // neither a gap nor an overlap.
                for (int r = 0; r < numPoints && expectedPoint < 0; ++r)
                    if (f > (r == 0 ? pts[0].lowHz : pts[r - 1].highHz) && f <= pts[r].highHz)
                        expectedPoint = r;

                SCOPED_TRACE (k);
                EXPECT_NEAR (f, k * rate / 1024.0 / stage->decimation, 1.0e-3);
                ASSERT_EQ (stage->binPoint[k], expectedPoint);

                if (expectedPoint >= 0)
                    ++expectedCounts[(size_t) expectedPoint];
            }

            for (int r = 0; r < numPoints; ++r)
                EXPECT_EQ (pts[r].binCount, expectedCounts[(size_t) r]) << "point " << r;
        }

        for (int i = 0; i < numPoints; ++i)
        {
            // The display takes its count from the low stage up to a centre of 480 Hz, that is up
            // to point 81 at 477 Hz, although the high stage already contributes from point 70.
            const auto& source = analyser.points[i].centreHz <= 480.0f ? analyser.lowChannel : analyser.highChannel;
            EXPECT_EQ (analyser.points[i].binCount, source.points[i].binCount) << "point " << i;
        }

        // Bin 0 is never counted; point 0 (20.0..20.79 Hz) falls between the low stage's bins.
        EXPECT_EQ (analyser.lowChannel.binPoint[0], -1);
        EXPECT_EQ (analyser.points[0].binCount, 0);
        // Follows from the two checks above: with point 0 empty, the first used record is the next
        // point that holds a bin.
        EXPECT_EQ (analyser.firstUsedRecord.load(), 1);
    }

    // At 44.1 kHz the top bin lies exactly on the top edge, 22,050 Hz, and still counts.
    SpectrumAnalyzer analyser;
    analyser.prepare (44100.0, 512);
    // Exact equality matters: bin 512 is at 44100 / 2 = 22,050 Hz, and an upper edge rounded even
    // slightly lower would drop it.
    EXPECT_EQ (analyser.highChannel.binHz[512], analyser.highChannel.points[179].highHz);
    EXPECT_EQ (analyser.highChannel.binPoint[512], 179);
    EXPECT_NEAR (analyser.lowChannel.binHz[1], 2.153f, 0.001f);
}

TEST (SpectrumAnalyzerPrepare, NeighboursPointToTheNearestUsedPointsWithFixedFallbacks)
{
    // The stages' links are checked at their empty points alone, while the display's links are
    // checked at each point.
    const auto check = [] (const SpectrumPoint* pts, bool onlyUnused)
    {
        for (int r = 0; r < numPoints; ++r)
        {
            if (onlyUnused && pts[r].binCount > 0)
                continue;

            // Index 0 doubles as the not found value, so the scan can stop at 1: a used point 0
            // and no used point give the same answer.
            int prev = 0;
            for (int j = r - 1; j >= 1 && prev == 0; --j)
                if (pts[j].binCount > 0)
                    prev = j;

            // The mirror image with 179 as the fallback. A fallback can itself be an unused point,
            // so a link does not prove that its target holds a bin.
            int next = 179;
            for (int j = r + 1; j <= 178 && next == 179; ++j)
                if (pts[j].binCount > 0)
                    next = j;

            EXPECT_EQ (pts[r].prevUsed, prev) << "point " << r;
            EXPECT_EQ (pts[r].nextUsed, next) << "point " << r;
        }
    };

    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        SpectrumAnalyzer analyser;
        analyser.prepare (rate, 512);

        check (analyser.points, false);
        check (analyser.lowChannel.points, true);
        check (analyser.highChannel.points, true);

        // A used point 0 is its own answer; otherwise its forward link already names the first
        // used point.
        const int expectedFirst = analyser.points[0].binCount > 0 ? 0 : analyser.points[0].nextUsed;
        EXPECT_EQ (analyser.firstUsedRecord.load(), expectedFirst);
    }

    // Spot values at 44.1 kHz: points 0, 2, 3 and 5 hold no bin.
    SpectrumAnalyzer analyser;
    analyser.prepare (44100.0, 512);
    // Low stage bins are 44100 / 1024 / 20 = 2.153 Hz apart: bin 10 at 21.53 Hz falls in point 1
    // and bin 11 at 23.69 Hz in point 4, so points 2 and 3 stay empty.
    EXPECT_EQ (analyser.points[0].nextUsed, 1);
    EXPECT_EQ (analyser.points[1].prevUsed, 0);
    EXPECT_EQ (analyser.points[1].nextUsed, 4);
    EXPECT_EQ (analyser.points[5].prevUsed, 4);
    EXPECT_EQ (analyser.points[178].nextUsed, 179);
    EXPECT_EQ (analyser.points[179].prevUsed, 178);

    // At 22,050 Hz the high stage ends at 11,025 Hz: the top points are unused and fall back to 179.
    analyser.prepare (22050.0, 512);
    EXPECT_EQ (analyser.points[179].binCount, 0);
    EXPECT_EQ (analyser.points[178].binCount, 0);
    EXPECT_EQ (analyser.points[170].nextUsed, 179);
    // Bins are now 1.077 Hz apart, and bin 19 at 20.46 Hz lands inside point 0, which is empty at
    // the higher rates tested above.
    EXPECT_EQ (analyser.firstUsedRecord.load(), 0);
}

//==============================================================================
TEST (SpectrumAnalyzerLevels, SineLightsItsPointAtTheLevelOfAWindowedTransform)
{
    // Points within 40 dB of the peak must match the double-precision reference to 0.1 dB: the
    // anti-alias filters add at most a few hundredths of a dB at these frequencies, the float
    // transform less, and 60 updates at 45 Hz leave under 1e-7 of the initial distance.
    struct Case { double rate; double hz; float amplitude; };
    const Case cases[] = {
        { 44100.0, 50.0, 1.0f },
        { 48000.0, 50.0, 0.5f },
        { 96000.0, 120.0, 1.0f },
        { 44100.0, 1000.0, 1.0f },
        { 48000.0, 1000.0, 0.25f },
        { 96000.0, 1000.0, 1.0f },
        { 44100.0, 10000.0, 1.0f },
        { 48000.0, 10000.0, 1.0f },
        { 44100.0, 19900.0, 1.0f },
        { 48000.0, 19980.0, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz rate, " << c.hz << " Hz sine");
        SpectrumAnalyzer analyser;
        analyser.prepare (c.rate, 512);
        // One and a half seconds fill the longest window, 0.34 s in the low stage, several times
        // over, so the start of the sine is no longer in it.
        feed (analyser, makeSine (c.rate, c.hz, c.amplitude, (int) (c.rate * 1.5)), 512);
        settle (analyser);

        const bool lowStage = c.hz < 300.0;
        const auto& stage = lowStage ? analyser.lowChannel : analyser.highChannel;
        // Points 69 to 81 are left out because the display mixes both stages there, while the
        // reference describes one stage.
        const int from = lowStage ? 0 : 82;
        const int to = lowStage ? 68 : 179;

        const int home = pointContaining (c.hz);
        const int loudest = loudestUsedPoint (analyser, from, to);
        ASSERT_GE (home, 0);
        // The sine's own span may hold no bin, or its bins may average lower than a neighbour's,
        // so the nearest used point on either side is accepted too.
        EXPECT_TRUE (loudest == home || loudest == analyser.points[home].prevUsed || loudest == analyser.points[home].nextUsed)
            << "loudest " << loudest << ", sine in " << home;

        const auto reference = referenceStageLevelsDb (stage, c.rate, c.hz, c.amplitude);
        // The end iterator is exclusive, hence the + 1 to include the last point.
        const double peak = *std::max_element (reference.begin() + from, reference.begin() + to + 1);
        EXPECT_NEAR (analyser.points[loudest].levelDb, reference[(size_t) loudest], 0.1);

        // Weaker points are skipped: far from the sine the levels come from window leakage, where
        // small rounding and filter errors count for much more in dB.
        for (int i = from; i <= to; ++i)
            if (analyser.points[i].binCount > 0 && reference[(size_t) i] > peak - 40.0)
            {
                EXPECT_NEAR (analyser.points[i].levelDb, reference[(size_t) i], 0.1) << "point " << i;
            }
    }
}

TEST (SpectrumAnalyzerLevels, FullScaleSineOnAHighStageBinReadsItsBinPowersAveragedOverThePoint)
{
    // On bin k a periodic Hann window leaves power 1 in k and 0.25 in k - 1 and k + 1, nothing else;
    // the point shows the mean over its bins plus the slope.
    struct Case { double rate; int bin; };
    const Case cases[] = { { 44100.0, 232 }, { 48000.0, 100 }, { 44100.0, 460 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bin);
        SpectrumAnalyzer analyser;
        analyser.prepare (c.rate, 512);
        // The frequency is a whole number of cycles per 1024 samples, so the window causes the
        // only spread. 8192 samples fill the window eight times.
        feed (analyser, makeSine (c.rate, c.bin * c.rate / 1024.0, 1.0f, 8192), 512);
        settle (analyser);

        const auto& high = analyser.highChannel;
        const int p = high.binPoint[c.bin];
        // Above point 81 the display shows the high stage alone, so its level can be compared
        // without crossfade weights.
        ASSERT_GT (p, 81);

        // For bin 232 at 44.1 kHz, 9991 Hz, the point holds bins 227 to 235. Both neighbours
        // count, so the mean is 1.5 / 9, or -7.8 dB before the slope.
        double sum = 1.0;
        if (high.binPoint[c.bin - 1] == p) sum += 0.25;
        if (high.binPoint[c.bin + 1] == p) sum += 0.25;

        const double expected = 10.0 * std::log10 (sum / high.points[p].binCount) + referenceSlopeDb (referenceCentreHz (p));
        EXPECT_NEAR (analyser.points[p].levelDb, expected, 0.02);
        EXPECT_NEAR (high.binPower[c.bin], 1.0f, 1.0e-3f);
    }
}

TEST (SpectrumAnalyzerLevels, SilenceReadsTheFloorInEveryUsedPoint)
{
    SpectrumAnalyzer analyser;
    analyser.prepare (48000.0, 256);
    feed (analyser, std::vector<float> (96000, 0.0f), 256);
    settle (analyser);

    for (int i = 0; i < numPoints; ++i)
    {
        SCOPED_TRACE (i);

        for (const auto* stage : { &analyser.lowChannel, &analyser.highChannel })
            if (stage->points[i].binCount > 0)
            {
                // The raw stage level has no slope in it, so the floor is the same -210 dB at each
                // used point; the slope appears in the displayed level below.
                EXPECT_NEAR (stage->points[i].rawDb, -210.0f, 1.0e-3f);
            }

        if (analyser.points[i].binCount > 0)
        {
            EXPECT_NEAR (analyser.points[i].levelDb, -210.0 + referenceSlopeDb (referenceCentreHz (i)), 1.0e-3);
        }
    }
}

TEST (SpectrumAnalyzerLevels, UnpreparedAnalyserStaysAtMinus200)
{
    SpectrumAnalyzer analyser;
    feed (analyser, makeSine (44100.0, 1000.0, 1.0f, 4096), 512);
    settle (analyser, 20);

    EXPECT_EQ (analyser.firstUsedRecord.load(), 0);
    // Without a prepare, pushBlock must leave the ring alone, since decimation and filters are not
    // set up yet.
    EXPECT_EQ (analyser.highChannel.writeIndex.load(), 0);

    for (int i = 0; i < numPoints; ++i)
    {
        EXPECT_EQ (analyser.points[i].levelDb, -200.0f) << "point " << i;
        EXPECT_EQ (analyser.lowChannel.points[i].levelDb, -200.0f) << "point " << i;
    }
}

TEST (SpectrumAnalyzerLevels, HighStageGapsInTheCrossfadeAreInterpolatedAndOtherGapsStayAtTheFloor)
{
    SpectrumAnalyzer analyser;
    analyser.prepare (44100.0, 512);
    feed (analyser, makeNoise (44100, 7), 512);
    // A single update is enough, because the stage levels read below are not smoothed; smoothing
    // applies to the display points.
    analyser.updateDisplay();

    const auto& pts = analyser.highChannel.points;
    int interpolated = 0;

    for (int i = 0; i < numPoints; ++i)
    {
        SCOPED_TRACE (i);

        if (pts[i].binCount > 0)
            continue;

        // High stage bins at 44.1 kHz land in points 69, 73, 76, 78 and 81 of the region, which
        // leaves eight gaps, each with a used point on both sides.
        if (pts[i].crossfade != 0)
        {
            const int p = pts[i].prevUsed;
            const int q = pts[i].nextUsed;
            // Linear in dB over the index: point 71 lies between 69 and 73, so it takes (71 - 69)
            // / 4 = half of the difference.
            const double expected = pts[p].rawDb + (pts[q].rawDb - pts[p].rawDb) * (i - p) / (double) (q - p);
            EXPECT_NEAR (pts[i].rawDb, expected, 1.0e-3);
            // Rules out an interpolation between two floor values, which would satisfy the formula
            // without any signal.
            EXPECT_GT (pts[i].rawDb, -100.0f);
            ++interpolated;
        }
        else
        {
            // An empty point outside the region keeps -200, not the -210 of a measured silence, so
            // the two cases can be told apart.
            EXPECT_EQ (pts[i].rawDb, -200.0f);
            EXPECT_NEAR (pts[i].levelDb, -200.0 + referenceSlopeDb (referenceCentreHz (i)), 1.0e-3);
        }
    }

    // 43 Hz bins against 12..19 Hz wide points: most of the region needs filling.
    EXPECT_GE (interpolated, 6);
}

//==============================================================================
TEST (SpectrumAnalyzerSmoothing, FactorFollowsTheRefreshRateWithA60MillisecondTimeConstant)
{
    struct Case { int rate; float factor; };
    // A rate of zero or below gives a factor of 1, which takes the new level over at once and
    // avoids the division by zero.
    const Case cases[] = { { 15, 0.6708f }, { 45, 0.3095f }, { 60, 0.2425f }, { 0, 1.0f }, { -5, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        EXPECT_NEAR (SpectrumAnalyzer::smoothingFactor (c.rate), c.factor, 1.0e-4f);
    }
}

TEST (SpectrumAnalyzerSmoothing, SteadySpectrumIsApproachedByTheFactorEachUpdate)
{
    // From -200 dB towards the silent floor; after k updates at factor c the level has covered
    // 1 - (1 - c)^k of the distance.
    for (const int rate : { 15, 45, 60 })
    {
        SCOPED_TRACE (rate);
        SpectrumAnalyzer analyser;
        analyser.prepare (48000.0, 512);
        // Set after prepare and before the first update, so that all eight updates use the same
        // factor.
        analyser.refreshRateHz = rate;
        feed (analyser, std::vector<float> (96000, 0.0f), 512);

        const double c = referenceSmoothing (rate);

        for (int k = 1; k <= 8; ++k)
        {
            analyser.updateDisplay();
            // At 45 Hz two updates cover 1 - 0.6905 * 0.6905 = 0.523 of the distance.
            const double moved = 1.0 - std::pow (1.0 - c, k);

            for (int i = 0; i < numPoints; ++i)
            {
                // Unused points glide as well, towards their own floor of -200 dB plus the slope,
                // so their distance to travel is the slope alone.
                const double target = (analyser.points[i].binCount > 0 ? -210.0 : -200.0) + referenceSlopeDb (referenceCentreHz (i));
                EXPECT_NEAR (analyser.points[i].levelDb, -200.0 + (target + 200.0) * moved, 2.0e-3)
                    << "update " << k << ", point " << i;
            }
        }
    }

    // A rate change takes effect on the next update.
    SpectrumAnalyzer analyser;
    analyser.prepare (48000.0, 512);
    feed (analyser, std::vector<float> (96000, 0.0f), 512);
    // Three updates at the default refresh rate, which the expected value below takes to be 45 Hz.
    settle (analyser, 3);
    analyser.refreshRateHz = 60;
    settle (analyser, 3);

    // The remaining distances multiply, whatever the mix of rates: 0.329 after three updates at 45
    // Hz times 0.435 after three at 60 Hz leaves 0.143.
    const double left = std::pow (1.0 - referenceSmoothing (45), 3) * std::pow (1.0 - referenceSmoothing (60), 3);
    const double target = -210.0 + referenceSlopeDb (referenceCentreHz (120));
    EXPECT_NEAR (analyser.points[120].levelDb, target + (-200.0 - target) * left, 2.0e-3);
}

//==============================================================================
TEST (SpectrumAnalyzerFeeding, BlockLengthDoesNotChangeWhatReachesTheRings)
{
    // 96 kHz, so that both stages filter and decimate. Blocks longer than the prepared size and
    // blocks of one sample must give the same rings as blocks of the prepared size. Not bit for
    // bit: the filters flush states below 1e-8 at the end of each call, and the narrow low stage
    // amplifies that rounding; a lost or repeated sample would be off by orders more.
    const auto signal = makeNoise (30000, 3);
    SpectrumAnalyzer nominal, longBlocks, single;

    for (auto* a : { &nominal, &longBlocks, &single })
        a->prepare (96000.0, 64);

    feed (nominal, signal, 64);
    feed (longBlocks, signal, 1000);
    feed (single, signal, 1);

    for (const auto* other : { &longBlocks, &single })
    {
        // Member pointers let the same checks run on both stages of two different analysers.
        for (const auto stagePtr : { &SpectrumAnalyzer::lowChannel, &SpectrumAnalyzer::highChannel })
        {
            const auto& expected = nominal.*stagePtr;
            const auto& actual = other->*stagePtr;
            // Asserted before the slots are compared: with different write positions the rings
            // would be shifted and each slot would fail.
            ASSERT_EQ (actual.writeIndex.load(), expected.writeIndex.load());
            ASSERT_EQ (actual.decimationCounter, expected.decimationCounter);

            for (int j = 0; j < SpectrumChannel::ringSize; ++j)
                ASSERT_NEAR (actual.ring[j].load(), expected.ring[j].load(), 1.0e-4f) << "slot " << j;
        }
    }

    // Decimation by 2 keeps 15000 samples, which wrap the ring seven times and end at slot 664.
    EXPECT_EQ (nominal.highChannel.writeIndex.load(), (30000 / 2) % 2048);
    // Decimation by 44 keeps 681 samples, fewer than the ring holds, so no wrap is needed here.
    EXPECT_EQ (nominal.lowChannel.writeIndex.load(), 30000 / 44);
}

TEST (SpectrumAnalyzerFeeding, RingKeepsTheNewestSamplesWhenTheDisplayNeverReads)
{
    // Ten seconds with no display update: the rings wrap many times and keep the newest samples.
    constexpr double rate = 48000.0;
    // Nine seconds of 1 kHz followed by one second of 5 kHz: the last second alone is longer than
    // either ring, so no trace of the first tone may remain.
    auto signal = makeSine (rate, 1000.0, 0.5f, 9 * 48000);
    const auto tail = makeSine (rate, 5000.0, 0.5f, 48000);
    signal.insert (signal.end(), tail.begin(), tail.end());
    const int total = (int) signal.size();

    SpectrumAnalyzer analyser;
    analyser.prepare (rate, 480);
    feed (analyser, signal, 480);

    const auto& high = analyser.highChannel;
    // The write index names the next slot to fill, so the newest sample is one slot before it.
    const int w = high.writeIndex.load();
    ASSERT_EQ (w, total % 2048);
    EXPECT_EQ (analyser.lowChannel.writeIndex.load(), (total / 22) % 2048);
    // 480,000 input samples make 21,818 full groups of 22 with 4 left over, and the counter must
    // hold that remainder.
    EXPECT_EQ (analyser.lowChannel.decimationCounter, total % 22);

    // Adding 2048 before the modulo keeps the index from going negative when the age passes the
    // write position. Equality is exact because at 48 kHz the high stage keeps each sample as it
    // is.
    for (int k = 0; k < 2048; ++k)
        ASSERT_EQ (high.ring[(w - 1 - k + 2048) % 2048].load(), signal[(size_t) (total - 1 - k)]) << "age " << k;

    settle (analyser);
    const int loudest = loudestUsedPoint (analyser, 82, 179);
    EXPECT_LE (std::abs (loudest - pointContaining (5000.0)), 1);

    const int oldTone = pointContaining (1000.0);
    // Checks the neighbours too, since the old tone would spread over more than one point if any
    // of it were left.
    for (int i = oldTone - 1; i <= oldTone + 1; ++i)
        if (analyser.points[i].binCount > 0)
        {
            EXPECT_LT (analyser.points[i].levelDb, analyser.points[loudest].levelDb - 60.0f);
        }
}

TEST (SpectrumAnalyzerFeeding, BufferFlaggedAsSilentFeedsZeros)
{
    constexpr int n = 256;
    auto data = makeSine (48000.0, 1000.0, 1.0f, n);
    // The buffer refers to this array instead of owning its samples, which is what allows them to
    // change behind its back.
    float* channels[] = { data.data() };
    juce::AudioBuffer<float> flagged (channels, 1, n);
    flagged.clear();

    // The flag stays set while the samples underneath it are not silent.
    const auto sine = makeSine (48000.0, 1000.0, 1.0f, n);
    // Writes through the vector, not through the buffer's write access, which would reset the
    // flag.
    std::copy (sine.begin(), sine.end(), data.begin());
    ASSERT_TRUE (flagged.hasBeenCleared());

    SpectrumAnalyzer analyser;
    analyser.prepare (48000.0, n);
    // Noise goes in first so that the ring slots and the work buffer are not already zero;
    // otherwise a block that was skipped could pass.
    feed (analyser, makeNoise (n, 11), n);
    analyser.pushBlock (flagged, n);

    const auto& high = analyser.highChannel;
    const int w = high.writeIndex.load();

    for (int k = 0; k < n; ++k)
    {
        EXPECT_EQ (high.ring[(w - 1 - k + 2048) % 2048].load(), 0.0f) << "age " << k;
        EXPECT_EQ (analyser.workHigh.getSample (0, k), 0.0f);
    }

    // The same samples without the flag do reach the ring.
    flagged.setNotClear();
    analyser.pushBlock (flagged, n);
    // The last sample is 5.3125 cycles into the sine, about 0.92, so it cannot be mistaken for one
    // of the zeros written before.
    EXPECT_EQ (high.ring[(high.writeIndex.load() - 1 + 2048) % 2048].load(), sine[n - 1]);
}

TEST (SpectrumAnalyzerFeeding, BadCountsAndBuffersAreIgnored)
{
    SpectrumAnalyzer analyser;
    analyser.prepare (48000.0, 128);
    juce::AudioBuffer<float> block (1, 128);
    block.clear();

    analyser.pushBlock (block, 0);
    analyser.pushBlock (block, -17);
    EXPECT_EQ (analyser.highChannel.writeIndex.load(), 0);

    // A default buffer has no channels and no samples, so the requested 512 must not lead to a
    // read.
    juce::AudioBuffer<float> empty;
    analyser.pushBlock (empty, 512);
    EXPECT_EQ (analyser.highChannel.writeIndex.load(), 0);

    // A count beyond the buffer takes what the buffer holds.
    analyser.pushBlock (block, 1000);
    EXPECT_EQ (analyser.highChannel.writeIndex.load(), 128);
}

//==============================================================================
TEST (SpectrumAnalyzerPrepare, RepeatedPrepareKeepsRingsAndLevelsSoTheDisplayGlides)
{
    SpectrumAnalyzer analyser;
    analyser.prepare (48000.0, 512);
    feed (analyser, makeSine (48000.0, 2000.0, 1.0f, 72000), 512);
    settle (analyser);

    float levels[numPoints];
    for (int i = 0; i < numPoints; ++i)
        levels[i] = analyser.points[i].levelDb;

    const int lowWrite = analyser.lowChannel.writeIndex.load();
    const int highWrite = analyser.highChannel.writeIndex.load();
    // Adding 2047 is one step back modulo 2048, which also works when the write index is 0.
    const float newest = analyser.highChannel.ring[(highWrite + 2047) % 2048].load();

    analyser.prepare (96000.0, 256);

    EXPECT_EQ (analyser.lowChannel.writeIndex.load(), lowWrite);
    EXPECT_EQ (analyser.highChannel.writeIndex.load(), highWrite);
    EXPECT_EQ (analyser.highChannel.ring[(highWrite + 2047) % 2048].load(), newest);
    // Shows that the second prepare did take effect, so the unchanged rings and levels are not the
    // result of a call that was ignored.
    EXPECT_EQ (analyser.highChannel.decimation, 2);

    for (int i = 0; i < numPoints; ++i)
        EXPECT_EQ (analyser.points[i].levelDb, levels[i]) << "point " << i;
}

TEST (SpectrumAnalyzerPrepare, InvalidRateIsIgnoredAndZeroBlockSizeStillWorks)
{
    SpectrumAnalyzer analyser;
    analyser.prepare (48000.0, 512);

    // Zero, negative, not a number and infinity: each must leave the previous settings in force
    // instead of reaching the tables.
    for (const double bad : { 0.0, -44100.0, std::nan (""), HUGE_VAL })
    {
        analyser.prepare (bad, 512);
        EXPECT_EQ (analyser.sampleRate, 48000.0);
        EXPECT_EQ (analyser.lowChannel.decimation, 22);
    }

    analyser.prepare (44100.0, 0);
    // Blocks of 500 exceed the prepared size of zero, so pushBlock has to cope with any length on
    // its own; at this rate the high stage keeps all 2000 samples.
    feed (analyser, makeSine (44100.0, 1000.0, 1.0f, 2000), 500);
    EXPECT_EQ (analyser.highChannel.writeIndex.load(), 2000);
    settle (analyser, 5);

    for (const auto& p : analyser.points)
        EXPECT_TRUE (std::isfinite (p.levelDb));
}

//==============================================================================
TEST (SpectrumAnalyzerThreads, PrepareAlongsidePushAndDisplayNeverCorruptsOrBlocks)
{
    // Audio and display threads run until the host thread has re-prepared 30 times; after each
    // prepare the host lets some blocks and one display update through, so all three overlap.
    // Every loop is bounded.
    SpectrumAnalyzer analyser;
    analyser.prepare (48000.0, 512);

    std::atomic<bool> hostDone { false };
    std::atomic<bool> audioDone { false };
    std::atomic<bool> displayDone { false };
    std::atomic<int> updates { 0 };
    std::atomic<int> blocksThatWrote { 0 };

    std::thread audio ([&]
    {
        const auto noise = makeNoise (2000, 5);
        juce::AudioBuffer<float> block (1, 2000);
        block.copyFrom (0, 0, noise.data(), 2000);
        // Mixes single samples with blocks far longer than any size prepared by the host thread.
        const int lengths[] = { 1, 300, 2000, 64 };

        for (int i = 0; i < 200000 && ! hostDone.load(); ++i)
        {
            // A push may write nothing, during a prepare or when a short block does not complete a
            // decimation group, so progress is measured by the index and not by the calls.
            const int before = analyser.highChannel.writeIndex.load();
            analyser.pushBlock (block, lengths[i % 4]);
            if (analyser.highChannel.writeIndex.load() != before)
                blocksThatWrote.fetch_add (1);
        }

        // Tells the host to stop waiting if this loop reaches its limit first; without it the host
        // could wait for blocks that never come.
        audioDone = true;
    });

    std::thread display ([&]
    {
        for (int i = 0; i < 5000 && ! hostDone.load(); ++i)
        {
            // Changed by the same thread that runs updateDisplay, so this setting adds no sharing
            // between threads.
            analyser.refreshRateHz = (i % 2 == 0) ? 45 : 60;
            analyser.updateDisplay();
            updates.fetch_add (1);
        }

        displayDone = true;
    });

    std::thread host ([&]
    {
        const double rates[] = { 44100.0, 96000.0, 22050.0, 192000.0, 48000.0 };
        const int sizes[] = { 37, 1024, 64, 512, 256 };

        for (int i = 0; i < 30; ++i)
        {
            analyser.prepare (rates[i % 5], sizes[i % 5]);

            // Counted in blocks that reached the ring, so a loaded machine that lets the audio
            // thread run only while a prepare is under way cannot starve the check below.
            const int writeTarget = blocksThatWrote.load() + 5;
            const int updateTarget = updates.load() + 1;

            // Waits for both threads to make progress, but gives up on one that has finished.
            // Yielding lets them run on a machine with few cores.
            while ((blocksThatWrote.load() < writeTarget && ! audioDone.load()) || (updates.load() < updateTarget && ! displayDone.load()))
                std::this_thread::yield();
        }

        // Set last, because it ends the loops of the other two threads.
        hostDone = true;
    });

    audio.join();
    display.join();
    host.join();

    // Thirty rounds of at least five written blocks make 150 when the audio thread keeps running,
    // so 100 leaves some room.
    EXPECT_GT (blocksThatWrote.load(), 100);

    // One more block, so that counters carried over from a higher decimation have wrapped.
    juce::AudioBuffer<float> last (1, 64);
    last.clear();
    analyser.pushBlock (last, 64);

    // The last prepare was 48 kHz: its tables are intact, the rings are in range, levels finite.
    EXPECT_EQ (analyser.lowChannel.decimation, 22);
    // The same value as after a single prepare at 48 kHz, which shows that no table entry from
    // another rate is left in its place.
    EXPECT_EQ (analyser.firstUsedRecord.load(), 1);

    for (const auto* stage : { &analyser.lowChannel, &analyser.highChannel })
    {
        EXPECT_GE (stage->writeIndex.load(), 0);
        EXPECT_LT (stage->writeIndex.load(), SpectrumChannel::ringSize);
        // An undecimated stage leaves its counter alone.
        if (stage->decimation >= 2)
        {
            EXPECT_GE (stage->decimationCounter, 0);
            EXPECT_LT (stage->decimationCounter, stage->decimation);
        }
    }

    settle (analyser, 3);

    for (const auto& p : analyser.points)
    {
        EXPECT_TRUE (std::isfinite (p.levelDb));
        // The links serve as array indices, so a value outside 0 to 179 would mean an access
        // beyond the points.
        EXPECT_GE (p.prevUsed, 0);
        EXPECT_LE (p.nextUsed, 179);
    }
}
