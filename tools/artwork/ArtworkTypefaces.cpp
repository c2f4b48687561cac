/*
 * Reads three font files once, at construction, and makes fonts of any requested height from the
 * kept typefaces. A file that fails leaves a null typeface instead of stopping, so check
 * isComplete() before asking for fonts.
 */
#include "ArtworkTypefaces.h"

ArtworkTypefaces::ArtworkTypefaces (const juce::File& resourceFolder)
    : interTypeface (load (resourceFolder.getChildFile ("Inter-Bold.ttf"))),
      lexendTypeface (load (resourceFolder.getChildFile ("LexendDeca-SemiBold.ttf"))),
      monoTypeface (load (resourceFolder.getChildFile ("NotoSansMono-Bold.ttf")))
{
}

bool ArtworkTypefaces::isComplete() const noexcept
{
    return interTypeface != nullptr && lexendTypeface != nullptr && monoTypeface != nullptr;
}

juce::Font ArtworkTypefaces::inter (float height) const { return juce::Font (interTypeface).withHeight (height); }
juce::Font ArtworkTypefaces::lexend (float height) const { return juce::Font (lexendTypeface).withHeight (height); }
juce::Font ArtworkTypefaces::mono (float height) const { return juce::Font (monoTypeface).withHeight (height); }

juce::Typeface::Ptr ArtworkTypefaces::load (const juce::File& file)
{
    juce::MemoryBlock data;

    // An empty file can load successfully, hence the second test; both cases end as null.
    if (! file.loadFileAsData (data) || data.isEmpty())
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}
