/*
 * Checks the block-based delay line sample by sample with exact float equality, so even a rounding
 * difference fails. Seeded noise goes in, cut into blocks, and the output is compared with JUCE's
 * own Thiran delay line for gliding delays, or with the input shifted by a whole number of
 * samples. The delay of a glide lives in the test: each call returns the delay it reached, and
 * that value must go into the next call. Every line is prepared with its channel count and maximum
 * delay before its first block.
 */
#include <gtest/gtest.h>

#include "engine/BlockDelayLine.h"

#include <juce_dsp/juce_dsp.h>

#include <functional>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;

// One generator fills the channels in turn, so they carry different noise and a mix-up between
// channels shows. The same seed gives the same samples, which lie from -0.5 up to but not
// including 0.5.
Channels noiseChannels (int numChannels, int numSamples, juce::int64 seed)
{
    juce::Random random (seed);
    Channels x ((size_t) numChannels, std::vector<float> ((size_t) numSamples));
    for (auto& channel : x)
        for (auto& sample : channel)
            sample = random.nextFloat() - 0.5f;
    return x;
}

/** Runs the channels through in blocks whose sizes cycle through blockSizes; perBlock processes
    one block in place. */
Channels inBlocks (Channels x, const std::vector<int>& blockSizes, const std::function<void (float* const*, int, int)>& perBlock)
{
    // Taking x by value leaves the caller's input intact for the later comparison. There must be
    // at least one channel, the others at least as long as the first, and every block size must be
    // positive, as a 0 could keep pos from advancing.
    std::vector<float*> pointers (x.size());
    size_t next = 0;
    const int length = (int) x[0].size();
    for (int pos = 0; pos < length;)
    {
        // The last block is cut to what is left: with 20000 samples and sizes 512, 1, 4095, 300,
        // 7000, the second 7000 starts at 16816 and shrinks to 3184.
        const int n = juce::jmin (blockSizes[next], length - pos);
        next = (next + 1) % blockSizes.size();
        for (size_t c = 0; c < x.size(); ++c)
            pointers[c] = x[c].data() + pos;
        perBlock (pointers.data(), (int) x.size(), n);
        pos += n;
    }
    return x;
}

/** The framework's Thiran delay line driven sample by sample along the same glide, channel after
    channel: what the look-ahead delay did before it ran a block at a time. */
struct FrameworkGlide
{
    FrameworkGlide (int numChannels, int capacity, double startDelay, float smoothingIn)
        : line (capacity),
          delay (startDelay),
          smoothing (smoothingIn)
    {
        line.prepare ({ 48000.0, 4096, (juce::uint32) numChannels });
    }

    void process (float* const* channels, int numChannels, int numSamples, double target)
    {
        // Every channel has to glide from the same start. Without this copy the second channel
        // would begin where the first one ended. After the loop, delay holds the end of the block,
        // which is the same for each channel.
        const auto start = delay;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            delay = start;
            for (int i = 0; i < numSamples; ++i)
            {
                // The delay moves before the sample is pushed and read, so the first sample of a
                // block already uses a moved delay. The glide runs in double and is narrowed to
                // float only for the read.
                delay += (target - delay) * (double) smoothing;
                line.pushSample (ch, channels[ch][i]);
                channels[ch][i] = line.popSample (ch, (float) delay, true);
            }
        }
    }

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran> line;
    double delay;
    float smoothing;
};

void expectSameSamples (const Channels& actual, const Channels& expected)
{
    for (size_t c = 0; c < expected.size(); ++c)
    {
        // Counting mismatches gives one failure per channel instead of thousands. The
        // post-increment runs only on a differing sample, so first keeps the index of the earliest
        // one.
        int mismatches = 0;
        size_t first = 0;
        for (size_t i = 0; i < expected[c].size(); ++i)
            if (actual[c][i] != expected[c][i] && mismatches++ == 0)
                first = i;
        EXPECT_EQ (mismatches, 0) << "channel " << c << ", first at sample " << first;
    }
}
} // namespace

