#include "HostedBundle.h"
#include "../support/ListeningMeasures.h"

#include <functional>
#include <vector>

// Jumps of a setting in one block, heard through the hosted bundle as a listener would: the
// peak for a bang, the content above 2 kHz for a click.

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

void apply (juce::AudioPluginInstance& instance, const Settings& settings)
{
    for (const auto& [name, value] : settings)
    {
        const auto index = indexOfName (name);
        ASSERT_GE (index, 0) << name;
        auto* param = instance.getParameters()[index];
        param->setValueNotifyingHost (index < numContinuous ? normalisedPosition (continuousParameters[index], value) : value);
    }
}

/** Stereo in blocks of blockSize from the start; changes may set parameters before each block.
    Returns the left channel. */
std::vector<float> render (juce::AudioPluginInstance& instance, double rate, int blockSize,
                           const std::function<float (int channel, int sample)>& input, int length,
                           const std::function<void (int)>& changes)
{
    EXPECT_TRUE (instance.setBusesLayout (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo())));
    instance.prepareToPlay (rate, blockSize);
    std::vector<float> left ((size_t) length);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int pos = 0; pos + blockSize <= length; pos += blockSize)
    {
        changes (pos);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, input (ch, pos + i));
        instance.processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize, left.begin() + pos);
    }
    instance.releaseResources();
    return left;
}

using listening::clickContent;
using listening::peakOf;

float noiseSample (int channel, int sample)
{
    // Uniform noise of 0.1 RMS, the same for every run.
    std::uint32_t state = 2654435761u * (std::uint32_t) (sample * 2 + channel + 1);
    state ^= state >> 13;
    state *= 0x5bd1e995u;
    state ^= state >> 15;
    return 0.173f * ((float) (state & 0xffffu) / 32767.5f - 1.0f);
}
} // namespace

// With "Sidechain Listen" on, the output is the detector signal. A jump of a detector filter used
// to ring through it at up to +30 dBFS; around the jump the output now stays within twice the
// larger of its steady levels before and after.
TEST_F (HostedBundle, ListenedDetectorJumpsStayWithinTwiceTheSteadyLevel)
{
    struct Case
    {
        const char* what;
        Settings from, to;
    };
    const Case cases[] = {
        { "band 1: 20 kHz to 20 Hz at Q 10", { { "Bell 1 Frequency", 20000 }, { "Bell 1 Q", 10 } }, { { "Bell 1 Frequency", 20 } } },
        { "range: low edge 10.6 kHz to 21 Hz",
          { { "Custom Frequencies", 1 }, { "Low Freq", 10600 }, { "High Freq", 21200 } }, { { "Low Freq", 21 } } },
        { "range: high edge 21.2 kHz to 42 Hz",
          { { "Custom Frequencies", 1 }, { "Low Freq", 21 }, { "High Freq", 21200 } }, { { "High Freq", 42 } } },
    };

    for (double rate : { 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << c.what);
            auto instance = createInstance();
            ASSERT_NE (instance, nullptr);
            const Settings common { { "Look-ahead", 0 }, { "Make-up gain", 0 }, { "Bell 1 Dynamic", 0 }, { "Sidechain Listen", 1 } };
            apply (*instance, common);
            apply (*instance, c.from);

            const int block = 512;
            const int jumpAt = block * (int) (rate / block);
            const auto second = (size_t) rate;
            const auto out = render (*instance, rate, block, noiseSample, jumpAt + (int) (2 * second), [&] (int pos)
            {
                if (pos == jumpAt)
                    apply (*instance, c.to);
            });

            const auto at = (size_t) jumpAt;
            const float before = peakOf (out, at - second / 2, at), after = peakOf (out, at + second, at + 2 * second);
            EXPECT_GT (juce::jmax (before, after), 0.001f) << "the detector is heard";
            EXPECT_LE (peakOf (out, at, at + second), 2.0f * juce::jmax (before, after)) << "steady " << before << " / " << after;
        }
}

