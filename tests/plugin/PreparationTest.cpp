/*
 * Drives a processor through layouts, parameter changes, prepareToPlay and processBlock, then
 * reads its internal fields to see which of those steps brought each value up to date. Some
 * changes take effect inside setParameter, such as an attack time or a side-chain switch; others
 * raise a flag and wait for the next blocks, as a band's Q does; the latency told to the host may
 * lag behind the one in use. The order of calls in each test is therefore part of what it checks.
 */
#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"

using juce::AudioProcessor;

namespace
{
const char* wrapperName (AudioProcessor::WrapperType t)
{
    switch (t)
    {
        case AudioProcessor::wrapperType_VST3: return "VST3";
        case AudioProcessor::wrapperType_AudioUnit: return "AU";
        case AudioProcessor::wrapperType_AAX: return "AAX";
        case AudioProcessor::wrapperType_Standalone: return "Standalone";
        default: return "other";
    }
}
} // namespace

TEST (Preparation, SidechainStateFollowsTheRuleOfEachFormat)
{
    struct Case
    {
        AudioProcessor::WrapperType type;
        int mainChannels, sidechainChannels;
        bool sidechainParam, disableParam;
        // The detector takes its channel count from the side-chain when one is connected and
        // active, and otherwise from the main input: an active mono side-chain gives 1, a missing
        // one under a stereo main input gives 2.
        int expectedActive, expectedDetectorChannels;
    };

    using W = AudioProcessor;
    const Case cases[] = {
        // VST3: on whenever connected, unless switched off.
        { W::wrapperType_VST3, 2, 2, false, false, 1, 2 },
        { W::wrapperType_VST3, 2, 1, false, false, 1, 1 },
        { W::wrapperType_VST3, 2, 2, false, true, 0, 2 },
        { W::wrapperType_VST3, 2, 0, false, false, 0, 2 },
        { W::wrapperType_VST3, 1, 1, true, false, 1, 1 },
        // Audio Unit: follows the "sidechain" parameter.
        { W::wrapperType_AudioUnit, 2, 2, true, false, 1, 2 },
        { W::wrapperType_AudioUnit, 2, 2, false, false, 0, 2 },
        { W::wrapperType_AudioUnit, 2, 1, true, true, 1, 1 },
        { W::wrapperType_AudioUnit, 2, 0, true, false, 1, 2 },
        { W::wrapperType_AudioUnit, 1, 0, true, false, 1, 1 },
        // AAX and any other: follows the host's connection.
        { W::wrapperType_AAX, 2, 2, false, true, 1, 2 },
        { W::wrapperType_AAX, 2, 1, true, true, 1, 1 },
        { W::wrapperType_AAX, 2, 0, true, false, 0, 2 },
        { W::wrapperType_Standalone, 2, 2, false, true, 1, 2 },
        { W::wrapperType_Standalone, 1, 0, true, false, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << wrapperName (c.type) << " main " << c.mainChannels << " sc " << c.sidechainChannels
                                         << " sidechain " << c.sidechainParam << " SCdisableVST " << c.disableParam);
        auto p = harness::makeProcessor (c.type);
        ASSERT_EQ (p->wrapperType, c.type);
        ASSERT_TRUE (harness::setLayout (*p, c.mainChannels, c.sidechainChannels));
        harness::setParameter (*p, "sidechain", c.sidechainParam ? 1.0f : 0.0f);
        harness::setParameter (*p, "SCdisableVST", c.disableParam ? 1.0f : 0.0f);
        p->prepareToPlay (48000.0, 512);

        EXPECT_EQ (p->mainChannels.load(), c.mainChannels);
        // Availability depends on the connection alone, while the active flag below also obeys the
        // format's rule; an Audio Unit can be active with nothing connected.
        EXPECT_EQ (p->sidechainAvailable.load(), c.sidechainChannels > 0 ? 1 : 0);
        EXPECT_EQ (p->sidechainActive.load(), c.expectedActive);
        EXPECT_EQ (p->detectorChannels.load(), c.expectedDetectorChannels);
        EXPECT_EQ (p->layoutChanged.load(), 1);
    }
}

