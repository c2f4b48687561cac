#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/ListeningMeasures.h"
#include "support/PartitionCheck.h"
#include "support/ProcessorHarness.h"

using namespace harness;

namespace
{
/** A setting of the detector path before and after a jump: each entry is a parameter and its
    value. Listening to band 1's band-pass unless the shared range is on. */
struct DetectorJump
{
    const char* what;
    bool sharedRange;
    std::vector<std::pair<const char*, float>> from, to;
};

const DetectorJump detectorJumps[] = {
    { "band 1: 20 kHz to 20 Hz at Q 10", false, { { "freq1", 20000 }, { "q1", 10 } }, { { "freq1", 20 } } },
    { "band 1: 12 kHz to 40 Hz at Q 6", false, { { "freq1", 12000 }, { "q1", 6 } }, { { "freq1", 40 } } },
    { "band 1: 20 kHz to 100 Hz at Q 10", false, { { "freq1", 20000 }, { "q1", 10 } }, { { "freq1", 100 } } },
    { "band 1: 20 Hz to 20 kHz at Q 10", false, { { "freq1", 20 }, { "q1", 10 } }, { { "freq1", 20000 } } },
    { "band 1: Q 0.1 to 10 at 60 Hz", false, { { "freq1", 60 }, { "q1", 0.1f } }, { { "q1", 10 } } },
    { "band 1: Q 10 to 0.1 at 60 Hz", false, { { "freq1", 60 }, { "q1", 10 } }, { { "q1", 0.1f } } },
    { "range: low edge 10.6 kHz to 21 Hz", true, { { "lowfreq", 10600 }, { "highfreq", 21200 } }, { { "lowfreq", 21 } } },
    { "range: low edge 21 Hz to 10.6 kHz", true, { { "lowfreq", 21 }, { "highfreq", 21200 } }, { { "lowfreq", 10600 } } },
    { "range: high edge 21.2 kHz to 42 Hz", true, { { "lowfreq", 21 }, { "highfreq", 21200 } }, { { "highfreq", 42 } } },
    { "range: high edge 42 Hz to 21.2 kHz", true, { { "lowfreq", 21 }, { "highfreq", 42 } }, { { "highfreq", 21200 } } },
};

void apply (KavellaEQAudioProcessor& p, const std::vector<std::pair<const char*, float>>& settings)
{
    for (const auto& [id, value] : settings)
        setParameter (p, id, value);
}

/** Stereo, no look-ahead or make-up, band 1 on at -6 dB and the others off, listening to band 1's
    detector (or the shared range) when listen is set. */
std::unique_ptr<KavellaEQAudioProcessor> detectorProcessor (const DetectorJump& j, bool listen, bool dynamic, double rate, int blockSize)
{
    auto p = makeProcessor();
    EXPECT_TRUE (setLayout (*p, 2, 0));
    setParameter (*p, "lookahead", 0.0f);
    setParameter (*p, "makeup", 0.0f);
    setParameter (*p, "gain1", -6.0f);
    setParameter (*p, "bell1dyn", dynamic ? 1.0f : 0.0f);
    setParameter (*p, "customfreqs", j.sharedRange ? 1.0f : 0.0f);
    setParameter (*p, "listen", listen ? 1.0f : 0.0f);
    apply (*p, j.from);
    p->selectedBell = 0;
    p->prepareToPlay (rate, blockSize);
    return p;
}

using listening::peakOf;
} // namespace

// With listen on, the output is the detector signal itself, so a far jump of a detector filter
// that carried its state over rang straight to the speakers: up to 34 (+30 dBFS) on noise of 0.1
// RMS. Around every jump the listened output now stays within twice the larger of its steady
// levels before and after.
TEST (DetectorJump, ListenedJumpsStayWithinTwiceTheSteadyLevels)
{
    for (double rate : { 48000.0, 96000.0 })
        for (const auto& j : detectorJumps)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << j.what);
            const int block = 256;
            auto p = detectorProcessor (j, true, false, rate, block);
            const int jumpAt = block * (int) (rate / block);
            const auto second = (size_t) rate;
            const int length = jumpAt + (int) (2 * second);
            // Uniform noise of 0.1 RMS.
            const Signals in { { noise (length, 1, 0.173f), noise (length, 2, 0.173f) }, {} };

            const auto out = process (*p, in, fixedBlocks (block), [&] (int pos)
            {
                if (pos == jumpAt)
                    apply (*p, j.to);
            });

            const auto at = (size_t) jumpAt;
            for (size_t ch = 0; ch < 2; ++ch)
            {
                const float before = peakOf (out[ch], at - second / 2, at);
                const float after = peakOf (out[ch], at + second, at + 2 * second);
                const float around = peakOf (out[ch], at, at + second);
                EXPECT_LE (around, 2.0f * juce::jmax (before, after)) << "channel " << ch << ": steady " << before << " / " << after;
            }
        }
}

