#pragma once

#include <juce_graphics/juce_graphics.h>

/** The three embedded typefaces, read from the font files in resources/ (the tool builds before
    the resource table, so it cannot take them from BinaryData). */
class ArtworkTypefaces
{
public:
    /** Loads Inter Bold, Lexend Deca SemiBold and Noto Sans Mono Bold from the folder. */
    explicit ArtworkTypefaces (const juce::File& resourceFolder);

    /** True when all three files were found and made into typefaces. */
    bool isComplete() const noexcept;

    juce::Font inter (float height) const;
    juce::Font lexend (float height) const;
    juce::Font mono (float height) const;

private:
    static juce::Typeface::Ptr load (const juce::File& file);

    juce::Typeface::Ptr interTypeface, lexendTypeface, monoTypeface;
};
