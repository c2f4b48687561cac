/*
 * Plays sines through a complete processor, then looks at the display points of its two spectrum
 * analysers to see which signal reached which one. Each test sets layout and parameters before
 * preparing, and calls updateDisplay only after the whole signal is processed. One test runs with
 * the side-chain active, the other with it switched off by a parameter.
 */
#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"

using namespace harness;

namespace
{
/** The display point with the highest level. */
int loudestPoint (const SpectrumAnalyzer& analyser)
{
    // Point 0 stays the answer if no later point that has bins is louder; equal levels keep the
    // lower index.
    int best = 0;
    for (int i = 1; i < numSpectrumPoints; ++i)
        if (analyser.points[i].binCount > 0 && analyser.points[i].levelDb > analyser.points[best].levelDb)
            best = i;
    return best;
}

bool contains (const SpectrumPoint& p, float hz) { return hz > p.lowHz && hz <= p.highHz; }
} // namespace

TEST (AnalyserFeed, MainAnalyserSeesTheProcessedMidAndTheSidechainAnalyserTheKey)
{
    const double rate = 48000.0;
    auto p = makeProcessor();
    ASSERT_TRUE (setLayout (*p, 2, 1));
    setParameter (*p, "bell1on", 0.0f);
    p->prepareToPlay (rate, 512);
    ASSERT_EQ (p->sidechainActive.load(), 1);

    // Mid carries 3 kHz; side carries 700 Hz and must not show; the key carries 250 Hz.
    const auto mid = sine ((int) rate, 3000.0, rate, 0.3f);
    const auto side = sine ((int) rate, 700.0, rate, 0.3f);
    std::vector<float> left (mid.size()), right (mid.size());
    for (size_t i = 0; i < mid.size(); ++i)
    {
        // Half the sum of the channels gives back the 3 kHz sine, half their difference the 700 Hz
        // one.
        left[i] = mid[i] + side[i];
        right[i] = mid[i] - side[i];
    }
    process (*p, { { left, right }, { sine ((int) rate, 250.0, rate, 0.5f) } }, fixedBlocks (512));

    for (int i = 0; i < 30; ++i)
    {
        p->mainAnalyzer.updateDisplay();
        p->sidechainAnalyzer.updateDisplay();
    }
    EXPECT_LT (std::abs (p->mainAnalyzer.points[loudestPoint (p->mainAnalyzer)].centreHz - 3000.0f), 150.0f);
    const int key = loudestPoint (p->sidechainAnalyzer);
    EXPECT_LT (std::abs (p->sidechainAnalyzer.points[key].centreHz - 250.0f), 15.0f);

    // The side signal's 700 Hz stays out of the main analyser.
    for (int i = 0; i < numSpectrumPoints; ++i)
    {
        if (contains (p->mainAnalyzer.points[i], 700.0f))
        {
            // 40 dB is a factor of 100 in amplitude, and both sines enter at 0.3, so a leak at
            // equal level would fail clearly.
            EXPECT_LT (p->mainAnalyzer.points[i].levelDb, p->mainAnalyzer.points[loudestPoint (p->mainAnalyzer)].levelDb - 40.0f);
        }
    }
}

TEST (AnalyserFeed, SidechainAnalyserGetsNothingWhileTheSidechainIsInactive)
{
    const double rate = 48000.0;
    auto p = makeProcessor();
    ASSERT_TRUE (setLayout (*p, 2, 2));
    // The side-chain bus is enabled and is fed the tone too, so the silence expected below comes
    // from this parameter, not from a missing input.
    setParameter (*p, "SCdisableVST", 1.0f);
    p->prepareToPlay (rate, 512);
    ASSERT_EQ (p->sidechainActive.load(), 0);

    const auto tone = sine ((int) rate, 1000.0, rate, 0.5f);
    process (*p, { { tone, tone }, { tone, tone } }, fixedBlocks (512));
    for (int i = 0; i < 10; ++i)
        p->sidechainAnalyzer.updateDisplay();
    for (const auto& point : p->sidechainAnalyzer.points)
        EXPECT_LT (point.levelDb, -150.0f);
}