// The same ring reached the detectors: a dynamic band blended in for a few hundred milliseconds
// on a ring that was not in the audio. Here the input has fallen 40 dB, so the band has let go,
// and each jump narrows the detector's band, so it gives the band no reason to come back.
TEST (DetectorJump, ADynamicBandDoesNotEngageOnAJumpOfItsDetector)
{
    for (double rate : { 48000.0, 96000.0 })
        for (int index : { 0, 1, 2, 4, 7, 8 })
        {
            const auto& j = detectorJumps[index];
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << j.what);
            const int block = 256;
            auto p = detectorProcessor (j, false, true, rate, block);
            const int jumpAt = block * (int) (rate / block);
            const int length = jumpAt + (int) (0.5 * rate);
            Signals in { { noise (length, 3, 0.173f), noise (length, 4, 0.173f) }, {} };
            for (auto& channel : in.main)
                for (size_t i = (size_t) (0.5 * rate); i < channel.size(); ++i)
                    channel[i] *= 0.01f;

            float blendAtJump = -1.0f, highestAfter = 0.0f;
            process (*p, in, fixedBlocks (block), [&] (int pos)
            {
                if (pos == jumpAt)
                {
                    blendAtJump = juce::jmax (p->midBlend[0].load(), p->sideBlend[0].load());
                    apply (*p, j.to);
                }
                if (pos > jumpAt)
                    highestAfter = juce::jmax (highestAfter, p->midBlend[0].load(), p->sideBlend[0].load());
            });

            ASSERT_GE (blendAtJump, 0.0f);
            EXPECT_LT (blendAtJump, 0.05f) << "the band should have let go before the jump";
            EXPECT_LE (highestAfter, blendAtJump + 0.05f);
        }
}

// A quick drag, one octave every 10 ms from 20 kHz down to 20 Hz at Q 10, moves the band-pass in
// small steps: they carry the running state over, as before, and never start a fade.
TEST (DetectorJump, AQuickDragOfTheListenedBandNeverFades)
{
    for (double rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const int block = (int) (rate / 1000.0); // 1 ms: a tenth of an octave per block
        const DetectorJump drag { "drag", false, { { "freq1", 20000 }, { "q1", 10 } }, {} };
        auto p = detectorProcessor (drag, true, false, rate, block);
        const int dragFrom = (int) rate / 2;
        const int length = dragFrom + (int) (0.2 * rate);
        const Signals in { { noise (length, 5, 0.173f), noise (length, 6, 0.173f) }, {} };

        bool faded = false;
        const auto out = process (*p, in, fixedBlocks (block), [&] (int pos)
        {
            if (pos >= dragFrom)
            {
                const float octaves = (float) (pos - dragFrom) / (float) (0.01 * rate);
                setParameter (*p, "freq1", juce::jmax (20.0f, 20000.0f * std::pow (0.5f, octaves)));
                faded = faded || p->detectorBandPass[0].isCrossfading();
            }
        });

        EXPECT_FALSE (faded);
        for (const auto& channel : out)
            for (float x : channel)
                ASSERT_TRUE (std::isfinite (x));
    }
}

// Detector jumps in a storm of parameter changes: the band-passes and both range edges fade
// without allocating on the audio thread.
TEST (DetectorJump, DetectorJumpsNeverAllocate)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "the allocator is the sanitizer's in this build";

    for (bool sharedRange : { false, true })
    {
        SCOPED_TRACE (sharedRange ? "shared range" : "per band");
        auto p = detectorProcessor (detectorJumps[sharedRange ? 6 : 0], true, true, 48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);
        const auto fill = [&]
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 0.2f * (random.nextFloat() - 0.5f));
        };
        for (int i = 0; i < 8; ++i)
        {
            fill();
            p->processBlock (buffer, midi);
        }

        // The IDs are made first; the hand-off itself takes them as the parameter tree would.
        const juce::String freq ("freq1"), q ("q1"), low ("lowfreq"), high ("highfreq");
        AllocationCounter counter;
        for (int block = 0; block < 200; ++block)
        {
            // A jump every 3 blocks, so fades start, overlap and wait for each other.
            if (block % 3 == 0)
            {
                const bool up = (block / 3) % 2 == 0;
                p->parameterChanged (freq, up ? 20000.0f : 20.0f);
                p->parameterChanged (q, up ? 10.0f : 0.1f);
                p->parameterChanged (low, up ? 10600.0f : 21.0f);
                p->parameterChanged (high, up ? 42.0f : 21200.0f);
            }
            fill();
            p->processBlock (buffer, midi);
        }
        EXPECT_EQ (counter.count(), 0u);
    }
}

// The fades run sample by sample from the block where the jump lands, so a listened jump at the
// same sample gives the same output whatever the block sizes around it.
TEST (DetectorJump, ABlockAlignedListenedJumpGivesTheSameOutputForAnyPartition)
{
    const double rate = 48000.0;
    const int length = (int) rate;
    const int jumpAt = 7 * 512 * 5; // a block boundary of every partition below
    const Signals in { { noise (length, 11, 0.2f), noise (length, 12, 0.2f) }, {} };

    for (int index : { 0, 4, 6, 8 })
    {
        const auto& j = detectorJumps[index];
        SCOPED_TRACE (j.what);
        expectChangeGivesTheSameOutputForAnyPartition ([&] { return detectorProcessor (j, true, true, rate, 4096); }, in, jumpAt,
                                                       [&] (KavellaEQAudioProcessor& p) { apply (p, j.to); });
    }
}
