#include "PresetFiles.h"

#include <cmath>
#include <limits>

juce::File PresetFiles::defaultBaseFolder()
{
#if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Audio").getChildFile ("Presets");
#else
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
#endif
}

juce::File PresetFiles::choosePresetFolder (const juce::File& base)
{
    const auto candidate = base.getChildFile ("DorvaneLabs").getChildFile ("KavellaEQ");
    return candidate.createDirectory().wasOk() ? candidate : base;
}

juce::StringArray PresetFiles::presetNames (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + fileExtension))
        names.add (file.getFileNameWithoutExtension());
    names.sortNatural();
    return names;
}

juce::File PresetFiles::presetFile (const juce::File& folder, const juce::String& name)
{
    return folder.getChildFile (name + fileExtension);
}

juce::String PresetFiles::nameOfChosenFile (const juce::File& chosen)
{
    return chosen.getFileNameWithoutExtension();
}

std::unique_ptr<juce::XmlElement> PresetFiles::createPresetXml (juce::AudioProcessorValueTreeState& state, int selectedBell)
{
    auto xml = state.copyState().createXml();
    if (xml != nullptr)
        xml->setAttribute ("selectedBell", selectedBell);
    return xml;
}

bool PresetFiles::writePreset (const juce::XmlElement& xml, const juce::File& folder, const juce::String& name)
{
    return xml.writeTo (presetFile (folder, name));
}

std::unique_ptr<juce::XmlElement> PresetFiles::parseWholeDocument (const juce::String& text)
{
    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();
    if (xml == nullptr || document.getLastParseError().isNotEmpty())
        return {};

    // The parser reports no error when the root's own start or end tag is cut off, and ignores
    // whatever follows the root. A whole document ends with the root's end tag, or with "/>" when
    // the root is one empty tag.
    const auto& tag = xml->getTagName();
    const auto trimmed = text.trimEnd();
    const auto lastTag = trimmed.substring (trimmed.lastIndexOfChar ('<'));
    const bool endsWithEndTag = lastTag.startsWith ("</") && lastTag.endsWithChar ('>')
                                && lastTag.substring (2, lastTag.length() - 1).trim() == tag;
    // A cut can leave the last tag shorter than the root's name: the character after the name is
    // read only where there is one.
    const auto afterTagIndex = 1 + tag.length();
    const auto afterTagName = afterTagIndex < lastTag.length() ? lastTag[afterTagIndex] : juce::juce_wchar (0);
    const bool isOneEmptyTag = xml->getFirstChildElement() == nullptr && lastTag.endsWith ("/>")
                               && lastTag.substring (1, 1 + tag.length()) == tag
                               && (afterTagName == '/' || juce::CharacterFunctions::isWhitespace (afterTagName));
    if (! endsWithEndTag && ! isOneEmptyTag)
        return {};

    return xml;
}

juce::ValueTree PresetFiles::readPreset (const juce::File& file, const juce::AudioProcessorValueTreeState& state)
{
    if (! file.existsAsFile())
        return {};

    const auto xml = parseWholeDocument (file.loadFileAsString());

    // Another root would change the tree's type: the host's next saved state would carry it, and
    // restoring that state would then drop every parameter.
    if (xml == nullptr || ! xml->hasTagName (state.state.getType()))
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);
    for (auto child : tree)
    {
        if (! child.hasProperty ("value"))
            continue;

        const auto id = child.getProperty ("id").toString();
        auto* current = state.getRawParameterValue (id);
        if (current == nullptr)
            continue;

        // Read wide: a number beyond float's range is as unusable as an infinite one.
        const auto value = (double) child.getProperty ("value");
        const auto range = state.getParameterRange (id);
        if (! std::isfinite (value) || std::abs (value) > (double) std::numeric_limits<float>::max())
            child.setProperty ("value", current->load (std::memory_order_relaxed), nullptr);
        else if (value < (double) range.start || value > (double) range.end)
            child.setProperty ("value", juce::jlimit (range.start, range.end, (float) value), nullptr);
    }
    return tree;
}
