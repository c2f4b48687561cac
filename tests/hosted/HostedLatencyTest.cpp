#include "HostedBundle.h"

#include <vector>

namespace
{
struct Impulse
{
    int position;
    float height;
};

/** Impulses of different heights and signs through the first 100 ms after preparation, on both
    channels, but for one on the left only. */
std::vector<Impulse> impulsesInFirst100ms (double rate)
{
    std::vector<Impulse> impulses;
    for (const auto& [seconds, height] : { std::pair { 0.0, 0.8f }, { 0.002, -0.5f }, { 0.01, 0.75f }, { 0.05, 1.0f }, { 0.099, -0.25f } })
        impulses.push_back ({ (int) (seconds * rate), height });
    return impulses;
}

class HostedLatency : public HostedBundle
{
protected:
    /** Prepares the instance and waits for the host to learn the latency, which the plug-in tells
        it through a restart request on the message thread. */
    static void prepareAndWaitForLatency (juce::AudioPluginInstance& instance, double rate, int blockSize, int latency)
    {
        instance.prepareToPlay (rate, blockSize);
        for (int i = 0; i < 100 && instance.getLatencySamples() != latency; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    /** Plays the first 100 ms after preparation: the impulses in, the output out, per channel. */
    static std::vector<std::vector<float>> playImpulses (juce::AudioPluginInstance& instance, double rate, int blockSize)
    {
        const int length = (int) (rate * 0.1);
        const int numChannels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
        std::vector<std::vector<float>> output (2, std::vector<float> ((size_t) length));
        const auto impulses = impulsesInFirst100ms (rate);

        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += blockSize)
        {
            const int n = juce::jmin (blockSize, length - start);
            buffer.setSize (numChannels, n, false, false, true);
            buffer.clear();
            for (size_t k = 0; k < impulses.size(); ++k)
                if (impulses[k].position >= start && impulses[k].position < start + n)
                    for (int ch = 0; ch < (k == 2 ? 1 : 2); ++ch)
                        buffer.setSample (ch, impulses[k].position - start, impulses[k].height);

            instance.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, output[(size_t) ch].begin() + start);
        }
        return output;
    }

    /** Each impulse comes out exactly a latency later, with its height within the given gain
        tolerance; every other output sample is silent. */
    static void expectImpulsesAtTheLatency (const std::vector<std::vector<float>>& output, double rate, int latency, float tolerance)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            std::vector<float> expected (output[(size_t) ch].size(), 0.0f);
            const auto impulses = impulsesInFirst100ms (rate);
            for (size_t k = 0; k < impulses.size(); ++k)
                if ((ch == 0 || k != 2) && impulses[k].position + latency < (int) expected.size())
                    expected[(size_t) (impulses[k].position + latency)] = impulses[k].height;

            int misplaced = 0;
            float worst = 0.0f;
            for (size_t i = 0; i < expected.size(); ++i)
            {
                const float got = output[(size_t) ch][i];
                if (expected[i] == 0.0f)
                    misplaced += got != 0.0f ? 1 : 0;
                else
                    worst = juce::jmax (worst, std::abs (got / expected[i] - 1.0f));
            }
            EXPECT_EQ (misplaced, 0) << "channel " << ch << ": samples away from the delayed impulses";
            EXPECT_LE (worst, tolerance) << "channel " << ch;
        }
    }
};

TEST_F (HostedLatency, ImpulsesInTheFirst100msAfterPreparationComeOutExactlyAtTheReportedLatency)
{
    const struct
    {
        double rate;
        int blockSize;
        bool makeup;
        int latency;
    } cases[] = {
        { 44100.0, 512, false, 353 },
        { 48000.0, 512, false, 384 },
        { 48000.0, 64, true, 384 },
        { 96000.0, 1024, false, 768 },
        { 96000.0, 480, true, 768 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, block " << c.blockSize << (c.makeup ? ", make-up on" : ", make-up off"));
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        parameter (*instance, "Make-up gain")->setValueNotifyingHost (c.makeup ? 1.0f : 0.0f);

        prepareAndWaitForLatency (*instance, c.rate, c.blockSize, c.latency);
        EXPECT_EQ (instance->getLatencySamples(), c.latency);
        // The make-up moves by a few hundredths of a dB at most in the first 100 ms.
        expectImpulsesAtTheLatency (playImpulses (*instance, c.rate, c.blockSize), c.rate, c.latency, c.makeup ? 0.01f : 0.0f);
        instance->releaseResources();
    }
}

TEST_F (HostedLatency, AfterARateChangeImpulsesComeOutExactlyAtTheNewLatency)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    parameter (*instance, "Make-up gain")->setValueNotifyingHost (0.0f);
    prepareAndWaitForLatency (*instance, 48000.0, 512, 384);

    // Half a second of playing with a look-ahead change half-way through, so the glide is under way.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (7);
    for (int block = 0; block < 47; ++block)
    {
        if (block == 40)
            parameter (*instance, "Look-ahead")->setValueNotifyingHost (normalisedPosition (continuousParameters[2], 2.0f));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        instance->processBlock (buffer, midi);
    }
    parameter (*instance, "Look-ahead")->setValueNotifyingHost (normalisedPosition (continuousParameters[2], 8.0f));
    instance->releaseResources();

    for (const auto& [rate, latency] : { std::pair { 96000.0, 768 }, { 44100.0, 353 } })
    {
        SCOPED_TRACE (testing::Message() << "to " << rate << " Hz");
        prepareAndWaitForLatency (*instance, rate, 512, latency);
        EXPECT_EQ (instance->getLatencySamples(), latency);
        expectImpulsesAtTheLatency (playImpulses (*instance, rate, 512), rate, latency, 0.0f);
        instance->releaseResources();
    }
}
} // namespace
