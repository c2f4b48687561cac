/*
 * Exercises the decimating low-pass stage by pushing mono blocks and reading its public atomics
 * directly: the write index, the ring and the decimation counter. Filter and counter state live in
 * the stage across pushes, so the tests vary the block lengths to show that block boundaries leave
 * no trace. Expected values come from plain sample counting, from an attenuation limit, or from
 * the framework's own filters run over the same input.
 */
#include <gtest/gtest.h>

#include "engine/SpectrumChannel.h"

#include <vector>

namespace
{
void pushConstant (SpectrumChannel& stage, float value, int numSamples)
{
    juce::AudioBuffer<float> work (1, numSamples);

    for (int i = 0; i < numSamples; ++i)
        work.setSample (0, i, value);

    stage.push (work, numSamples);
}
} // namespace

TEST (SpectrumChannel, DecimationKeepsEveryNthSampleCountedAcrossUnevenBlocks)
{
    SpectrumChannel stage;
    stage.prepare (48000.0, 64, 796.0f, 22);

    // The lengths 21, 22 and 23 straddle the factor of 22, and 64 is the prepared maximum. One
    // round adds 139 samples: 6 kept, counter left at 7.
    const int lengths[] = { 1, 5, 21, 22, 23, 64, 3 };
    int total = 0;

    for (int round = 0; round < 40; ++round)
    {
        for (const int n : lengths)
        {
            pushConstant (stage, 1.0f, n);
            total += n;

            SCOPED_TRACE (total);
            ASSERT_EQ (stage.writeIndex.load(), (total / 22) % SpectrumChannel::ringSize);
            ASSERT_EQ (stage.decimationCounter, total % 22);
        }
    }

    // The cascade passes DC at unity gain: once settled, every kept sample of a constant is that constant.
    const int w = stage.writeIndex.load();
    // The write index is the next slot to fill, so the newest sample is one behind it; adding
    // ringSize first keeps the index from going negative when w is 0.
    EXPECT_NEAR (stage.ring[(w + SpectrumChannel::ringSize - 1) % SpectrumChannel::ringSize].load(), 1.0f, 1.0e-4f);
}

TEST (SpectrumChannel, LowPassCascadeRemovesWhatWouldAliasIntoTheDecimatedBand)
{
    // At 44.1 kHz with decimation 20 the kept rate is 2205 Hz; a 5 kHz tone would alias to 1220 Hz.
    // Eight poles at 805 Hz leave it at least 60 dB down.
    SpectrumChannel stage;
    stage.prepare (44100.0, 512, 805.0f, 20);

    juce::AudioBuffer<float> work (1, 512);
    float peak = 0.0f;

    for (int block = 0; block < 200; ++block)
    {
        for (int i = 0; i < 512; ++i)
            work.setSample (0, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * 5000.0 * (block * 512 + i) / 44100.0));

        stage.push (work, 512);

        // The first 100 blocks yield 51200 / 20 = 2560 kept samples. The whole ring is scanned, so
        // the start-up transient must have been overwritten by then.
        if (block >= 100)
            for (int j = 0; j < SpectrumChannel::ringSize; ++j)
                peak = std::max (peak, std::abs (stage.ring[j].load()));
    }

    EXPECT_LT (peak, 1.0e-3f);
}

TEST (SpectrumChannel, TransformBeforePrepareLeavesTheLevelsAlone)
{
    SpectrumChannel stage;
    pushConstant (stage, 0.5f, 256);
    stage.computeSpectrum();

    // An unprepared stage keeps each sample, and 256 rather than 0 shows the ring is longer than
    // that.
    EXPECT_EQ (stage.writeIndex.load(), 256);

    for (const auto& p : stage.points)
    {
        EXPECT_EQ (p.rawDb, -200.0f);
        EXPECT_EQ (p.levelDb, -200.0f);
    }
}

// The four stages run sample by sample together; the samples they keep must be exactly those of
// the framework's filters run stage after stage over each block, in any block sizes.
TEST (SpectrumChannel, LowPassCascadeGivesExactlyTheFrameworkFiltersSamples)
{
    for (const double rate : { 44100.0, 96000.0, 384000.0 })
    {
        SCOPED_TRACE (rate);
        const float cutoffHz = 805.0f;
        const int decimation = 16;
        SpectrumChannel stage;
        stage.prepare (rate, 4096, cutoffHz, decimation);

        const float qs[4] = { 1.35f, 0.9f, 0.7f, 0.5f };
        juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>> reference[4];
        for (int k = 0; k < 4; ++k)
        {
            *reference[k].state = *juce::dsp::IIR::Coefficients<float>::makeLowPass (rate, cutoffHz, qs[k]);
            reference[k].prepare ({ rate, 4096, 1 });
        }

        juce::Random random (3);
        std::vector<float> kept;
        int counter = 0;
        for (int block = 0; block < 60; ++block)
        {
            const int n = 1 + random.nextInt (700);
            juce::AudioBuffer<float> work (1, n), expected (1, n);
            for (int i = 0; i < n; ++i)
                work.setSample (0, i, block > 40 && block < 45 ? 0.0f : random.nextFloat() - 0.5f);
            // Copied before push receives the buffer, so the reference filters the raw input
            // whatever push leaves behind.
            expected.makeCopyOf (work);
            stage.push (work, n);

            juce::dsp::AudioBlock<float> audio (expected);
            for (auto& f : reference)
                f.process (juce::dsp::ProcessContextReplacing<float> (audio));
            for (int i = 0; i < n; ++i)
                if (++counter >= decimation)
                {
                    kept.push_back (expected.getSample (0, i));
                    counter = 0;
                }
        }

        // With no more kept samples than slots the ring has not wrapped, so ring[k] is still the
        // k-th kept sample.
        ASSERT_LE (kept.size(), (size_t) SpectrumChannel::ringSize);
        for (size_t k = 0; k < kept.size(); ++k)
            ASSERT_EQ (stage.ring[k].load(), kept[k]) << "kept sample " << k;
    }
}
