#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/ListeningMeasures.h"
#include "support/PartitionCheck.h"
#include "support/ProcessorHarness.h"

using namespace harness;

namespace
{
struct BandSetting
{
    float freq, gainDb, q;
};

struct Jump
{
    const char* what;
    BandSetting from[4], to[4]; // a frequency of 0 leaves the band off
};

std::unique_ptr<KavellaEQAudioProcessor> processorWith (const BandSetting (&bands)[4], double rate, int blockSize)
{
    auto p = makeProcessor();
    EXPECT_TRUE (setLayout (*p, 2, 0));
    setParameter (*p, "lookahead", 0.0f);
    setParameter (*p, "makeup", 0.0f);
    setAllBandsStatic (*p);
    for (int b = 0; b < 4; ++b)
    {
        const auto n = juce::String (b + 1);
        setParameter (*p, "bell" + n + "on", bands[b].freq > 0.0f ? 1.0f : 0.0f);
        if (bands[b].freq > 0.0f)
        {
            setParameter (*p, "freq" + n, bands[b].freq);
            setParameter (*p, "gain" + n, bands[b].gainDb);
            setParameter (*p, "q" + n, bands[b].q);
        }
    }
    p->prepareToPlay (rate, blockSize);
    return p;
}

void applyBands (KavellaEQAudioProcessor& p, const BandSetting (&bands)[4])
{
    for (int b = 0; b < 4; ++b)
    {
        if (bands[b].freq <= 0.0f)
            continue;
        const auto n = juce::String (b + 1);
        setParameter (p, "freq" + n, bands[b].freq);
        setParameter (p, "gain" + n, bands[b].gainDb);
        setParameter (p, "q" + n, bands[b].q);
    }
}

const Jump jumps[] = {
    { "band 1: 20 kHz to 20 Hz at Q 10, -6 dB", { { 20000, -6, 10 }, {}, {}, {} }, { { 20, -6, 10 }, {}, {}, {} } },
    { "band 1: 12 kHz to 40 Hz at Q 6, +3 dB", { { 12000, 3, 6 }, {}, {}, {} }, { { 40, 3, 6 }, {}, {}, {} } },
    { "all four: 20 kHz to 20 - 320 Hz at Q 10",
      { { 20000, -6, 10 }, { 20000, 3, 10 }, { 20000, -6, 10 }, { 20000, 3, 10 } },
      { { 20, -6, 10 }, { 40, 3, 10 }, { 80, -6, 10 }, { 320, 3, 10 } } },
    { "all four: 20 - 320 Hz up to 8 - 20 kHz",
      { { 20, 3, 10 }, { 40, -6, 10 }, { 80, 3, 10 }, { 320, -6, 10 } },
      { { 8000, 3, 10 }, { 12000, -6, 10 }, { 16000, 3, 10 }, { 20000, -6, 10 } } },
    { "gain -6 to +3 dB, Q 0.1 to 10, at 30 Hz",
      { { 30, -6, 0.1f }, { 60, -6, 0.1f }, {}, {} }, { { 30, 3, 10 }, { 60, 3, 10 }, {}, {} } },
    { "gain +3 to -6 dB, Q 10 to 0.1, from 22 kHz to 25 Hz",
      { { 22000, 3, 10 }, {}, {}, {} }, { { 25, -6, 0.1f }, {}, {}, {} } },
};
} // namespace

// A preset load during playback jumped a band far in one block, and the old filter state rang
// through the new coefficients: 11.6x the input's peak for band 1 from 20 kHz to 20 Hz, 12.8x for
// all four bands. With steady bands of at most +3 dB the peak around the jump stays within 2x.
TEST (BandJump, JumpsStayWithinTwiceTheInputPeak)
{
    for (double rate : { 48000.0, 96000.0 })
        for (const auto& j : jumps)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << j.what);
            auto p = processorWith (j.from, rate, 256);
            const int jumpAt = 256 * (int) (rate / 256.0);
            const Signals in { { noise (jumpAt + (int) (0.3 * rate), 1, 0.1f), noise (jumpAt + (int) (0.3 * rate), 2, 0.1f) }, {} };

            const auto out = process (*p, in, fixedBlocks (256), [&] (int pos)
            {
                if (pos == jumpAt)
                    applyBands (*p, j.to);
            });

            const auto from = (size_t) (jumpAt - (int) (0.01 * rate));
            for (size_t ch = 0; ch < 2; ++ch)
            {
                float inPeak = 0.0f, outPeak = 0.0f;
                for (size_t i = from; i < out[ch].size(); ++i)
                {
                    inPeak = juce::jmax (inPeak, std::abs (in.main[ch][i]));
                    outPeak = juce::jmax (outPeak, std::abs (out[ch][i]));
                }
                EXPECT_LE (outPeak, 2.0f * inPeak) << "channel " << ch;
            }
        }
}