TEST (Preparation, SidechainSwitchesActAtOnceOnlyInTheirOwnFormat)
{
    struct Case
    {
        AudioProcessor::WrapperType type;
        const char* parameter;
        float value;
        int expectedActive;
    };
    using W = AudioProcessor;
    // Each processor starts prepared with a connected stereo side-chain and both switches off.
    const Case cases[] = {
        { W::wrapperType_VST3, "SCdisableVST", 1.0f, 0 },
        { W::wrapperType_VST3, "sidechain", 0.0f, 1 },
        { W::wrapperType_AudioUnit, "sidechain", 1.0f, 1 },
        { W::wrapperType_AudioUnit, "SCdisableVST", 1.0f, 0 },
        { W::wrapperType_AAX, "SCdisableVST", 1.0f, 1 },
        { W::wrapperType_AAX, "sidechain", 1.0f, 1 },
    };

    // After preparation VST3 and AAX start active and the Audio Unit inactive, so the first and
    // third rows flip the flag and the other four must leave it as it was.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << wrapperName (c.type) << " " << c.parameter);
        auto p = harness::makeProcessor (c.type);
        ASSERT_TRUE (harness::setLayout (*p, 2, 2));
        // Prepared first, unlike in the test above: the change itself must update the flag, with
        // no further preparation or block.
        p->prepareToPlay (44100.0, 256);
        harness::setParameter (*p, c.parameter, c.value);
        EXPECT_EQ (p->sidechainActive.load(), c.expectedActive);
        EXPECT_EQ (p->detectorChannels.load(), 2);
    }

    // VST3: off again gives the connection's state back.
    auto p = harness::makeProcessor (AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (harness::setLayout (*p, 2, 1));
    p->prepareToPlay (44100.0, 256);
    harness::setParameter (*p, "SCdisableVST", 1.0f);
    EXPECT_EQ (p->sidechainActive.load(), 0);
    harness::setParameter (*p, "SCdisableVST", 0.0f);
    EXPECT_EQ (p->sidechainActive.load(), 1);
}

TEST (Preparation, LookaheadBecomesTheReportedLatency)
{
    struct Case
    {
        double rate;
        float ms;
        int samples;
    };
    // Samples are rate * ms / 1000, rounded: 8 ms at 44.1 kHz is 352.8, so 353, and 5 ms is 220.5,
    // where the half goes up to 221.
    const Case cases[] = { { 44100.0, 8.0f, 353 }, { 48000.0, 8.0f, 384 }, { 44100.0, 5.0f, 221 }, { 44100.0, 0.0f, 0 }, { 96000.0, 10.0f, 960 }, { 192000.0, 2.5f, 480 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.ms << " ms");
        auto p = harness::makeProcessor();
        harness::setParameter (*p, "lookahead", c.ms);
        p->prepareToPlay (c.rate, 512);
        EXPECT_EQ (p->latencySamples.load(), c.samples);
        // Three values must agree after preparation: the latency the engine uses, the delay the
        // glide heads for and the figure the host reads.
        EXPECT_EQ (p->targetDelay, (double) c.samples);
        EXPECT_EQ (p->getLatencySamples(), c.samples);
    }
}

TEST (Preparation, LatencyChangesReachTheHostAtMostEveryTwoSeconds)
{
    auto p = harness::makeProcessor();
    p->prepareToPlay (44100.0, 64);
    ASSERT_EQ (p->getLatencySamples(), 353);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // Cleared each time because processBlock writes its output into the same buffer.
    const auto block = [&] { buffer.clear(); p->processBlock (buffer, midi); };

    block();
    harness::setParameter (*p, "lookahead", 5.0f);
    block();
    EXPECT_EQ (p->latencySamples.load(), 221); // the dry path changes at once
    juce::Thread::sleep (500);
    harness::setParameter (*p, "lookahead", 2.0f);
    block();
    EXPECT_EQ (p->latencySamples.load(), 88);
    EXPECT_EQ (p->getLatencySamples(), 353); // not yet told

    // The two sleeps add up to 2.1 s, which takes this block past the two-second limit. The 221 in
    // between is skipped: the host goes from 353 straight to 88.
    juce::Thread::sleep (1600);
    block();
    EXPECT_EQ (p->getLatencySamples(), 88); // one report, with the latest value

    // A preparation reports at once.
    harness::setParameter (*p, "lookahead", 1.0f);
    p->prepareToPlay (44100.0, 64);
    EXPECT_EQ (p->getLatencySamples(), 44);
}

