#pragma once

#include <juce_graphics/juce_graphics.h>

/** Writes an 8-bit RGBA PNG whose stored colour is exactly the one given wherever alpha > 0.
    JUCE's own PNG writer unpremultiplies 8-bit premultiplied pixels, which cannot give back an
    exact colour under partial alpha; icons that must keep one colour are written here instead. */
class StraightAlphaPng
{
public:
    /** A PNG of the mask's size: every pixel has the colour's RGB and the mask's alpha. The mask
        is a SingleChannel image (or any image, whose alpha is taken). */
    static juce::MemoryBlock encode (const juce::Image& alphaMask, juce::Colour colour);

private:
    static void writeChunk (juce::OutputStream& out, const char* type, const void* data, size_t size);
    static juce::uint32 crc32 (const juce::uint8* data, size_t size, juce::uint32 crc) noexcept;
};
