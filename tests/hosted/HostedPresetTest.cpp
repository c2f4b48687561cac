#include "HostedBundle.h"

#include <map>

// A preset made from the hosted bundle's saved state loads unchanged into the in-process
// processor. The hosted side has its own framework copy and cannot hold our processor, so the
// preset goes through a file into a small program that links it (KavellaPresetProbe).

namespace
{
/** The plug-in's own state inside a VST3 host's state: the host keeps it, base64-encoded, as the
    text of an "IComponent" element. */
std::unique_ptr<juce::XmlElement> pluginStateInside (const juce::MemoryBlock& hostState)
{
    const auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return {};

    juce::MemoryBlock pluginState;
    if (! pluginState.fromBase64Encoding (component->getAllSubText().trim()))
        return {};
    return juce::AudioProcessor::getXmlFromBinary (pluginState.getData(), (int) pluginState.getSize());
}

/** A preset as the editor writes it: the parameter tree with the selected band. The saved state's
    editor size and preset name are left out, as a fresh tree carries neither. */
std::unique_ptr<juce::XmlElement> presetFromHostState (const juce::MemoryBlock& hostState, int selectedBell)
{
    auto xml = pluginStateInside (hostState);
    if (xml != nullptr)
    {
        for (const auto* editorOnly : { "uiWidth", "uiHeight", "presetName" })
            xml->removeAttribute (editorOnly);
        xml->setAttribute ("selectedBell", selectedBell);
    }
    return xml;
}

// A suite of its own: the shared fixture class is a distinct class in each test file.
class HostedPreset : public HostedBundle
{
};

struct ProbedParameter
{
    juce::String id;
    float plainValue = 0.0f;
    float position = 0.0f;
    juce::String text;
};
} // namespace

TEST_F (HostedPreset, PresetSavedFromTheHostedStateLoadsIntoTheInProcessProcessorUnchanged)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const struct
    {
        const char* name;
        float plainValue;
    } continuousChanges[] = {
        { "High Freq", 5000.0f },
        { "Look-ahead", 1.3f },
        { "Bell 2 Frequency", 733.7f },
        { "Bell 3 Gain", -2.7f },
        { "Bell 4 Q", 0.37f },
        { "Attack 1", 12.3f },
    };
    for (const auto& c : continuousChanges)
        parameter (*instance, c.name)->setValueNotifyingHost (normalisedPosition (continuousParameters[indexOfName (c.name)], c.plainValue));
    for (const auto* name : { "Bell 3 On", "Custom Frequencies" })
        parameter (*instance, name)->setValueNotifyingHost (1.0f);
    parameter (*instance, "Bell 1 Side")->setValueNotifyingHost (0.0f);

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    const auto preset = presetFromHostState (state, 2);
    ASSERT_NE (preset, nullptr);
    ASSERT_EQ (preset->getTagName(), "PARAMETERS");
    ASSERT_EQ (preset->getNumChildElements(), numPluginParameters);

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("Hosted", ".preset", false);
    ASSERT_TRUE (preset->writeTo (file));

    juce::ChildProcess probe;
    ASSERT_TRUE (probe.start (juce::StringArray { KAVELLA_PRESET_PROBE, file.getFullPathName() }, juce::ChildProcess::wantStdOut));
    const auto output = probe.readAllProcessOutput();
    ASSERT_TRUE (probe.waitForProcessToFinish (60000));
    EXPECT_EQ (probe.getExitCode(), 0u);
    file.deleteFile();

    auto lines = juce::StringArray::fromLines (output.trimEnd());
    ASSERT_EQ (lines.size(), 1 + numPluginParameters) << output;
    EXPECT_EQ (lines[0], "selectedBell\t2");

    const auto& hostedParameters = instance->getParameters();
    std::map<juce::String, ProbedParameter> probedById;
    for (int i = 0; i < numPluginParameters; ++i)
    {
        const auto fields = juce::StringArray::fromTokens (lines[i + 1], "\t", {});
        ASSERT_EQ (fields.size(), 4) << lines[i + 1];
        const ProbedParameter probed { fields[0], fields[1].getFloatValue(), fields[2].getFloatValue(), fields[3] };
        SCOPED_TRACE (probed.id);
        probedById[probed.id] = probed;

        const auto* stored = preset->getChildByAttribute ("id", probed.id);
        ASSERT_NE (stored, nullptr);
        EXPECT_EQ (probed.plainValue, (float) stored->getDoubleAttribute ("value"));
        EXPECT_NEAR (probed.position, hostedParameters[i]->getValue(), 1.0e-6f);
        EXPECT_EQ (probed.text, hostedParameters[i]->getCurrentValueAsText());
    }

    // The preset carried the changes, not just the defaults both sides start with.
    const std::pair<const char*, const char*> changed[] = {
        { "highfreq", "5000Hz" },
        { "lookahead", "1.3ms" },
        { "freq2", "733.7Hz" },
        { "gain3", "-2.7dB" },
        { "q4", "0.37" },
        { "attack1", "12.3ms" },
        { "bell3on", "On" },
        { "customfreqs", "On" },
        { "bell1s", "Off" },
    };
    for (const auto& [id, text] : changed)
        EXPECT_EQ (probedById[id].text, text) << id;
}
