/*
 * Feeds the processor noise holding a NaN or an infinity and demands the output it gives when that
 * sample is zero. inputFor builds the signal, setSample plants the value, processorFor configures
 * and prepares an instance, and the harness runs the blocks through it. The result is held against
 * that of a second, equally configured instance fed the zeroed signal, so both start from the same
 * state. The engine's own values are checked too, since a NaN could stay there without reaching an
 * output sample.
 */
#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"

#include <algorithm>
#include <limits>

using namespace harness;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int length = 48000; // one second: the bad sample, then the look-ahead and the meters' reach

// The sidechain value must be treated alike in two places: processorFor opens the second bus for
// it and inputFor fills that bus.
enum class Setting
{
    defaults,
    makeupOff,
    everyBandOn,
    bypassed,
    sidechain
};

// A case with onSidechain set needs Setting::sidechain, because inputFor leaves the side-chain
// empty for the other settings and setSample would index into nothing.
struct Case
{
    const char* name;
    Setting setting;
    bool onSidechain; // the bad sample arrives on the side-chain rather than the main input
};

const Case cases[] = {
    { "defaults", Setting::defaults, false },
    { "make-up off", Setting::makeupOff, false },
    { "every band on", Setting::everyBandOn, false },
    { "bypassed", Setting::bypassed, false },
    { "side-chain key", Setting::sidechain, true },
    { "side-chain on, main input", Setting::sidechain, false },
};

struct BadSample
{
    const char* name;
    float value;
};

const BadSample badSamples[] = {
    { "NaN", std::numeric_limits<float>::quiet_NaN() },
    { "+inf", std::numeric_limits<float>::infinity() },
    { "-inf", -std::numeric_limits<float>::infinity() },
};

// Offsets follow blockSize: with 256, the second entry is sample 255 and the third is 20 * 256 +
// 77 = 5197, which is sample 77 of block 20 counted from 0. Channels must be 0 or 1 and samples
// below length.
struct Position
{
    int channel;
    int sample;
};

// The first sample of all, the last of a block, the middle of a later block, the other channel.
const Position positions[] = { { 0, 0 }, { 0, blockSize - 1 }, { 1, 20 * blockSize + 77 }, { 1, 4000 } };

std::unique_ptr<KavellaEQAudioProcessor> processorFor (Setting setting)
{
    auto p = makeProcessor();
    EXPECT_TRUE (setLayout (*p, 2, setting == Setting::sidechain ? 2 : 0));
    if (setting == Setting::makeupOff)
        setParameter (*p, "makeup", 0.0f);
    if (setting == Setting::bypassed)
        setParameter (*p, "bypass", 1.0f);
    if (setting == Setting::everyBandOn || setting == Setting::bypassed || setting == Setting::sidechain)
    {
        // Band 3 is boosted by 2.5 dB and the others are cut by 5 dB; at 0 dB a band would leave
        // the signal as it is.
        for (int b = 1; b <= 4; ++b)
        {
            const auto n = juce::String (b);
            setParameter (*p, "bell" + n + "on", 1.0f);
            setParameter (*p, "gain" + n, b == 3 ? 2.5f : -5.0f);
        }
    }
    p->prepareToPlay (rate, blockSize);
    return p;
}

Signals inputFor (const Case& c)
{
    Signals in { { noise (length, 21), noise (length, 22, 0.3f) }, {} };
    if (c.setting == Setting::sidechain)
        in.sidechain = { noise (length, 23, 0.8f), noise (length, 24, 0.8f) };
    return in;
}

void setSample (Signals& in, const Case& c, const Position& at, float value)
{
    (c.onSidechain ? in.sidechain : in.main)[(size_t) at.channel][(size_t) at.sample] = value;
}

// Every output sample finite, and equal to the output for silence in place of the bad input
// (maxDifference alone would pass over a NaN).
void expectFiniteAndEqual (const std::vector<std::vector<float>>& out, const std::vector<std::vector<float>>& expected)
{
    for (size_t ch = 0; ch < 2; ++ch)
    {
        // find_if stops at the end when all samples are finite, so the distance equals the size;
        // otherwise the failure message shows the index of the first bad one.
        const auto firstBad = std::find_if (out[ch].begin(), out[ch].end(), [] (float x) { return ! std::isfinite (x); }) - out[ch].begin();
        EXPECT_EQ ((size_t) firstBad, out[ch].size()) << "first non-finite output sample, channel " << ch;
        EXPECT_EQ (maxDifference (out[ch], expected[ch]), 0.0f) << "channel " << ch;
    }
}

void expectEngineValuesFinite (KavellaEQAudioProcessor& p)
{
    EXPECT_TRUE (std::isfinite (p.loudnessIn.load()));
    EXPECT_TRUE (std::isfinite (p.loudnessOut.load()));
    EXPECT_TRUE (std::isfinite (p.makeupDb));
    EXPECT_TRUE (std::isfinite (p.makeupLinear));
    for (int b = 0; b < KavellaEQAudioProcessor::numBands; ++b)
    {
        EXPECT_TRUE (std::isfinite (p.midBlend[b].load())) << "band " << b + 1;
        EXPECT_TRUE (std::isfinite (p.sideBlend[b].load())) << "band " << b + 1;
    }
    for (auto* param : p.getParameters())
        EXPECT_TRUE (std::isfinite (param->getValue())) << param->getName (64);
}
} // namespace

TEST (NonFiniteInput, BadSampleIsTakenAsSilenceAndProcessingCarriesOnAsBefore)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // The same input with silence where the bad sample goes: what the output must equal.
        for (const auto& at : positions)
        {
            SCOPED_TRACE (testing::Message() << "channel " << at.channel << ", sample " << at.sample);
            auto clean = inputFor (c);
            setSample (clean, c, at, 0.0f);
            // One reference serves the three bad values at this position, so the 72 runs need 24
            // references.
            auto reference = processorFor (c.setting);
            const auto expected = process (*reference, clean, fixedBlocks (blockSize));

            for (const auto& bad : badSamples)
            {
                SCOPED_TRACE (bad.name);
                // Copied from clean, so the two inputs differ in this one sample alone.
                auto in = clean;
                setSample (in, c, at, bad.value);
                auto p = processorFor (c.setting);
                const auto out = process (*p, in, fixedBlocks (blockSize));

                expectFiniteAndEqual (out, expected);
                expectEngineValuesFinite (*p);
            }
        }
    }
}

TEST (NonFiniteInput, RunOfBadBlocksOnEveryInputChannelIsSilenceAndNothingMore)
{
    // A faulty source that sends nothing but NaN for a while, on every input channel.
    auto p = processorFor (Setting::sidechain);
    auto reference = processorFor (Setting::sidechain);
    const Case c { "side-chain", Setting::sidechain, false };
    auto in = inputFor (c);
    auto clean = in;
    // Samples 1000 to 1767 are bad: the run starts 232 samples into block 3, covers blocks 4 and 5
    // whole and ends inside block 6, so both partly and wholly bad blocks occur.
    for (int i = 1000; i < 1000 + 3 * blockSize; ++i)
    {
        for (auto* channels : { &in.main, &in.sidechain })
            for (auto& channel : *channels)
                channel[(size_t) i] = std::numeric_limits<float>::quiet_NaN();
        for (auto* channels : { &clean.main, &clean.sidechain })
            for (auto& channel : *channels)
                channel[(size_t) i] = 0.0f;
    }

    const auto out = process (*p, in, fixedBlocks (blockSize));
    const auto expected = process (*reference, clean, fixedBlocks (blockSize));
    expectFiniteAndEqual (out, expected);
    expectEngineValuesFinite (*p);
}
