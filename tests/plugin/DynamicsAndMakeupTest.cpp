#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"

using namespace harness;

namespace
{
float rmsDb (const std::vector<float>& x, double fromSeconds, double toSeconds, double rate)
{
    double sum = 0.0;
    const auto from = (size_t) (fromSeconds * rate), to = (size_t) (toSeconds * rate);
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return juce::Decibels::gainToDecibels ((float) std::sqrt (sum / (double) (to - from)), -300.0f);
}

std::vector<float> concat (std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> all;
    for (const auto& p : parts)
        all.insert (all.end(), p.begin(), p.end());
    return all;
}

std::unique_ptr<KavellaEQAudioProcessor> bandOneAt1kHz (juce::AudioProcessor::WrapperType type, int mainChannels, int sidechainChannels)
{
    auto p = makeProcessor (type);
    EXPECT_TRUE (setLayout (*p, mainChannels, sidechainChannels));
    setParameter (*p, "freq1", 1000.0f);
    setParameter (*p, "gain1", -6.0f);
    setParameter (*p, "makeup", 0.0f);
    setParameter (*p, "lookahead", 0.0f);
    return p;
}
} // namespace

TEST (Dynamics, ABandCutsALoudBurstAndLeavesTheQuietPassageAfterItAlone)
{
    const double rate = 48000.0;
    auto p = bandOneAt1kHz (juce::AudioProcessor::wrapperType_VST3, 1, 0);
    p->prepareToPlay (rate, 512);

    const auto burst = sine ((int) (rate * 0.6), 1000.0, rate, 0.5f);
    const auto quiet = sine ((int) (rate * 0.8), 1000.0, rate, 0.03f);
    const Signals in { { concat ({ burst, quiet }) }, {} };
    const auto out = process (*p, in, fixedBlocks (512));

    // The burst engages the band once its attack has passed: the full -6 dB cut.
    EXPECT_NEAR (rmsDb (out[0], 0.3, 0.6, rate) - rmsDb (in.main[0], 0.3, 0.6, rate), -6.0f, 0.5f);
    // The quiet passage lies far below the floor the burst left: after the release, no cut.
    EXPECT_NEAR (rmsDb (out[0], 1.0, 1.4, rate) - rmsDb (in.main[0], 1.0, 1.4, rate), 0.0f, 0.3f);
    EXPECT_LT (p->midBlend[0].load(), 0.05f);
}

TEST (Dynamics, AnActiveSidechainDrivesTheCutInsteadOfTheMainInput)
{
    const double rate = 48000.0;
    const int half = (int) rate;
    // The main input is a steady tone, which on its own keeps the band engaged; the side-chain
    // holds a loud tone for a second and then falls silent.
    const auto tone = sine (2 * half, 1000.0, rate, 0.1f);
    const auto key = concat ({ sine (half, 1000.0, rate, 0.5f), std::vector<float> ((size_t) half, 0.0f) });

    for (bool sidechainOn : { true, false })
    {
        SCOPED_TRACE (sidechainOn ? "side-chain active" : "side-chain disabled");
        auto p = bandOneAt1kHz (juce::AudioProcessor::wrapperType_VST3, 2, 2);
        setParameter (*p, "SCdisableVST", sidechainOn ? 0.0f : 1.0f);
        p->prepareToPlay (rate, 256);
        ASSERT_EQ (p->sidechainActive.load(), sidechainOn ? 1 : 0);

        const Signals in { { tone, tone }, { key, key } };
        const auto out = process (*p, in, fixedBlocks (256));
        EXPECT_NEAR (rmsDb (out[0], 0.5, 1.0, rate) - rmsDb (tone, 0.5, 1.0, rate), -6.0f, 0.5f);
        EXPECT_NEAR (rmsDb (out[0], 1.5, 2.0, rate) - rmsDb (tone, 1.5, 2.0, rate), sidechainOn ? 0.0f : -6.0f, 0.5f);
    }
}

