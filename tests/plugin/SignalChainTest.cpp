#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"

using namespace harness;

namespace
{
// Long enough for the look-ahead glide (0.1 s time constant) to settle to the exact delay.
constexpr double settleSeconds = 2.5;

std::unique_ptr<KavellaEQAudioProcessor> preparedProcessor (int mainChannels, double rate, int blockSize, float lookaheadMs)
{
    auto p = makeProcessor();
    EXPECT_TRUE (setLayout (*p, mainChannels, 0));
    setParameter (*p, "lookahead", lookaheadMs);
    setParameter (*p, "makeup", 0.0f);
    p->prepareToPlay (rate, blockSize);
    return p;
}

Signals stereoNoise (int length, juce::int64 seed)
{
    return { { noise (length, seed), noise (length, seed + 1, 0.3f) }, {} };
}
} // namespace

TEST (SignalChain, FlatBandsOutputTheInputDelayedByExactlyTheLatency)
{
    struct Case
    {
        double rate;
        int mainChannels;
        float lookaheadMs;
    };
    const Case cases[] = { { 44100.0, 2, 8.0f }, { 48000.0, 1, 8.0f }, { 96000.0, 2, 3.0f }, { 192000.0, 1, 10.0f }, { 44100.0, 2, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.mainChannels << " ch, " << c.lookaheadMs << " ms");
        auto p = preparedProcessor (c.mainChannels, c.rate, 512, c.lookaheadMs);
        const int latency = p->getLatencySamples();
        EXPECT_EQ (latency, juce::roundToInt (c.rate * c.lookaheadMs * 0.001));

        const int length = (int) (c.rate * (settleSeconds + 0.5));
        Signals in = stereoNoise (length, 7);
        in.main.resize ((size_t) c.mainChannels);
        const auto out = process (*p, in, fixedBlocks (512));

        const auto settled = (size_t) (c.rate * settleSeconds);
        for (int ch = 0; ch < c.mainChannels; ++ch)
            EXPECT_LT (maxDifference (out[(size_t) ch], delayed (in.main[(size_t) ch], latency), settled), 1e-6f) << "channel " << ch;
    }
}

TEST (SignalChain, BypassOutputsTheInputDelayedByTheLatencyFromTheFirstSample)
{
    for (int mainChannels : { 1, 2 })
    {
        SCOPED_TRACE (mainChannels);
        auto p = preparedProcessor (mainChannels, 48000.0, 256, 8.0f);
        setParameter (*p, "bypass", 1.0f);
        setParameter (*p, "gain1", -6.0f);
        setAllBandsStatic (*p);

        Signals in = stereoNoise (48000, 3);
        in.main.resize ((size_t) mainChannels);
        const auto out = process (*p, in, fixedBlocks (256));
        for (int ch = 0; ch < mainChannels; ++ch)
            EXPECT_EQ (maxDifference (out[(size_t) ch], delayed (in.main[(size_t) ch], 384)), 0.0f);
    }
}

TEST (SignalChain, BandsGiveTheSameOutputForAnyBlockPartition)
{
    const double rate = 48000.0;
    const int length = (int) (rate * 3.0);
    const Signals in = stereoNoise (length, 11);

    const auto runWith = [&] (std::function<int()> blocks, bool dynamic)
    {
        auto p = preparedProcessor (2, rate, 4096, 6.0f);
        for (int b = 1; b <= 4; ++b)
        {
            const auto n = juce::String (b);
            setParameter (*p, "bell" + n + "on", 1.0f);
            setParameter (*p, "gain" + n, b == 2 ? 2.5f : -5.0f);
            setParameter (*p, "bell" + n + "dyn", dynamic ? 1.0f : 0.0f);
        }
        return process (*p, in, std::move (blocks));
    };

    for (bool dynamic : { false, true })
    {
        SCOPED_TRACE (dynamic ? "dynamic" : "static");
        const auto reference = runWith (fixedBlocks (4096), dynamic);
        juce::Random random (5);
        const std::pair<const char*, std::function<int()>> partitions[] = {
            { "1", fixedBlocks (1) },
            { "7", fixedBlocks (7) },
            { "512", fixedBlocks (512) },
            { "varying", [&random] { return random.nextInt ({ 1, 4097 }); } },
        };

        // The look-ahead starts at its latency, so the partitions agree from the first sample.
        for (const auto& [name, blocks] : partitions)
        {
            const auto out = runWith (blocks, dynamic);
            for (size_t ch = 0; ch < 2; ++ch)
                EXPECT_LT (maxDifference (out[ch], reference[ch]), 1e-5f) << "blocks " << name << ", channel " << ch;
        }
    }
}