TEST (BlockDelayLine, GlidingReadGivesTheFrameworksThiranSamplesExactly)
{
    // About 0.000208 of the remaining distance per sample, a time constant of 4800 samples. Over
    // the 48000 samples of a run, a glide from 0 to 384 ends about 0.017 short.
    const float smoothing48k = 1.0f - std::exp (-10.0f / 48000.0f);
    struct Case
    {
        const char* name;
        double startDelay;
        double target;
        float smoothing;
        std::vector<int> blockSizes;
    };
    // Equal start and target keep the delay still. The 0.618 rows straddle the point where JUCE's
    // Thiran read moves one sample from the whole part to the fraction: 100.25 is read as 99 +
    // 1.25, while 100.75 stays 100 + 0.75.
    const Case cases[] = {
        { "settled on a whole delay", 384.0, 384.0, smoothing48k, { 512 } },
        { "settled on a fraction above 0.618", 100.75, 100.75, smoothing48k, { 256 } },
        { "settled on a fraction below 0.618", 100.25, 100.25, smoothing48k, { 64, 1, 333 } },
        { "settled at no delay", 0.0, 0.0, smoothing48k, { 512 } },
        { "gliding up from no delay", 0.0, 384.0, smoothing48k, { 512 } },
        { "gliding down, ragged blocks", 384.0, 48.0, smoothing48k, { 1, 7, 500, 64 } },
        { "gliding down to no delay", 20.0, 0.0, 0.01f, { 128 } },
        { "blocks longer than the ring takes at once", 300.0, 441.0, smoothing48k, { 5000, 3000 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = noiseChannels (2, 48000, 3);

        BlockDelayLine line;
        line.prepare (2, 481);
        double delay = c.startDelay;
        const auto actual = inBlocks (input, c.blockSizes, [&] (float* const* x, int channels, int n) { delay = line.processGliding (x, channels, n, delay, c.target, c.smoothing); });

        FrameworkGlide reference (2, 481, c.startDelay, c.smoothing);
        const auto expected = inBlocks (input, c.blockSizes, [&] (float* const* x, int channels, int n) { reference.process (x, channels, n, c.target); });

        expectSameSamples (actual, expected);
        // The returned delay must match to the last bit too, since it seeds the next block and an
        // error would build up.
        EXPECT_EQ (delay, reference.delay);
    }
}

TEST (BlockDelayLine, WholeReadDelaysExactlyAndAJumpReadsTheHeldHistory)
{
    const auto input = noiseChannels (2, 20000, 9);
    const std::vector<int> blockSizes { 512, 1, 4095, 300, 7000 };

    BlockDelayLine line;
    line.prepare (2, 4096);
    int blockIndex = 0;
    // The delay jumps between blocks, as when the look-ahead changes: the samples it then reads
    // are the ones it held, as a sample-by-sample line would give.
    const int delays[] = { 384, 384, 4096, 0, 48, 4096, 17 };
    // Holds the delay in force for each sample, so the check below can find the expected source
    // without redoing the block cutting.
    std::vector<int> delayOfSample;
    const auto actual = inBlocks (input, blockSizes, [&] (float* const* x, int channels, int n) {
        // Advances once per block, not per channel. Five sizes against seven delays shift the
        // pairing: 512 runs first with 384, then with 4096.
        const int d = delays[blockIndex++ % (int) std::size (delays)];
        delayOfSample.insert (delayOfSample.end(), (size_t) n, d);
        line.processWhole (x, channels, n, d);
    });

    for (size_t c = 0; c < input.size(); ++c)
    {
        int mismatches = 0;
        for (size_t i = 0; i < input[c].size(); ++i)
        {
            const auto d = (size_t) delayOfSample[i];
            // Reads from before the start of the stream are silence, and the test also keeps i - d
            // from wrapping. Sample 600 has delay 4096 and expects 0; sample 4607, at the same
            // delay, expects input 511.
            const float want = i >= d ? input[c][i - d] : 0.0f;
            mismatches += actual[c][i] != want ? 1 : 0;
        }
        EXPECT_EQ (mismatches, 0) << "channel " << c;
    }
}

TEST (BlockDelayLine, DelaysFarBeyondTheOldFixedCapacityAreExact)
{
    // 10 ms at 768 kHz.
    constexpr int delay = 7680;
    const auto input = noiseChannels (1, 40000, 4);

    BlockDelayLine line;
    line.prepare (1, delay);
    EXPECT_EQ (line.getMaximumDelay(), delay);
    // Starts on the target, so the glide adds zero at each step and the output must be a pure
    // shift by 7680.
    double glide = delay;
    const auto gliding = inBlocks (input, { 2048 }, [&] (float* const* x, int channels, int n) { glide = line.processGliding (x, channels, n, glide, delay, 1.0e-5f); });

    BlockDelayLine wholeLine;
    wholeLine.prepare (1, delay);
    const auto whole = inBlocks (input, { 1000 }, [&] (float* const* x, int channels, int n) { wholeLine.processWhole (x, channels, n, delay); });

    for (const auto* out : { &gliding, &whole })
    {
        int mismatches = 0;
        for (size_t i = 0; i < input[0].size(); ++i)
            mismatches += (*out)[0][i] != (i >= (size_t) delay ? input[0][i - (size_t) delay] : 0.0f) ? 1 : 0;
        EXPECT_EQ (mismatches, 0);
    }
}

TEST (BlockDelayLine, DelaysBeyondTheMaximumAreHeldAtIt)
{
    // The request of 5000 exceeds the prepared 100, so both ways of reading must give the input
    // 100 samples late. The comparison starts at 100, where that source first exists.
    const auto input = noiseChannels (1, 3000, 5);
    BlockDelayLine line;
    line.prepare (1, 100);
    const auto out = inBlocks (input, { 256 }, [&] (float* const* x, int channels, int n) { line.processWhole (x, channels, n, 5000); });

    BlockDelayLine gliding;
    gliding.prepare (1, 100);
    const auto glided = inBlocks (input, { 256 }, [&] (float* const* x, int channels, int n) { gliding.processGliding (x, channels, n, 5000.0, 5000.0, 0.001f); });

    for (size_t i = 100; i < input[0].size(); ++i)
    {
        ASSERT_EQ (out[0][i], input[0][i - 100]) << "sample " << i;
        ASSERT_EQ (glided[0][i], input[0][i - 100]) << "sample " << i;
    }
}

TEST (BlockDelayLine, ResetEmptiesTheRingsAndTheAllpassState)
{
    const auto input = noiseChannels (2, 4000, 6);
    BlockDelayLine line;
    line.prepare (2, 300);
    // A fractional delay makes the interpolator recursive, so it holds state of its own besides
    // the ring.
    double delay = 250.3;
    inBlocks (input, { 512 }, [&] (float* const* x, int channels, int n) { delay = line.processGliding (x, channels, n, delay, 250.3, 0.001f); });

    line.reset();
    // 600 zeros outlast the maximum delay of 300, so noise left in the ring would reach the
    // output, the first of it at once, from about 250 samples back.
    Channels silence (2, std::vector<float> (600, 0.0f));
    const auto out = inBlocks (silence, { 512 }, [&] (float* const* x, int channels, int n) { delay = line.processGliding (x, channels, n, delay, 250.3, 0.001f); });
    for (const auto& channel : out)
        for (float sample : channel)
            ASSERT_EQ (sample, 0.0f);
}