TEST (Dynamics, MidOnlyAndSideOnlyDynamicBandsTouchOnlyTheirGroup)
{
    const double rate = 48000.0;
    const int length = (int) rate;
    const auto mid = sine (length, 1000.0, rate, 0.3f);
    const auto side = sine (length, 1000.0, rate, 0.2f, juce::MathConstants<double>::halfPi);
    Signals in { { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) }, {} };
    for (size_t i = 0; i < (size_t) length; ++i)
    {
        in.main[0][i] = mid[i] + side[i];
        in.main[1][i] = mid[i] - side[i];
    }

    for (bool midOn : { true, false })
    {
        SCOPED_TRACE (midOn ? "mid only" : "side only");
        auto p = bandOneAt1kHz (juce::AudioProcessor::wrapperType_VST3, 2, 0);
        setParameter (*p, "bell1m", midOn ? 1.0f : 0.0f);
        setParameter (*p, "bell1s", midOn ? 0.0f : 1.0f);
        p->prepareToPlay (rate, 512);
        const auto out = process (*p, in, fixedBlocks (512));

        std::vector<float> outMid ((size_t) length), outSide ((size_t) length);
        for (size_t i = 0; i < (size_t) length; ++i)
        {
            outMid[i] = (out[0][i] + out[1][i]) * 0.5f;
            outSide[i] = (out[0][i] - out[1][i]) * 0.5f;
        }
        EXPECT_NEAR (rmsDb (outMid, 0.5, 1.0, rate) - rmsDb (mid, 0.5, 1.0, rate), midOn ? -6.0f : 0.0f, 0.3f);
        EXPECT_NEAR (rmsDb (outSide, 0.5, 1.0, rate) - rmsDb (side, 0.5, 1.0, rate), midOn ? 0.0f : -6.0f, 0.3f);
        EXPECT_GT ((midOn ? p->midBlend : p->sideBlend)[0].load(), 0.99f);
        EXPECT_EQ ((midOn ? p->sideBlend : p->midBlend)[0].load(), 0.0f);
    }
}

//==============================================================================
TEST (Makeup, NeverLeavesItsBoundsWhateverTheLoudnessDifference)
{
    const float levels[] = { -200.0f, -120.0f, -50.0f, -20.0f, 0.0f, 6.0f, 40.0f };
    const float starts[] = { -6.0f, -3.0f, 0.0f, 2.5f, 6.0f };
    const int lengths[] = { 1, 2, 7, 64, 512, 48000, 4800000 };
    const double rates[] = { 22050.0, 44100.0, 192000.0 };

    for (auto rate : rates)
        for (auto n : lengths)
            for (auto start : starts)
                for (auto in : levels)
                    for (auto out : levels)
                        for (auto offset : { 0.0f, start })
                        {
                            const auto next = KavellaEQAudioProcessor::nextMakeupDb (start, in, out, offset, n, rate);
                            ASSERT_TRUE (std::isfinite (next)) << rate << " " << n << " " << start << " " << in << " " << out;
                            ASSERT_GE (next, -6.0f);
                            ASSERT_LE (next, 6.0f);
                            // A step never passes the value it heads for.
                            const float desired = juce::jlimit (-6.0f, 6.0f, (in - (out + offset)) * (0.2f * (float) n / (float) rate) + start);
                            ASSERT_LE (std::abs (next - start), std::abs (desired - start) + 1e-5f) << rate << " " << n << " " << start << " " << in << " " << out;
                        }
}

TEST (Makeup, FollowsAboutAFifthOfTheDifferencePerSecondAndHoldsWhenTheInputIsQuiet)
{
    // A small difference (0.1 dB) held for one second of 480-sample blocks moves it by 0.02 dB.
    float m = 0.0f;
    for (int i = 0; i < 100; ++i)
        m = KavellaEQAudioProcessor::nextMakeupDb (m, -20.0f, -20.1f, 0.0f, 480, 48000.0);
    EXPECT_NEAR (m, 0.02f, 0.0005f);

    // Larger differences (10 dB) are slowed by the soft limit to about 0.5 dB per second.
    m = 0.0f;
    for (int i = 0; i < 100; ++i)
        m = KavellaEQAudioProcessor::nextMakeupDb (m, 0.0f, -10.0f, 0.0f, 480, 48000.0);
    EXPECT_GT (m, 0.45f);
    EXPECT_LE (m, 0.5f);

    // Below -50 dB the gain may move towards 0 dB, not away from it.
    EXPECT_EQ (KavellaEQAudioProcessor::nextMakeupDb (2.0f, -60.0f, -80.0f, 0.0f, 512, 48000.0), 2.0f);
    EXPECT_LT (KavellaEQAudioProcessor::nextMakeupDb (2.0f, -60.0f, -40.0f, 0.0f, 512, 48000.0), 2.0f);
    EXPECT_EQ (KavellaEQAudioProcessor::nextMakeupDb (-2.0f, -60.0f, -40.0f, 0.0f, 512, 48000.0), -2.0f);
    const auto away = KavellaEQAudioProcessor::nextMakeupDb (0.0f, -60.0f, -80.0f, 0.0f, 512, 48000.0);
    EXPECT_GT (away, 0.0f); // one step away from exactly 0 dB is taken
    EXPECT_EQ (KavellaEQAudioProcessor::nextMakeupDb (away, -60.0f, -80.0f, 0.0f, 512, 48000.0), away);

    // A block of no samples changes nothing.
    EXPECT_EQ (KavellaEQAudioProcessor::nextMakeupDb (3.0f, -10.0f, -30.0f, 0.0f, 0, 48000.0), 3.0f);
}