TEST (SignalChain, ZeroSampleBlockChangesNothingAndKeepsMakeupFinite)
{
    auto p = preparedProcessor (2, 44100.0, 512, 8.0f);
    setParameter (*p, "makeup", 1.0f);
    process (*p, stereoNoise (44100, 1), fixedBlocks (512));
    const auto makeupBefore = p->makeupDb;
    const auto delayBefore = p->currentDelay;

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p->processBlock (empty, midi);
    EXPECT_EQ (p->makeupDb, makeupBefore);
    EXPECT_TRUE (std::isfinite (p->makeupLinear));
    EXPECT_EQ (p->currentDelay, delayBefore);
}

TEST (SignalChain, MonoBusRunsOnlyTheMidBandsWithoutMidSide)
{
    auto p = preparedProcessor (1, 48000.0, 512, 0.0f);
    setAllBandsStatic (*p);
    setParameter (*p, "gain1", -6.0f);
    setParameter (*p, "freq1", 1000.0f);
    setParameter (*p, "bell1s", 0.0f);

    const Signals in { { sine (48000, 1000.0, 48000.0) }, {} };
    const auto out = process (*p, in, fixedBlocks (512));
    const auto peak = [] (const std::vector<float>& x) { float m = 0; for (size_t i = x.size() / 2; i < x.size(); ++i) m = juce::jmax (m, std::abs (x[i])); return m; };
    EXPECT_NEAR (juce::Decibels::gainToDecibels (peak (out[0]) / peak (in.main[0])), -6.0f, 0.1f);
    EXPECT_FLOAT_EQ (p->midBlend[0].load(), 1.0f);
    EXPECT_EQ (p->processedChannels, 1);

    // The side switches change nothing on a mono bus.
    setParameter (*p, "bell1m", 0.0f);
    setParameter (*p, "bell1s", 1.0f);
    const auto out2 = process (*p, in, fixedBlocks (512));
    EXPECT_NEAR (peak (out2[0]), peak (in.main[0]), 1e-3f);
}

TEST (SignalChain, MidAndSideBandsTouchOnlyTheirGroup)
{
    struct Case
    {
        bool mid, side;
        float midDb, sideDb;
    };
    const Case cases[] = { { true, false, -6.0f, 0.0f }, { false, true, 0.0f, -6.0f }, { true, true, -6.0f, -6.0f } };
    const double rate = 48000.0;
    const int length = 48000;

    // L and R chosen so that mid is a 1 kHz sine and side a 1 kHz cosine.
    const auto mid = sine (length, 1000.0, rate, 0.3f);
    const auto side = sine (length, 1000.0, rate, 0.2f, juce::MathConstants<double>::halfPi);
    Signals in { { std::vector<float> (length), std::vector<float> (length) }, {} };
    for (size_t i = 0; i < (size_t) length; ++i)
    {
        in.main[0][i] = mid[i] + side[i];
        in.main[1][i] = mid[i] - side[i];
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mid " << c.mid << " side " << c.side);
        auto p = preparedProcessor (2, rate, 512, 0.0f);
        setAllBandsStatic (*p);
        setParameter (*p, "freq1", 1000.0f);
        setParameter (*p, "gain1", -6.0f);
        setParameter (*p, "bell1m", c.mid ? 1.0f : 0.0f);
        setParameter (*p, "bell1s", c.side ? 1.0f : 0.0f);
        const auto out = process (*p, in, fixedBlocks (512));

        float outMid = 0, outSide = 0;
        for (size_t i = (size_t) length / 2; i < (size_t) length; ++i)
        {
            outMid = juce::jmax (outMid, std::abs ((out[0][i] + out[1][i]) * 0.5f));
            outSide = juce::jmax (outSide, std::abs ((out[0][i] - out[1][i]) * 0.5f));
        }
        EXPECT_NEAR (juce::Decibels::gainToDecibels (outMid / 0.3f), c.midDb, 0.1f);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (outSide / 0.2f), c.sideDb, 0.1f);
    }
}