// A preset load can bring a band's frequency and its gain to the audio thread a few blocks apart.
// A 0.5 sine at 100 Hz; band 1 jumps from 5 kHz to 100 Hz at +3 dB, then to -6 dB 2 or 4 ms
// later, while the first jump still fades: no more click than either jump alone.
TEST_F (HostedBundle, ASecondBandJumpDuringAFadeDoesNotClick)
{
    for (double rate : { 48000.0, 96000.0 })
    {
        const int block = 48;
        const int jumpAt = block * (int) (0.5 * rate / block);
        const int length = jumpAt + (int) (0.1 * rate);
        const auto tone = [rate] (int, int sample) { return 0.5f * (float) std::sin (2.0 * 3.141592653589793 * 100.0 * sample / rate); };
        const Settings common { { "Look-ahead", 0 }, { "Make-up gain", 0 }, { "Bell 1 Dynamic", 0 }, { "Bell 1 Q", 1 } };
        const Settings start { { "Bell 1 Frequency", 5000 }, { "Bell 1 Gain", 3 } };
        const Settings moved { { "Bell 1 Frequency", 100 }, { "Bell 1 Gain", 3 } };
        const Settings cut { { "Bell 1 Gain", -6 } };

        // From `from`, the first jump at jumpAt (unless null) and the second at secondAt.
        const auto run = [&] (const Settings& from, const Settings* first, int secondAt)
        {
            auto instance = createInstance();
            apply (*instance, common);
            apply (*instance, from);
            return render (*instance, rate, block, tone, length, [&] (int pos)
            {
                if (first != nullptr && pos == jumpAt)
                    apply (*instance, *first);
                if (pos == secondAt)
                    apply (*instance, cut);
            });
        };

        const auto from = (size_t) (jumpAt - (int) (0.005 * rate)), to = (size_t) (jumpAt + (int) (0.05 * rate));
        const double firstAlone = clickContent (run (start, &moved, -1), from, to, rate);
        for (double ms : { 2.0, 4.0 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, second jump after " << ms << " ms");
            const int secondAt = jumpAt + block * juce::roundToInt (ms * 0.001 * rate / block);
            const double secondAlone = clickContent (run (moved, nullptr, secondAt), from, to, rate);
            const double both = clickContent (run (start, &moved, secondAt), from, to, rate);
            EXPECT_LE (both, 2.0 * juce::jmax (firstAlone, secondAlone));
        }
    }
}

// Block-accurate automation stepping band 1 back and forth by steps small enough to carry the
// filters' state over pumped the hosted bundle's output up to 1e15 and more. A 0.5 sine between
// the two frequencies: the output stays within twice its peak times the larger steady gain.
TEST_F (HostedBundle, RepeatedSmallStepsOfAutomationStayWithinTheSteadyLevels)
{
    struct Case
    {
        const char* what;
        Settings common, a, b;
        int blockSize, blocksPerStep;
        double toneHz;
        float bound;
    };
    const Settings staticBand { { "Bell 1 Dynamic", 0 }, { "Bell 1 Gain", 3 }, { "Bell 1 Q", 10 } };
    const Settings dynamicBand { { "Bell 1 Dynamic", 1 }, { "Bell 1 Gain", 3 }, { "Bell 1 Q", 10 } };
    const Settings listened { { "Bell 1 Dynamic", 1 }, { "Bell 1 Gain", 3 }, { "Bell 1 Q", 10 }, { "Sidechain Listen", 1 } };
    const float boosted = 2.0f * 0.5f * 1.4125376f, unity = 2.0f * 0.5f;
    const Case cases[] = {
        { "30 <-> 60 Hz every block of 256", staticBand, { { "Bell 1 Frequency", 30 } }, { { "Bell 1 Frequency", 60 } }, 256, 1, 42.4, boosted },
        { "60 <-> 120 Hz every 2nd block of 64", staticBand, { { "Bell 1 Frequency", 60 } }, { { "Bell 1 Frequency", 120 } }, 64, 2, 84.9, boosted },
        { "dynamic, 40 <-> 20 Hz every 3rd block of 256", dynamicBand, { { "Bell 1 Frequency", 40 } }, { { "Bell 1 Frequency", 20 } }, 256, 3, 28.3, boosted },
        { "listened band-pass, 40 <-> 20 Hz every 3rd block of 256", listened, { { "Bell 1 Frequency", 40 } }, { { "Bell 1 Frequency", 20 } }, 256, 3, 28.3, unity },
        { "listened range, low edge 30 <-> 60 Hz every block of 256", { { "Custom Frequencies", 1 }, { "Sidechain Listen", 1 }, { "High Freq", 21200 } },
          { { "Low Freq", 30 } }, { { "Low Freq", 60 } }, 256, 1, 42.4, unity },
    };

    for (double rate : { 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << c.what);
            auto instance = createInstance();
            ASSERT_NE (instance, nullptr);
            apply (*instance, { { "Look-ahead", 0 }, { "Make-up gain", 0 } });
            apply (*instance, c.common);
            apply (*instance, c.a);

            const auto tone = [&] (int, int sample) { return 0.5f * (float) std::sin (2.0 * 3.141592653589793 * c.toneHz * sample / rate); };
            bool atB = false;
            const auto out = render (*instance, rate, c.blockSize, tone, (int) (0.9 * rate), [&] (int pos)
            {
                if (pos > 0 && (pos / c.blockSize) % c.blocksPerStep == 0)
                {
                    atB = ! atB;
                    apply (*instance, atB ? c.b : c.a);
                }
            });

            EXPECT_TRUE (listening::allFinite (out));
            EXPECT_LE (peakOf (out, 0, out.size()), c.bound);
        }
}

// A small step of band 1 on a 0.5 tone at 100 Hz glides to its design: no edge for a click above
// 2 kHz, and no swell above the steady levels on either side or the tone itself. Taken at once,
// the steps that change the damping clicked up to 0.009 and swelled 4.5 dB.
TEST_F (HostedBundle, ASmallStepOfABandGlidesWithoutAClickOrASwell)
{
    struct Case
    {
        const char* what;
        Settings from, to;
    };
    const Case cases[] = {
        { "one octave down at Q 10", { { "Bell 1 Frequency", 100 }, { "Bell 1 Q", 10 }, { "Bell 1 Gain", 3 } }, { { "Bell 1 Frequency", 50 } } },
        { "Q 10 to 2.5, +3 dB", { { "Bell 1 Frequency", 100 }, { "Bell 1 Q", 10 }, { "Bell 1 Gain", 3 } }, { { "Bell 1 Q", 2.5f } } },
        { "Q 2.5 to 10, -6 dB", { { "Bell 1 Frequency", 100 }, { "Bell 1 Q", 2.5f }, { "Bell 1 Gain", -6 } }, { { "Bell 1 Q", 10 } } },
        { "gain -6 to -3 dB at Q 10", { { "Bell 1 Frequency", 100 }, { "Bell 1 Q", 10 }, { "Bell 1 Gain", -6 } }, { { "Bell 1 Gain", -3 } } },
    };

    for (double rate : { 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << c.what);
            auto instance = createInstance();
            ASSERT_NE (instance, nullptr);
            apply (*instance, { { "Look-ahead", 0 }, { "Make-up gain", 0 }, { "Bell 1 Dynamic", 0 } });
            apply (*instance, c.from);

            const int block = 64;
            const int stepAt = block * (int) (rate / block);
            const auto tone = [rate] (int, int sample) { return 0.5f * (float) std::sin (2.0 * 3.141592653589793 * 100.0 * sample / rate); };
            const auto out = render (*instance, rate, block, tone, stepAt + (int) rate, [&] (int pos)
            {
                if (pos == stepAt)
                    apply (*instance, c.to);
            });

            const auto at = (size_t) stepAt, tenth = (size_t) (0.1 * rate);
            const float steady = juce::jmax (0.5f, peakOf (out, at - 2 * tenth, at), peakOf (out, out.size() - 2 * tenth, out.size()));
            EXPECT_LE (peakOf (out, at, at + tenth), 1.1f * steady);
            EXPECT_LE (clickContent (out, at, at + tenth, rate), 5.0e-4);
        }
}