TEST (Makeup, BringsTheOutputBackToTheInputLoudness)
{
    const double rate = 48000.0;
    auto p = bandOneAt1kHz (juce::AudioProcessor::wrapperType_VST3, 2, 0);
    setParameter (*p, "bell1dyn", 0.0f);
    setParameter (*p, "makeup", 1.0f);
    p->prepareToPlay (rate, 512);

    const auto tone = sine ((int) rate * 30, 1000.0, rate, 0.25f);
    const auto out = process (*p, { { tone, tone }, {} }, fixedBlocks (512));
    EXPECT_GT (p->makeupDb, 5.0f);
    EXPECT_LE (p->makeupDb, 6.0f);
    EXPECT_NEAR (p->loudnessOut.load(), p->loudnessIn.load(), 1.0f);
    EXPECT_NEAR (rmsDb (out[0], 28.0, 30.0, rate) - rmsDb (tone, 28.0, 30.0, rate), -6.0f + p->makeupDb, 0.2f);
}

TEST (Makeup, ListenFreezesItAndSwitchingItBackOnRampsWithinOneBlock)
{
    const double rate = 48000.0;
    auto p = bandOneAt1kHz (juce::AudioProcessor::wrapperType_VST3, 2, 0);
    setParameter (*p, "bell1dyn", 0.0f);
    setParameter (*p, "makeup", 1.0f);
    p->prepareToPlay (rate, 480);
    const auto tone = sine ((int) rate * 5, 1000.0, rate, 0.25f);
    process (*p, { { tone, tone }, {} }, fixedBlocks (480));
    ASSERT_GT (p->makeupDb, 0.5f);

    // Listen: no gain applied, nothing updated, the output meter still measures.
    setParameter (*p, "listen", 1.0f);
    const auto frozenDb = p->makeupDb, frozenLinear = p->makeupLinear;
    p->loudnessOut = 123.0f;
    process (*p, { { tone, tone }, {} }, fixedBlocks (480));
    EXPECT_EQ (p->makeupDb, frozenDb);
    EXPECT_EQ (p->makeupLinear, frozenLinear);
    EXPECT_NE (p->loudnessOut.load(), 123.0f);
    setParameter (*p, "listen", 0.0f);

    // Make-up off: the gain keeps following the difference but is not applied.
    setParameter (*p, "makeup", 0.0f);
    const auto before = p->makeupDb;
    process (*p, { { tone, tone }, {} }, fixedBlocks (480));
    EXPECT_GT (p->makeupDb, before);
    EXPECT_EQ (p->makeupLinear, frozenLinear);

    // On again: one block ramps from the last applied gain to the current target. The band is
    // switched off so that the ramp is all that shapes a constant input.
    setParameter (*p, "bell1on", 0.0f);
    setParameter (*p, "makeup", 1.0f);
    const auto target = std::pow (10.0f, p->makeupDb / 20.0f);
    ASSERT_GT (std::abs (target - frozenLinear), 0.01f);
    const std::vector<float> ones (480, 1.0f);
    const auto out = process (*p, { { ones, ones }, {} }, fixedBlocks (480));
    EXPECT_NEAR (out[0][0], frozenLinear, 1e-5f);
    EXPECT_NEAR (out[0][240], frozenLinear + 0.5f * (target - frozenLinear), 1e-4f);
    EXPECT_NEAR (out[1][479], frozenLinear + 479.0f / 480.0f * (target - frozenLinear), 1e-4f);
    EXPECT_NEAR (p->makeupLinear, target, 1e-5f);
}

TEST (Makeup, SteadySignalThroughInactiveBandsKeepsMakeupAtZero)
{
    const double rate = 44100.0;
    auto p = makeProcessor();
    p->prepareToPlay (rate, 512);
    setParameter (*p, "bell1on", 0.0f);
    // The output starts a latency after the input, and the make-up takes the few milliseconds of
    // silence before it for a loss; 16 s let that settle well below the tolerance.
    const auto tone = sine ((int) rate * 16, 300.0, rate, 0.3f);
    process (*p, { { tone, tone }, {} }, fixedBlocks (512));
    EXPECT_NEAR (p->makeupDb, 0.0f, 1e-3f);
    EXPECT_NEAR (p->loudnessIn.load(), p->loudnessOut.load(), 0.01f);
}