TEST (SignalChain, InactiveBandsKeepTheirBlendFactorAndDoNothing)
{
    struct Case
    {
        const char* what;
        const char* parameter;
        float value;
    };
    const Case cases[] = {
        { "band off", "bell1on", 0.0f },
        { "group off", "bell1m", 0.0f },
        { "gain at the threshold", "gain1", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = preparedProcessor (1, 48000.0, 512, 0.0f);
        setAllBandsStatic (*p);
        setParameter (*p, "gain1", -6.0f);
        const Signals in { { noise (4800, 2) }, {} };
        process (*p, in, fixedBlocks (512));
        p->midBlend[0] = 0.25f; // a marker: an inactive band must leave it alone

        setParameter (*p, c.parameter, c.value);
        const auto out = process (*p, in, fixedBlocks (512));
        EXPECT_EQ (p->midBlend[0].load(), 0.25f);
        EXPECT_LT (maxDifference (out[0], in.main[0], 512), 1e-6f);
    }
}

TEST (SignalChain, ListenPlaysTheSelectedBandsDetectorOrTheSharedRange)
{
    const double rate = 48000.0;
    const Signals in { { noise (9600, 21) }, {} };

    // Per-band detection: the output is the input through the selected band's band-pass, undelayed.
    {
        auto p = preparedProcessor (1, rate, 480, 8.0f);
        setParameter (*p, "listen", 1.0f);
        setParameter (*p, "freq3", 2500.0f);
        setParameter (*p, "q3", 2.0f);
        p->selectedBell = 2;
        const auto out = process (*p, in, fixedBlocks (480));

        juce::dsp::IIR::Filter<float> reference (juce::dsp::IIR::Coefficients<float>::makeBandPass (rate, 2500.0f, 2.0f));
        std::vector<float> expected (in.main[0].size());
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = reference.processSample (in.main[0][i]);
        EXPECT_LT (maxDifference (out[0], expected), 1e-5f);
        EXPECT_EQ (p->makeupDb, 0.0f);
    }

    // No band selected: the processed audio stays audible.
    {
        auto p = preparedProcessor (1, rate, 480, 0.0f);
        setParameter (*p, "listen", 1.0f);
        p->selectedBell = -1;
        const auto out = process (*p, in, fixedBlocks (480));
        EXPECT_LT (maxDifference (out[0], in.main[0]), 1e-6f);
    }

    // Shared range: the range-filtered detector, in the centre of a stereo bus.
    {
        auto p = preparedProcessor (2, rate, 480, 0.0f);
        setParameter (*p, "listen", 1.0f);
        setParameter (*p, "customfreqs", 1.0f);
        setParameter (*p, "lowfreq", 300.0f);
        setParameter (*p, "highfreq", 3000.0f);
        const Signals stereo { { in.main[0], in.main[0] }, {} };
        const auto out = process (*p, stereo, fixedBlocks (480));

        juce::dsp::IIR::Filter<float> hp (juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 300.0f, 0.707f));
        juce::dsp::IIR::Filter<float> lp (juce::dsp::IIR::Coefficients<float>::makeLowPass (rate, 3000.0f, 0.707f));
        std::vector<float> expected (in.main[0].size());
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = lp.processSample (hp.processSample (in.main[0][i]));
        EXPECT_LT (maxDifference (out[0], expected), 1e-5f);
        EXPECT_LT (maxDifference (out[1], expected), 1e-5f);
    }
}

