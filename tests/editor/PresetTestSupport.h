#pragma once

#include <gtest/gtest.h>

#include <map>

#include "engine/KavellaEQAudioProcessor.h"
#include "support/ParameterChecks.h"

/** A temporary preset folder and the checks the preset tests share. */
namespace presettest
{
/** A fresh folder under the system's temporary folder, removed with its content afterwards.
    Named by a UUID: ctest runs tests in parallel processes, and a name merely unused when looked
    at could be taken by two of them at once. */
struct TemporaryFolder
{
    TemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("KavellaPresetTest-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    juce::File write (const juce::String& relativePath, const juce::String& content) const
    {
        auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        // Written through a stream, so that an empty content leaves an empty file rather than none.
        file.deleteFile();
        juce::FileOutputStream out (file);
        out.writeText (content, false, false, nullptr);
        return file;
    }

    const juce::File folder;
};

/** Every parameter's plain value by ID. */
inline std::map<juce::String, float> parameterValues (KavellaEQAudioProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            values[ranged->paramID] = p.parameters.getRawParameterValue (ranged->paramID)->load();
    return values;
}

inline float value (KavellaEQAudioProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

inline void set (KavellaEQAudioProcessor& p, const char* id, float plainValue)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

using harness::expectAllParametersFiniteAndInRange;

/** Some settings away from the defaults, so a load that takes nothing shows. */
inline void setNonDefaults (KavellaEQAudioProcessor& p)
{
    set (p, "freq3", 2500.0f);
    set (p, "gain2", -4.5f);
    set (p, "q1", 3.3f);
    set (p, "bell4on", 1.0f);
    set (p, "bell2dyn", 0.0f);
    set (p, "lookahead", 2.5f);
    set (p, "release4", 120.0f);
}
} // namespace presettest