TEST (Preparation, AttackAndBandChangesReachOnlyTheChannelGroupsInUse)
{
    for (int mainChannels : { 1, 2 })
    {
        SCOPED_TRACE (mainChannels);
        auto p = harness::makeProcessor();
        ASSERT_TRUE (harness::setLayout (*p, mainChannels, 0));
        harness::setParameter (*p, "gain2", 2.0f); // a 0 dB band is the identity whatever its Q
        p->prepareToPlay (48000.0, 128);
        juce::AudioBuffer<float> buffer (mainChannels, 128);
        buffer.clear();
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi); // the first block's own reload is not what is tested here

        // Index 1 is band 2 in the mid or mono group and index 5 is the same band in the side
        // group, so a mono processor must leave index 5 at its old value.
        const auto sideBefore = p->bellDynamics[5].attackMs.load();
        harness::setParameter (*p, "attack2", 12.5f);
        EXPECT_FLOAT_EQ (p->bellDynamics[1].attackMs.load(), 12.5f);
        EXPECT_FLOAT_EQ (p->bellDynamics[5].attackMs.load(), mainChannels == 2 ? 12.5f : sideBefore);
        EXPECT_FLOAT_EQ (p->bellDynamics[0].attackMs.load(), 65.0f);

        BiquadCoefficients before[4], bandPassBefore[4];
        for (int i = 0; i < 4; ++i)
        {
            before[i] = p->peakFilter[i].getCoefficients();
            bandPassBefore[i] = p->detectorBandPass[i].getCoefficients();
        }
        // A point on the response with index 0; changing band 2 must not redraw it.
        const auto curveBefore = p->bandResponseDb[0][100].load();

        harness::setParameter (*p, "q2", 3.0f);
        // A Q change is merely flagged here and designed in the blocks that follow, unlike the
        // attack time above, which arrived without a block.
        EXPECT_EQ (p->bandParamsPending.load(), 1);
        p->processBlock (buffer, midi);
        p->processBlock (buffer, midi);

        EXPECT_FLOAT_EQ (p->bellQ[1].load(), 3.0f);
        EXPECT_FLOAT_EQ (p->bellFreq[1].load(), 400.0f);
        // Mid and side lanes of a band share one design.
        for (int i = 0; i < 4; ++i)
        {
            // Each side is a bool: the coefficients must differ for index 1 and stay unchanged for
            // the other three.
            EXPECT_EQ (p->peakFilter[i].getCoefficients() != before[i], i == 1) << "band " << i;
            EXPECT_EQ (p->detectorBandPass[i].getCoefficients() != bandPassBefore[i], i == 1) << "band-pass " << i;
        }
        EXPECT_EQ (p->bandResponseDb[0][100].load(), curveBefore);
        EXPECT_EQ (p->bandParamsPending.load(), 0);
    }
}

TEST (Preparation, FirstBlockReloadsAndAResyncRequestReloadsOnce)
{
    auto p = harness::makeProcessor();
    p->prepareToPlay (48000.0, 64);
    EXPECT_EQ (p->firstBlockDone, 0);

    // A value written behind the hand-off's back is picked up only by a full reload.
    p->bypassOn = 1;
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    p->processBlock (buffer, midi);
    EXPECT_EQ (p->firstBlockDone, 1);
    // The bypass parameter itself is still off, so the reload in this block overwrote the 1
    // written by hand.
    EXPECT_EQ (p->bypassOn.load(), 0);

    p->bypassOn = 1;
    p->processBlock (buffer, midi);
    EXPECT_EQ (p->bypassOn.load(), 1); // no reload without a request

    // The request is used up by the block that serves it, so one request means one reload.
    p->resyncRequest = 1;
    p->processBlock (buffer, midi);
    EXPECT_EQ (p->bypassOn.load(), 0);
    EXPECT_EQ (p->resyncRequest.load(), 0);

    p->prepareToPlay (48000.0, 64);
    p->bypassOn = 1;
    p->processBlock (buffer, midi);
    EXPECT_EQ (p->bypassOn.load(), 1); // later preparations are not followed by a reload
}

TEST (Preparation, SyncFromStateCopiesOnlyTheValuesTheEditorShows)
{
    auto p = harness::makeProcessor();
    p->prepareToPlay (48000.0, 64);
    // Taken before the frequency changes. No block runs afterwards, and neither the change nor the
    // sync may redesign the filter by itself.
    const auto coefficientsBefore = p->peakFilter[2].getCoefficients();
    harness::setParameter (*p, "freq3", 3150.0f);
    harness::setParameter (*p, "attack3", 7.0f);
    // Overwriting both lanes tells the sync's own copy apart from the 7 ms that setParameter
    // delivered: index 2 must return to 7 and index 6 must keep 99.
    p->bellDynamics[2].attackMs = 99.0f;
    p->bellDynamics[6].attackMs = 99.0f;

    p->syncParametersFromState();
    // Half of the 0.1 Hz interval is allowed for rounding.
    EXPECT_NEAR (p->bellFreq[2].load(), 3150.0f, 0.05f);
    EXPECT_FLOAT_EQ (p->bellDynamics[2].attackMs.load(), 7.0f);
    EXPECT_FLOAT_EQ (p->bellDynamics[6].attackMs.load(), 99.0f);
    EXPECT_TRUE (p->peakFilter[2].getCoefficients() == coefficientsBefore);
}