TEST (BandJump, JumpingBandsNeverAllocate)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "the allocator is the sanitizer's in this build";

    const auto& j = jumps[2];
    auto p = processorWith (j.from, 48000.0, 256);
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
    juce::StringArray ids;
    for (int b = 1; b <= 4; ++b)
        for (auto* prefix : { "freq", "gain", "q" })
            ids.add (prefix + juce::String (b));

    AllocationCounter counter;
    for (int block = 0; block < 200; ++block)
    {
        // A jump every 8 blocks, back and forth, so fades start, overlap and end.
        if (block % 8 == 0)
        {
            const auto& bands = (block / 8) % 2 == 0 ? j.to : j.from;
            for (int b = 0; b < 4; ++b)
            {
                p->parameterChanged (ids[3 * b], bands[b].freq);
                p->parameterChanged (ids[3 * b + 1], bands[b].gainDb);
                p->parameterChanged (ids[3 * b + 2], bands[b].q);
            }
        }
        fill();
        p->processBlock (buffer, midi);
    }
    EXPECT_EQ (counter.count(), 0u);
}

// The fade runs sample by sample from the block where the jump lands, so a jump at the same sample
// gives the same output whatever the block sizes around it.
TEST (BandJump, ABlockAlignedJumpGivesTheSameOutputForAnyPartition)
{
    const double rate = 48000.0;
    const auto& j = jumps[2];
    const int length = (int) rate * 2;
    const int jumpAt = 7 * 512 * 10; // a block boundary of every partition below
    const Signals in { { noise (length, 11, 0.2f), noise (length, 12, 0.2f) }, {} };

    expectChangeGivesTheSameOutputForAnyPartition ([&] { return processorWith (j.from, rate, 4096); }, in, jumpAt,
                                                   [&] (KavellaEQAudioProcessor& p) { applyBands (p, j.to); });
}

using listening::clickContent;
using listening::worstSecondDifference;

// A second jump while the first one's fade ran replaced the new filter by one from silence and
// restarted the fade: the output snapped back to the old filter, a click up to -23 dB under the
// tone. A 0.5 sine at 100 Hz through band 1, which jumps from 5 kHz to 100 Hz at +3 dB and then to
// -6 dB some milliseconds later: around the jumps the output clicks no more than one jump alone.
TEST (BandJump, ASecondJumpDuringAFadeClicksNoMoreThanOneJumpAlone)
{
    for (double rate : { 48000.0, 96000.0 })
    {
        const int block = 48;
        const int jumpAt = block * (int) (0.5 * rate / block);
        const int length = jumpAt + (int) (0.1 * rate);
        const auto tone = sine (length, 100.0, rate, 0.5f);
        const Signals in { { tone, tone }, {} };
        const BandSetting start[4] = { { 5000, 3, 1 }, {}, {}, {} };
        const BandSetting moved[4] = { { 100, 3, 1 }, {}, {}, {} };
        const BandSetting cut[4] = { { 100, -6, 1 }, {}, {}, {} };

        // A jump to first at jumpAt (none if first is null), and one to cut at secondAt (none if negative).
        const auto run = [&] (const BandSetting (&from)[4], const BandSetting (*first)[4], int secondAt)
        {
            auto p = processorWith (from, rate, block);
            return process (*p, in, fixedBlocks (block), [&] (int pos)
            {
                if (first != nullptr && pos == jumpAt)
                    applyBands (*p, *first);
                if (pos == secondAt)
                    applyBands (*p, cut);
            })[0];
        };

        const auto from = (size_t) (jumpAt - (int) (0.005 * rate)), to = (size_t) (jumpAt + (int) (0.05 * rate));
        const auto firstAlone = run (start, &moved, -1);

        for (double ms : { 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0, 12.0 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, second jump after " << ms << " ms");
            const int secondAt = jumpAt + block * juce::roundToInt (ms * 0.001 * rate / block);
            // What one jump alone gives at each of the two moments: how loud a jump's own fade is
            // depends on where in the tone's cycle it starts.
            const auto secondAlone = run (moved, nullptr, secondAt);
            const double oneJumpClick = juce::jmax (clickContent (firstAlone, from, to, rate), clickContent (secondAlone, from, to, rate));
            const double oneJumpBend = juce::jmax (worstSecondDifference (firstAlone, from, to), worstSecondDifference (secondAlone, from, to));

            const auto out = run (start, &moved, secondAt);
            EXPECT_LE (clickContent (out, from, to, rate), 2.0 * oneJumpClick);
            EXPECT_LE (worstSecondDifference (out, from, to), 2.0 * oneJumpBend);
        }
    }
}
