/*
 * Assembles a PNG file in memory from a mask's alpha and one flat colour. The pixels become raw
 * scan lines, are compressed as a whole, and are then wrapped with the header in length-prefixed,
 * checksummed chunks. Chunk order matters: IHDR must come first and IEND last.
 */
#include "StraightAlphaPng.h"

namespace
{
void writeBigEndian (juce::OutputStream& out, juce::uint32 value)
{
    out.writeIntBigEndian ((int) value);
}
} // namespace

juce::MemoryBlock StraightAlphaPng::encode (const juce::Image& alphaMask, juce::Colour colour)
{
    const auto width = alphaMask.getWidth();
    const auto height = alphaMask.getHeight();

    // Raw scan lines, each led by filter type 0 (none).
    juce::MemoryOutputStream raw;
    for (int y = 0; y < height; ++y)
    {
        // A row therefore takes 1 + 4 * width bytes: 385 for a mask 96 pixels wide.
        raw.writeByte (0);
        for (int x = 0; x < width; ++x)
        {
            // The colour's own alpha is ignored; only the mask decides opacity.
            raw.writeByte ((char) colour.getRed());
            raw.writeByte ((char) colour.getGreen());
            raw.writeByte ((char) colour.getBlue());
            raw.writeByte ((char) alphaMask.getPixelAt (x, y).getAlpha());
        }
    }

    // GZIPCompressorOutputStream with its default window writes a zlib stream, which IDAT holds.
    juce::MemoryOutputStream compressed;
    {
        // The inner block finishes and destroys the compressor before its output is read below;
        // without that, the end of the stream could be missing.
        juce::GZIPCompressorOutputStream zlib (compressed, 9);
        zlib.write (raw.getData(), raw.getDataSize());
        zlib.flush();
    }

    juce::MemoryOutputStream header;
    writeBigEndian (header, (juce::uint32) width);
    writeBigEndian (header, (juce::uint32) height);
    header.writeByte (8); // bits per channel
    header.writeByte (6); // colour type RGBA
    header.writeByte (0); // deflate
    header.writeByte (0); // adaptive filtering
    header.writeByte (0); // not interlaced

    juce::MemoryOutputStream png;
    const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    png.write (signature, sizeof (signature));
    writeChunk (png, "IHDR", header.getData(), header.getDataSize());
    writeChunk (png, "IDAT", compressed.getData(), compressed.getDataSize());
    writeChunk (png, "IEND", nullptr, 0);
    return png.getMemoryBlock();
}

void StraightAlphaPng::writeChunk (juce::OutputStream& out, const char* type, const void* data, size_t size)
{
    // The length counts the data alone, while the checksum also covers the type: for IHDR, 13
    // bytes against 17.
    writeBigEndian (out, (juce::uint32) size);

    juce::MemoryBlock typeAndData (type, 4);
    if (size > 0)
        typeAndData.append (data, size);

    out.write (typeAndData.getData(), typeAndData.getSize());
    writeBigEndian (out, crc32 (static_cast<const juce::uint8*> (typeAndData.getData()), typeAndData.getSize(), 0));
}

// Passing an earlier result as crc continues that checksum, because the inversion here undoes the
// final one; 0 starts afresh.
juce::uint32 StraightAlphaPng::crc32 (const juce::uint8* data, size_t size, juce::uint32 crc) noexcept
{
    // The PNG chunk CRC: reflected polynomial 0xedb88320, bit by bit (the files are small).
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        // The subtraction gives all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
