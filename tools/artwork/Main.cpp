// Draws every embedded picture into the resources folder given as the only argument. The same
// sources give the same bytes: all noise comes from fixed seeds and the encoders run at fixed
// settings.
#include "ArtworkTypefaces.h"
#include "BackgroundArt.h"
#include "GlassArt.h"
#include "HeadphonesArt.h"
#include "KnobStripArt.h"
#include "StraightAlphaPng.h"

#include <iostream>

namespace
{
bool writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // JUCE writes the bytes to a temporary file and then swaps it in, so a failed write leaves the
    // earlier picture in place.
    if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
    {
        std::cerr << "Could not write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << "Wrote " << file.getFileName() << " (" << bytes.getSize() << " bytes)\n";
    return true;
}

bool writeImage (const juce::File& file, const juce::Image& image, juce::ImageFileFormat& format)
{
    // Encoding goes to memory first: if the encoder fails, the file on disk has not been touched.
    juce::MemoryOutputStream stream;
    if (! format.writeImageToStream (image, stream))
    {
        std::cerr << "Could not encode " << file.getFileName() << "\n";
        return false;
    }
    return writeFile (file, stream.getMemoryBlock());
}
} // namespace

int main (int argc, char* argv[])
{
    // argc counts the program name too, so 2 means exactly one argument. Exit code 2 marks wrong
    // usage, 1 a failure while running.
    if (argc != 2)
    {
        std::cerr << "Usage: KavellaArtwork <resources folder>\n";
        return 2;
    }

    // getChildFile resolves a relative argument against the working directory and takes an
    // absolute one as it is.
    const juce::File resources (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const ArtworkTypefaces typefaces (resources);
    // The typefaces come from the same folder that receives the pictures; checking them here stops
    // a wrong folder before anything is written.
    if (! typefaces.isComplete())
    {
        std::cerr << "The typefaces were not found in " << resources.getFullPathName() << "\n";
        return 1;
    }

    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.92f);
    juce::PNGImageFormat png;

    // One mask serves both icons, so their shapes match pixel for pixel and only the colour
    // differs.
    const auto headphones = HeadphonesArt::renderMask();
    // The && chain stops at the first failure: later pictures are neither rendered nor written,
    // while those already written stay.
    const bool ok = writeImage (resources.getChildFile ("background.jpg"), BackgroundArt::render (typefaces), jpeg)
                    && writeImage (resources.getChildFile ("square_glass.png"), GlassArt::render(), png)
                    && writeImage (resources.getChildFile ("knob_mid.png"), KnobStripArt::render (97), png)
                    && writeImage (resources.getChildFile ("knob_small.png"), KnobStripArt::render (65), png)
                    && writeFile (resources.getChildFile ("headphonesOn.png"), StraightAlphaPng::encode (headphones, juce::Colour (108, 0, 0)))
                    && writeFile (resources.getChildFile ("headphonesOff.png"), StraightAlphaPng::encode (headphones, juce::Colour (109, 109, 109)));

    return ok ? 0 : 1;
}
