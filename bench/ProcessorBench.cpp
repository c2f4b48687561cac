/*
 * Measures how much faster than real time the complete processor runs, for several sample rates,
 * block sizes and feature sets, and supplies the program's main(). Each run builds a processor,
 * gives it a bus layout and parameter values, and only then prepares it and starts timing. The
 * timed loop copies a block of ready-made noise into a work buffer and processes it there, so the
 * figure includes the cost of that copy.
 */
#include <benchmark/benchmark.h>

#include "engine/KavellaEQAudioProcessor.h"

namespace
{
// Takes the value in the parameter's own units, such as -4.5 for a gain, and converts it to the 0
// to 1 range that hosts use. The id must name an existing parameter, as the result is used
// directly.
void setParameter (KavellaEQAudioProcessor& p, const juce::String& id, float plainValue)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

// Filled by position in the registrations below, so the order of the fields matters: { true, true,
// 2 } means dynamic, makeup and a sidechain.
struct ChainSettings
{
    bool dynamic = false;
    bool makeup = false;
    int sidechainChannels = 0;
};

/** The whole processBlock on stereo audio with all four bands on in mid and side, look-ahead on.
    Reports the real-time factor: seconds of audio processed per second of CPU time. */
void runChain (benchmark::State& state, double rate, int blockSize, ChainSettings settings)
{
    // The base class reads this type in its constructor, so it has to be set before the processor
    // is built. It is put back afterwards so that later processors don't inherit it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    KavellaEQAudioProcessor p;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    // Zero disables the second input bus; any other count makes it stereo.
    layout.inputBuses.add (settings.sidechainChannels == 0 ? juce::AudioChannelSet::disabled() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    p.setBusesLayout (layout);

    const float freqs[] = { 90.0f, 450.0f, 2200.0f, 7500.0f };
    for (int b = 0; b < 4; ++b)
    {
        // Parameter ids count from 1, so b = 0 sets "bell1on" and "gain1".
        const auto n = juce::String (b + 1);
        setParameter (p, "bell" + n + "on", 1.0f);
        setParameter (p, "bell" + n + "m", 1.0f);
        setParameter (p, "bell" + n + "s", 1.0f);
        setParameter (p, "bell" + n + "dyn", settings.dynamic ? 1.0f : 0.0f);
        setParameter (p, "gain" + n, b % 2 == 0 ? -4.5f : 2.0f);
        setParameter (p, "freq" + n, freqs[b]);
    }
    setParameter (p, "lookahead", 8.0f);
    setParameter (p, "makeup", settings.makeup ? 1.0f : 0.0f);
    p.prepareToPlay (rate, blockSize);

    // Noise bursts under a slow amplitude swing keep the detectors moving.
    const int channels = p.getTotalNumInputChannels();
    const int length = (int) rate * 2;
    juce::AudioBuffer<float> source (channels, length);
    juce::Random random (42);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const float swing = 0.55f + 0.45f * std::sin ((float) i * 6.2831853f * 3.0f / (float) rate);
            source.setSample (ch, i, swing * (random.nextFloat() - 0.5f));
        }

    // processBlock() overwrites its buffer, so the source stays separate and is copied in afresh
    // for each block; otherwise the chain would process its own output.
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    int pos = 0;
    for (auto _ : state)
    {
        if (pos + blockSize > length)
            pos = 0;
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, source, ch, pos, blockSize);
        pos += blockSize;
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // A block of 512 at 48 kHz lasts about 10.7 ms; processed in 0.107 ms, it gives a factor of
    // about 100.
    state.counters["realtime_factor"] = benchmark::Counter ((double) blockSize / rate * (double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_CAPTURE (runChain, static_48k_512, 48000.0, 512, ChainSettings {});
BENCHMARK_CAPTURE (runChain, static_48k_64, 48000.0, 64, ChainSettings {});
BENCHMARK_CAPTURE (runChain, static_96k_512, 96000.0, 512, ChainSettings {});
BENCHMARK_CAPTURE (runChain, static_96k_64, 96000.0, 64, ChainSettings {});
BENCHMARK_CAPTURE (runChain, dynamic_makeup_48k_512, 48000.0, 512, ChainSettings { true, true, 0 });
BENCHMARK_CAPTURE (runChain, dynamic_makeup_sidechain_48k_512, 48000.0, 512, ChainSettings { true, true, 2 });
BENCHMARK_CAPTURE (runChain, dynamic_makeup_48k_64, 48000.0, 64, ChainSettings { true, true, 0 });
BENCHMARK_CAPTURE (runChain, dynamic_makeup_96k_512, 96000.0, 512, ChainSettings { true, true, 0 });
BENCHMARK_CAPTURE (runChain, dynamic_makeup_96k_64, 96000.0, 64, ChainSettings { true, true, 0 });

int main (int argc, char** argv)
{
    // Must outlive all the benchmarks, since it keeps JUCE's message manager and GUI systems
    // running until main() returns.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
