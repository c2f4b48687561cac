#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/KavellaEQAudioProcessor.h"

/** Builds processors the way a host of a given format would, and drives them with signals. */
namespace harness
{
/** Constructs the processor as if the given format wrapper hosted it. */
inline std::unique_ptr<KavellaEQAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<KavellaEQAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

/** Sets the main bus to mono or stereo and the side-chain to 0 (disabled), 1 or 2 channels. */
inline bool setLayout (KavellaEQAudioProcessor& p, int mainChannels, int sidechainChannels)
{
    const auto set = [] (int n) { return n == 0 ? juce::AudioChannelSet::disabled() : juce::AudioChannelSet::canonicalChannelSet (n); };
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set (mainChannels));
    layout.inputBuses.add (set (sidechainChannels));
    layout.outputBuses.add (set (mainChannels));
    return p.setBusesLayout (layout);
}

inline void setParameter (KavellaEQAudioProcessor& p, const juce::String& id, float plainValue)
{
    auto* param = p.parameters.getParameter (id);
    jassert (param != nullptr);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

/** Every band at full strength, so the chain's result does not depend on the detectors. */
inline void setAllBandsStatic (KavellaEQAudioProcessor& p)
{
    for (int b = 1; b <= 4; ++b)
        setParameter (p, "bell" + juce::String (b) + "dyn", 0.0f);
}

inline std::vector<float> noise (int numSamples, juce::int64 seed, float amplitude = 0.5f)
{
    juce::Random random (seed);
    std::vector<float> v ((size_t) numSamples);
    for (auto& x : v)
        x = amplitude * (random.nextFloat() * 2.0f - 1.0f);
    return v;
}

inline std::vector<float> sine (int numSamples, double frequencyHz, double sampleRate, float amplitude = 0.5f, double phase = 0.0)
{
    std::vector<float> v ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        v[(size_t) i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequencyHz * i / sampleRate + phase);
    return v;
}

/** Channel signals in, processed channel signals out, in blocks whose sizes come from nextBlockSize.
    Side-chain channels, if given, follow the main channels in the host buffer. */
struct Signals
{
    std::vector<std::vector<float>> main;
    std::vector<std::vector<float>> sidechain;
};

inline std::vector<std::vector<float>> process (KavellaEQAudioProcessor& p,
                                                const Signals& input,
                                                const std::function<int()>& nextBlockSize,
                                                const std::function<void (int)>& beforeBlock = {})
{
    const int mainCount = (int) input.main.size();
    const int scCount = p.getTotalNumInputChannels() - mainCount;
    const int total = juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    const int length = (int) input.main[0].size();

    auto output = input.main;
    juce::AudioBuffer<float> buffer (total, juce::jmax (1, length));
    juce::MidiBuffer midi;

    int pos = 0;
    while (pos < length)
    {
        const int n = juce::jmin (nextBlockSize(), length - pos);
        if (beforeBlock)
            beforeBlock (pos);

        buffer.setSize (total, n, false, false, true);
        buffer.clear();
        for (int ch = 0; ch < mainCount; ++ch)
            buffer.copyFrom (ch, 0, input.main[(size_t) ch].data() + pos, n);
        for (int ch = 0; ch < scCount && ch < (int) input.sidechain.size(); ++ch)
            buffer.copyFrom (mainCount + ch, 0, input.sidechain[(size_t) ch].data() + pos, n);

        p.processBlock (buffer, midi);

        for (int ch = 0; ch < mainCount; ++ch)
            std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, output[(size_t) ch].begin() + pos);
        pos += n;
    }
    return output;
}

inline std::function<int()> fixedBlocks (int size)
{
    return [size] { return size; };
}

/** The largest sample-by-sample difference between a and b over [from, to). */
inline float maxDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from = 0, size_t to = SIZE_MAX)
{
    float worst = 0.0f;
    for (size_t i = from; i < juce::jmin (to, a.size(), b.size()); ++i)
        worst = juce::jmax (worst, std::abs (a[i] - b[i]));
    return worst;
}

/** x delayed by d samples, with zeros before the start. */
inline std::vector<float> delayed (const std::vector<float>& x, int d)
{
    std::vector<float> y (x.size(), 0.0f);
    for (size_t i = (size_t) d; i < x.size(); ++i)
        y[i] = x[i - (size_t) d];
    return y;
}
} // namespace harness
