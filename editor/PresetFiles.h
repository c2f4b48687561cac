#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The file side of the preset menu: the folder, the names found in it, and reading and writing
    one preset file. Preset files are the parameter tree as XML text with the root attribute
    "selectedBell"; every build reads and writes the same format. */
class PresetFiles
{
public:
    /** The folder the preset folder is made in: the user's documents folder, or on macOS the
        user's Library folder, "Audio", "Presets". */
    static juce::File defaultBaseFolder();

    /** base/DorvaneLabs/KavellaEQ, created with any missing parents; base itself when it cannot be
        created (for instance because a file of that name is in the way). */
    static juce::File choosePresetFolder (const juce::File& base = defaultBaseFolder());

    /** Names of the "*.preset" files directly in folder, without extension, in natural order. */
    static juce::StringArray presetNames (const juce::File& folder);

    /** folder/name.preset */
    static juce::File presetFile (const juce::File& folder, const juce::String& name);

    /** The preset name for a file the save dialog returned: its name up to the last dot. */
    static juce::String nameOfChosenFile (const juce::File& chosen);

    /** The parameter tree with the "selectedBell" attribute, as a preset file holds it. */
    static std::unique_ptr<juce::XmlElement> createPresetXml (juce::AudioProcessorValueTreeState& state, int selectedBell);

    /** Writes xml to folder/name.preset, replacing a file of that name. */
    static bool writePreset (const juce::XmlElement& xml, const juce::File& folder, const juce::String& name);

    /** The tree of a preset file, ready for replaceState, or an invalid tree when the file holds no
        complete parameter tree: unreadable, not XML, cut short or damaged, or another root tag.
        A stored value that is not finite takes the parameter's current value, and one outside its
        parameter's range is limited to it. */
    static juce::ValueTree readPreset (const juce::File& file, const juce::AudioProcessorValueTreeState& state);

    /** The document's root element only if the text is a whole document: the root complete, and
        after it nothing but white space, comments and processing instructions. The framework's
        parser also returns the part of a damaged document before the damage. */
    static std::unique_ptr<juce::XmlElement> parseWholeDocument (const juce::String& text);

    static constexpr const char* fileExtension = ".preset";
};
