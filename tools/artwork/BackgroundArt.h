#pragma once

#include "ArtworkTypefaces.h"

/** The editor's background: brushed grey metal, lighter at the left, with the lettering that no
    component draws, placed from the editor's layout constants. Drawn at twice the canvas size. */
class BackgroundArt
{
public:
    static constexpr int scale = 2;

    static juce::Image render (const ArtworkTypefaces& typefaces);

private:
    static void paintMetal (juce::Image& image);
    static void paintLettering (juce::Graphics& g, const ArtworkTypefaces& typefaces);

    /** Height of a capital letter, to centre a line of text on a control by its letters. */
    static float capHeight (const juce::Font& font);

    /** Text cut into the metal: a light lip below, a faint dark rim above, then the ink. */
    static void drawEngraved (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                              float x, float baseline, juce::Justification horizontal, juce::Colour ink);
};
