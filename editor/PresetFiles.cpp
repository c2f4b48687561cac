#include "PresetFiles.h"

#include <cmath>
#include <limits>
#include <vector>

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

namespace
{
/** The text's length up to the end of its root element as the framework's parser reads it, or -1
    when it holds no whole root.

    The parser says neither where the root ends nor what it left unread after it. A prefix of the
    text that stops inside the root fails to parse (unmatched tags, quotes or comments), one that
    holds the whole root parses as the whole text does, and the root's last character is a '>':
    so the root ends at the shortest prefix ending in '>' that parses, found by bisection. */
int lengthOfRoot (const juce::String& text)
{
    std::vector<int> ends;
    int length = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++length)
        if (p.getAndAdvance() == '>')
            ends.push_back (length + 1);

    const auto holdsWholeRoot = [&text] (int prefixLength) {
        juce::XmlDocument prefix (text.substring (0, prefixLength));
        return prefix.getDocumentElement() != nullptr && prefix.getLastParseError().isEmpty();
    };

    size_t low = 0, high = ends.size();
    while (low < high)
    {
        const auto middle = low + (high - low) / 2;
        if (holdsWholeRoot (ends[middle]))
            high = middle;
        else
            low = middle + 1;
    }
    return low < ends.size() ? ends[low] : -1;
}

bool isXmlSpace (juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameStart (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetter (c) || c == '_' || c == ':';
}

bool isNameChar (juce::juce_wchar c)
{
    return isNameStart (c) || juce::CharacterFunctions::isDigit (c) || c == '-' || c == '.';
}

/** True when p holds only what may follow a document's root: white space, whole comments and
    whole processing instructions. */
bool holdsOnlyMisc (juce::String::CharPointerType p)
{
    for (;;)
    {
        while (isXmlSpace (*p))
            ++p;

        if (p.isEmpty())
            return true;

        if (p.compareUpTo (juce::CharPointer_ASCII ("<!--"), 4) == 0)
        {
            p += 4;
            // A comment holds no "--" but the one that ends it.
            const auto dashes = p.indexOf (juce::CharPointer_ASCII ("--"));
            if (dashes < 0 || p[dashes + 2] != '>')
                return false;
            p += dashes + 3;
        }
        else if (p.compareUpTo (juce::CharPointer_ASCII ("<?"), 2) == 0)
        {
            p += 2;
            // An instruction opens with its target's name, and the target "xml" is the
            // declaration, which belongs only at the document's start.
            if (! isNameStart (*p))
                return false;
            auto endOfTarget = p;
            while (isNameChar (*endOfTarget))
                ++endOfTarget;
            if (juce::String (p, endOfTarget).equalsIgnoreCase ("xml"))
                return false;

            const auto close = endOfTarget.indexOf (juce::CharPointer_ASCII ("?>"));
            if (close < 0 || (close > 0 && ! isXmlSpace (*endOfTarget)))
                return false;
            p = endOfTarget + close + 2;
        }
        else
        {
            return false;
        }
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> PresetFiles::parseWholeDocument (const juce::String& text)
{
    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();
    if (xml == nullptr || document.getLastParseError().isNotEmpty())
        return {};

    // The parser reports no error when the root's own start or end tag is cut off, and ignores
    // whatever follows the root: after it, a whole document holds only white space, comments and
    // processing instructions.
    const auto rootLength = lengthOfRoot (text);
    if (rootLength < 0 || ! holdsOnlyMisc (text.getCharPointer() + rootLength))
        return {};

    // The parser also closes the root at any end tag: the root ends with its own end tag, or with
    // "/>" when it is one empty tag.
    const auto& tag = xml->getTagName();
    const auto root = text.substring (0, rootLength);
    const auto lastTag = root.substring (root.lastIndexOfChar ('<'));
    const bool endsWithEndTag = lastTag.startsWith ("</") && lastTag.endsWithChar ('>')
                                && lastTag.substring (2, lastTag.length() - 1).trim() == tag;
    // The last tag can be shorter than the root's name: the character after the name is read only
    // where there is one.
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
