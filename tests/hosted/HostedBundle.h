#pragma once

// The fixture that loads the built VST3 bundle, shared by the hosted test files. It lives outside
// any anonymous namespace so that every file's TEST_F (HostedBundle, ...) names the same fixture.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>

#include "ReferenceSignal.h"

// Loads the built VST3 bundle in-process, the way a host does, and checks what a host sees:
// the description, the parameters with their texts, the buses and layouts, saved state and
// processing. Everything goes through juce::VST3PluginFormat, none through the plug-in's classes.
// Every hosted test file shares the one fixture class, so nothing here is file-local.

struct ContinuousParameter
{
    const char* name;
    float start;
    float end;
    float skew;
    float defaultValue;
    const char* defaultText;
};

// The 23 continuous parameters in the order hosts list them.
inline const ContinuousParameter continuousParameters[] = {
    { "Low Freq", 21.0f, 10600.0f, 0.25f, 43.0f, "43Hz" },
    { "High Freq", 42.0f, 21200.0f, 0.4f, 270.0f, "270Hz" },
    { "Look-ahead", 0.0f, 10.0f, 0.6f, 8.0f, "8.0ms" },
    { "Bell 1 Frequency", 20.0f, 22000.0f, 0.25f, 80.0f, "80Hz" },
    { "Bell 1 Gain", -6.0f, 3.0f, 1.0f, 0.0f, "0.0dB" },
    { "Bell 1 Q", 0.1f, 10.0f, 0.3f, 1.0f, "1.00" },
    { "Attack 1", 0.0f, 75.0f, 0.6f, 65.0f, "65.0ms" },
    { "Release 1", 10.0f, 300.0f, 0.6f, 62.0f, "62.0ms" },
    { "Bell 2 Frequency", 20.0f, 22000.0f, 0.25f, 400.0f, "400Hz" },
    { "Bell 2 Gain", -6.0f, 3.0f, 1.0f, 0.0f, "0.0dB" },
    { "Bell 2 Q", 0.1f, 10.0f, 0.3f, 1.0f, "1.00" },
    { "Attack 2", 0.0f, 75.0f, 0.6f, 50.0f, "50.0ms" },
    { "Release 2", 10.0f, 300.0f, 0.6f, 55.0f, "55.0ms" },
    { "Bell 3 Frequency", 20.0f, 22000.0f, 0.25f, 2000.0f, "2000Hz" },
    { "Bell 3 Gain", -6.0f, 3.0f, 1.0f, 0.0f, "0.0dB" },
    { "Bell 3 Q", 0.1f, 10.0f, 0.3f, 1.0f, "1.00" },
    { "Attack 3", 0.0f, 75.0f, 0.6f, 35.0f, "35.0ms" },
    { "Release 3", 10.0f, 300.0f, 0.6f, 45.0f, "45.0ms" },
    { "Bell 4 Frequency", 20.0f, 22000.0f, 0.25f, 8000.0f, "8000Hz" },
    { "Bell 4 Gain", -6.0f, 3.0f, 1.0f, 0.0f, "0.0dB" },
    { "Bell 4 Q", 0.1f, 10.0f, 0.3f, 1.0f, "1.00" },
    { "Attack 4", 0.0f, 75.0f, 0.6f, 20.0f, "20.0ms" },
    { "Release 4", 10.0f, 300.0f, 0.6f, 35.0f, "35.0ms" },
};

struct SwitchParameter
{
    const char* name;
    bool defaultOn;
};

// The 23 switches, listed after the continuous parameters.
inline const SwitchParameter switchParameters[] = {
    { "Bell 1 Mid", true },
    { "Bell 1 Side", true },
    { "Bell 1 Dynamic", true },
    { "Bell 1 On", true },
    { "Bell 2 Mid", true },
    { "Bell 2 Side", true },
    { "Bell 2 Dynamic", true },
    { "Bell 2 On", false },
    { "Bell 3 Mid", true },
    { "Bell 3 Side", true },
    { "Bell 3 Dynamic", true },
    { "Bell 3 On", false },
    { "Bell 4 Mid", true },
    { "Bell 4 Side", true },
    { "Bell 4 Dynamic", true },
    { "Bell 4 On", false },
    { "Make-up gain", true },
    { "Custom Frequencies", false },
    { "Same as bell", true },
    { "Sidechain Listen", false },
    { "Bypass", false },
    { "Sidechain", false },
    { "Sidechain disable", false },
};

inline constexpr int numContinuous = (int) std::size (continuousParameters);
inline constexpr int numPluginParameters = numContinuous + (int) std::size (switchParameters);

/** Host position 0..1 of a plain value: the framework's skewed mapping, computed independently. */
inline float normalisedPosition (const ContinuousParameter& p, float plainValue)
{
    return std::pow ((plainValue - p.start) / (p.end - p.start), p.skew);
}

inline int indexOfName (const char* name)
{
    for (int i = 0; i < numContinuous; ++i)
        if (juce::String (continuousParameters[i].name) == name)
            return i;
    for (int i = 0; i < (int) std::size (switchParameters); ++i)
        if (juce::String (switchParameters[i].name) == name)
            return numContinuous + i;
    return -1;
}

inline juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& mainIn,
                                              const juce::AudioChannelSet& sidechain,
                                              const juce::AudioChannelSet& mainOut)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (mainIn);
    layout.inputBuses.add (sidechain);
    layout.outputBuses.add (mainOut);
    return layout;
}

inline juce::String describe (const juce::AudioProcessor::BusesLayout& layout)
{
    juce::StringArray parts;
    for (auto* buses : { &layout.inputBuses, &layout.outputBuses })
        for (auto& set : *buses)
            parts.add (set.isDisabled() ? "disabled" : set.getDescription());
    return parts.joinIntoString (" / ");
}

class HostedBundle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, KAVELLA_VST3_BUNDLE);
        ASSERT_EQ (found.size(), 1) << "plug-in types found in " << KAVELLA_VST3_BUNDLE;
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    /** The host's view of one of the plug-in's parameters, by name. */
    static juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& instance, const char* name)
    {
        const auto index = indexOfName (name);
        if (index < 0)
            throw std::invalid_argument (std::string ("no parameter named ") + name);
        return instance.getParameters()[index];
    }

    /** Mono in and out with the side-chain off, the way a VST3 host gets there: first with a mono
        side-chain arrangement, then switching the side-chain off, which keeps its mono arrangement. */
    static bool setMonoWithoutSidechain (juce::AudioPluginInstance& instance)
    {
        const auto mono = juce::AudioChannelSet::mono();
        return instance.setBusesLayout (makeLayout (mono, mono, mono))
               && instance.setBusesLayout (makeLayout (mono, juce::AudioChannelSet::disabled(), mono));
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};
