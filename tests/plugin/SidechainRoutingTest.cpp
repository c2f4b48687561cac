#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"

using namespace harness;
using juce::AudioProcessor;

namespace
{
void allBandsOnBothGroups (KavellaEQAudioProcessor& p)
{
    for (int b = 1; b <= 4; ++b)
    {
        const auto n = juce::String (b);
        setParameter (p, "bell" + n + "on", 1.0f);
        setParameter (p, "gain" + n, -5.0f);
    }
}

bool allFinite (const std::vector<std::vector<float>>& channels)
{
    for (const auto& ch : channels)
        for (auto x : ch)
            if (! std::isfinite (x))
                return false;
    return true;
}
} // namespace

// A mono side-chain on a stereo bus: the switches change the routing between preparations, while
// the detector path keeps its prepared size. Every block must stay within the channels it has
// (the sanitizer build checks the bounds).
TEST (SidechainRouting, SwitchingBetweenPreparationsStaysWithinTheChannelsPresent)
{
    struct Case
    {
        const char* what;
        AudioProcessor::WrapperType type;
        const char* parameter;
        float preparedWith, toggledTo;
    };
    const Case cases[] = {
        { "VST3, prepared active, then disabled", AudioProcessor::wrapperType_VST3, "SCdisableVST", 0.0f, 1.0f },
        { "VST3, prepared disabled, then enabled", AudioProcessor::wrapperType_VST3, "SCdisableVST", 1.0f, 0.0f },
        { "AU, prepared on, then off", AudioProcessor::wrapperType_AudioUnit, "sidechain", 1.0f, 0.0f },
        { "AU, prepared off, then on", AudioProcessor::wrapperType_AudioUnit, "sidechain", 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeProcessor (c.type);
        ASSERT_TRUE (setLayout (*p, 2, 1));
        allBandsOnBothGroups (*p);
        setParameter (*p, "listen", 1.0f);
        setParameter (*p, c.parameter, c.preparedWith);
        p->prepareToPlay (48000.0, 256);
        const int preparedDetectorChannels = p->detectorChannels.load();

        const Signals in { { noise (48000, 1), noise (48000, 2) }, { noise (48000, 3) } };
        int block = 0;
        const auto out = process (*p, in, fixedBlocks (256), [&] (int)
        {
            // Toggle every few blocks, and try both detection modes and both listen sources.
            if (block % 5 == 0)
                setParameter (*p, c.parameter, (block / 5) % 2 == 0 ? c.toggledTo : c.preparedWith);
            if (block % 7 == 0)
                setParameter (*p, "customfreqs", (block / 7) % 2 == 0 ? 1.0f : 0.0f);
            ++block;
        });

        EXPECT_TRUE (allFinite (out));
        EXPECT_EQ (p->detectorChannels.load(), preparedDetectorChannels);

        // Whatever the prepared state, the last routing decides what is processed.
        setParameter (*p, c.parameter, c.toggledTo);
        process (*p, in, fixedBlocks (256));
        const bool activeNow = p->sidechainActive.load() != 0;
        EXPECT_EQ (p->processedChannels, activeNow ? 1 : 2);
    }
}

TEST (SidechainRouting, ActiveSidechainWithoutChannelsFallsBackToTheMainInput)
{
    auto p = makeProcessor (AudioProcessor::wrapperType_AudioUnit);
    ASSERT_TRUE (setLayout (*p, 2, 0));
    setParameter (*p, "sidechain", 1.0f);
    setParameter (*p, "listen", 1.0f);
    setParameter (*p, "customfreqs", 1.0f);
    setParameter (*p, "lowfreq", 21.0f);
    setParameter (*p, "highfreq", 21200.0f);
    p->prepareToPlay (48000.0, 256);
    EXPECT_EQ (p->sidechainActive.load(), 1);
    EXPECT_EQ (p->detectorChannels.load(), 2);

    const Signals in { { sine (24000, 1000.0, 48000.0), sine (24000, 1000.0, 48000.0) }, {} };
    const auto out = process (*p, in, fixedBlocks (256));
    float peak = 0.0f;
    for (size_t i = 12000; i < out[0].size(); ++i)
        peak = juce::jmax (peak, std::abs (out[0][i]));
    EXPECT_NEAR (peak, 0.5f, 0.02f); // the listened detector is the main input's
    EXPECT_EQ (p->processedChannels, 2);
}

TEST (SidechainRouting, ListenPlaysAMonoSidechainInTheCentre)
{
    auto p = makeProcessor (AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (setLayout (*p, 2, 1));
    setParameter (*p, "listen", 1.0f);
    setParameter (*p, "customfreqs", 1.0f);
    setParameter (*p, "lowfreq", 21.0f);
    setParameter (*p, "highfreq", 21200.0f);
    p->prepareToPlay (48000.0, 256);
    ASSERT_EQ (p->sidechainActive.load(), 1);

    const Signals in { { noise (24000, 5), noise (24000, 6) }, { sine (24000, 500.0, 48000.0, 0.4f) } };
    const auto out = process (*p, in, fixedBlocks (256));
    EXPECT_EQ (p->processedChannels, 1);
    EXPECT_LT (maxDifference (out[0], out[1]), 1e-7f);
    float peak = 0.0f;
    for (size_t i = 12000; i < out[0].size(); ++i)
        peak = juce::jmax (peak, std::abs (out[0][i]));
    EXPECT_NEAR (peak, 0.4f, 0.02f);
}