TEST (SignalChain, LookaheadChangeGlidesWithoutClicksAndMovesTheDryPathAtOnce)
{
    const double rate = 48000.0;
    auto p = preparedProcessor (1, rate, 256, 8.0f);
    const Signals in { { sine ((int) rate * 2, 440.0, rate, 0.8f) }, {} };

    const float sineStep = 0.8f * (float) (juce::MathConstants<double>::twoPi * 440.0 / rate);
    bool changed = false;
    const auto out = process (*p, in, fixedBlocks (256), [&] (int pos)
    {
        if (! changed && pos >= (int) rate)
        {
            setParameter (*p, "lookahead", 1.0f);
            changed = true;
        }
    });

    EXPECT_EQ (p->latencySamples.load(), 48);
    EXPECT_EQ (p->targetDelay, 48.0);
    float worstStep = 0.0f;
    for (size_t i = (size_t) rate; i < out[0].size(); ++i)
        worstStep = juce::jmax (worstStep, std::abs (out[0][i] - out[0][i - 1]));
    // A delay that shrinks by at most ~3.4 samples per ms raises the slope by under 10 %.
    EXPECT_LT (worstStep, sineStep * 1.1f);
}

TEST (SignalChain, MeasuredBandResponseMatchesItsComputedCurve)
{
    const double rate = 48000.0;
    const int fftOrder = 14;
    const int size = 1 << fftOrder;

    struct Case
    {
        float freq, gainDb, q;
    };
    const Case cases[] = { { 1000.0f, -6.0f, 1.0f }, { 120.0f, 3.0f, 0.5f }, { 9000.0f, -4.0f, 4.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.freq << " Hz " << c.gainDb << " dB Q " << c.q);
        auto p = preparedProcessor (1, rate, size, 0.0f);
        setAllBandsStatic (*p);
        setParameter (*p, "freq1", c.freq);
        setParameter (*p, "gain1", c.gainDb);
        setParameter (*p, "q1", c.q);

        std::vector<float> impulse ((size_t) size, 0.0f);
        impulse[0] = 1.0f;
        const auto out = process (*p, { { impulse }, {} }, fixedBlocks (size));

        std::vector<float> fftData ((size_t) size * 2, 0.0f);
        std::copy (out[0].begin(), out[0].end(), fftData.begin());
        juce::dsp::FFT fft (fftOrder);
        fft.performFrequencyOnlyForwardTransform (fftData.data());

        for (int i = 0; i < 250; i += 7)
        {
            const double f = p->responseFreqHz[i];
            const int bin = (int) std::round (f * size / rate);
            if (bin < 1 || bin >= size / 2)
                continue;
            const double binFreq = bin * rate / size;
            const float measuredDb = juce::Decibels::gainToDecibels (fftData[(size_t) bin]);
            const float computedDb = juce::Decibels::gainToDecibels ((float) p->peakFilter[0].getCoefficients().getMagnitudeForFrequency (binFreq, rate));
            EXPECT_NEAR (measuredDb, computedDb, 0.02f) << "at " << binFreq << " Hz";
            // The curve the editor draws is that same response on the grid.
            EXPECT_NEAR (p->bandResponseDb[0][i].load(), juce::Decibels::gainToDecibels ((float) p->peakFilter[0].getCoefficients().getMagnitudeForFrequency (f, rate)), 1e-3f);
        }
    }
}

TEST (SignalChain, RangesReachingPastNyquistAtLowHostRatesStayStable)
{
    // At 22.05 and 32 kHz the frequency parameters reach beyond Nyquist.
    for (double rate : { 22050.0, 32000.0 })
    {
        for (bool sharedRange : { true, false })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << (sharedRange ? "shared range" : "per band"));
            auto p = preparedProcessor (2, rate, 256, 2.0f);
            setParameter (*p, "customfreqs", sharedRange ? 1.0f : 0.0f);
            setParameter (*p, "lowfreq", 10600.0f);
            setParameter (*p, "highfreq", 21200.0f);
            setParameter (*p, "listen", 1.0f);
            setParameter (*p, "bell4on", 1.0f);
            setParameter (*p, "freq4", 22000.0f);
            setParameter (*p, "gain4", -6.0f);
            p->selectedBell = 3;

            const auto out = process (*p, stereoNoise ((int) rate, 9), fixedBlocks (256));
            for (const auto& ch : out)
                for (auto x : ch)
                    ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 4.0f);
            EXPECT_FLOAT_EQ (p->highFreqCurrent.load(), 21200.0f); // the display keeps the setting
        }
    }
}
