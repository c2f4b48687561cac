#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"

using namespace harness;

namespace
{
/** Impulses of different heights and signs through the first 100 ms, at 0, 2, 10, 50 and 99 ms and
    on the last sample, on the left channel only at 10 ms so that the mid/side path is exercised. */
Signals impulsesInFirst100ms (double rate, int numChannels)
{
    const int length = (int) (rate * 0.1);
    Signals in;
    in.main.assign ((size_t) numChannels, std::vector<float> ((size_t) length, 0.0f));
    const struct
    {
        double seconds;
        float height;
        bool leftOnly;
    } impulses[] = { { 0.0, 0.8f, false }, { 0.002, -0.5f, false }, { 0.01, 0.75f, true }, { 0.05, 1.0f, false }, { 0.099, -0.25f, false } };

    for (const auto& impulse : impulses)
        for (int ch = 0; ch < (impulse.leftOnly ? 1 : numChannels); ++ch)
            in.main[(size_t) ch][(size_t) (impulse.seconds * rate)] = impulse.height;
    for (auto& channel : in.main)
        channel.back() = 0.5f;
    return in;
}

/** Every output sample equals the input delayed by exactly the latency. */
void expectDelayedExactly (const std::vector<std::vector<float>>& out, const Signals& in, int latency)
{
    for (size_t ch = 0; ch < in.main.size(); ++ch)
        EXPECT_EQ (maxDifference (out[ch], delayed (in.main[ch], latency)), 0.0f) << "channel " << ch << ", latency " << latency;
}

std::unique_ptr<KavellaEQAudioProcessor> processorWith (int mainChannels, float lookaheadMs)
{
    auto p = makeProcessor();
    EXPECT_TRUE (setLayout (*p, mainChannels, 0));
    setParameter (*p, "lookahead", lookaheadMs);
    setParameter (*p, "makeup", 0.0f);
    return p;
}
} // namespace

TEST (Latency, ImpulsesInTheFirst100msAfterPreparationComeOutExactlyAtTheLatency)
{
    struct Case
    {
        double rate;
        int mainChannels;
        int blockSize;
        float lookaheadMs;
        int latency;
    };
    const Case cases[] = {
        { 44100.0, 2, 512, 8.0f, 353 },
        { 48000.0, 2, 64, 8.0f, 384 },
        { 48000.0, 1, 480, 2.5f, 120 },
        { 96000.0, 2, 1024, 8.0f, 768 },
        { 96000.0, 2, 17, 10.0f, 960 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.mainChannels << " ch, block " << c.blockSize << ", " << c.lookaheadMs << " ms");
        auto p = processorWith (c.mainChannels, c.lookaheadMs);
        p->prepareToPlay (c.rate, c.blockSize);
        ASSERT_EQ (p->getLatencySamples(), c.latency);
        EXPECT_EQ (p->currentDelay, (double) c.latency);

        const auto in = impulsesInFirst100ms (c.rate, c.mainChannels);
        expectDelayedExactly (process (*p, in, fixedBlocks (c.blockSize)), in, c.latency);
    }
}

TEST (Latency, ARepreparationStartsAtTheNewLatencyWhateverTheGlideWasDoing)
{
    // Each run plays a second at 48 kHz, changes the look-ahead so that the glide is under way,
    // and is then prepared again: at a new rate, at the same rate, or with a new block size.
    struct Case
    {
        double newRate;
        int newBlockSize;
        int latency;
    };
    const Case cases[] = { { 96000.0, 512, 768 }, { 44100.0, 256, 353 }, { 48000.0, 512, 384 }, { 48000.0, 33, 384 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "to " << c.newRate << " Hz, block " << c.newBlockSize);
        auto p = processorWith (2, 8.0f);
        p->prepareToPlay (48000.0, 512);
        process (*p, { { noise (48000, 1), noise (48000, 2) }, {} }, fixedBlocks (512));
        setParameter (*p, "lookahead", 1.0f);
        process (*p, { { noise (4800, 3), noise (4800, 4) }, {} }, fixedBlocks (512));
        setParameter (*p, "lookahead", 8.0f);
        process (*p, { { noise (512, 5), noise (512, 6) }, {} }, fixedBlocks (512));
        ASSERT_NE (p->currentDelay, p->targetDelay) << "the glide should still be under way";

        p->releaseResources();
        p->prepareToPlay (c.newRate, c.newBlockSize);
        ASSERT_EQ (p->getLatencySamples(), c.latency);

        const auto in = impulsesInFirst100ms (c.newRate, 2);
        expectDelayedExactly (process (*p, in, fixedBlocks (c.newBlockSize)), in, c.latency);
    }
}

TEST (Latency, ALookaheadSetBeforeTheFirstBlockIsInPlaceFromItsFirstSample)
{
    // A host restoring a project sets the parameters after preparing and before playing.
    auto p = processorWith (2, 8.0f);
    p->prepareToPlay (48000.0, 512);
    setParameter (*p, "lookahead", 3.0f);

    const auto in = impulsesInFirst100ms (48000.0, 2);
    expectDelayedExactly (process (*p, in, fixedBlocks (512)), in, 144);
    EXPECT_EQ (p->latencySamples.load(), 144);
}

TEST (Latency, ALookaheadChangeWhilePlayingStillGlides)
{
    auto p = processorWith (1, 8.0f);
    p->prepareToPlay (48000.0, 256);
    process (*p, { { noise (4800, 1) }, {} }, fixedBlocks (256));
    setParameter (*p, "lookahead", 2.0f);
    process (*p, { { noise (4800, 2) }, {} }, fixedBlocks (256));

    // 0.1 s into a glide with a 0.1 s time constant: about 1 / e of the way back from 96 to 384.
    EXPECT_EQ (p->targetDelay, 96.0);
    EXPECT_NEAR (p->currentDelay, 96.0 + 288.0 * std::exp (-1.0), 1.0);
}

TEST (Latency, AtRatesBeyond409kHzTheRealDelayStillEqualsTheReportedLatency)
{
    // 10 ms at these rates needs more than the 4096 samples a fixed-size delay line would hold.
    struct Case
    {
        double rate;
        float lookaheadMs;
        bool bypassed;
        int latency;
    };
    const Case cases[] = {
        { 384000.0, 10.0f, false, 3840 },
        { 384000.0, 10.0f, true, 3840 },
        { 705600.0, 10.0f, false, 7056 },
        { 768000.0, 10.0f, false, 7680 },
        { 768000.0, 10.0f, true, 7680 },
        { 768000.0, 6.0f, false, 4608 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.lookaheadMs << " ms" << (c.bypassed ? ", bypassed" : ""));
        auto p = processorWith (2, c.lookaheadMs);
        setParameter (*p, "bypass", c.bypassed ? 1.0f : 0.0f);
        p->prepareToPlay (c.rate, 512);
        ASSERT_EQ (p->getLatencySamples(), c.latency);

        auto in = impulsesInFirst100ms (c.rate, 2);
        in.main[1] = noise ((int) in.main[1].size(), 8);
        const auto out = process (*p, in, fixedBlocks (512));
        for (size_t ch = 0; ch < 2; ++ch)
            EXPECT_LT (maxDifference (out[ch], delayed (in.main[ch], c.latency)), 1e-6f) << "channel " << ch;
        // The impulse at 50 ms comes out at its latency, not before.
        const auto at50ms = (size_t) (0.05 * c.rate);
        EXPECT_NEAR (out[0][at50ms + (size_t) c.latency], 1.0f, 1e-6f);
    }
}
