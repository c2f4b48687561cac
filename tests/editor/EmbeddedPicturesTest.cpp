/*
 * Decodes the pictures compiled into the program through BinaryData and checks their size, alpha,
 * frame layout, exact colours and contrast. The tests share no state: some hand an EmbeddedPicture
 * to decode, others load their data directly. Pixels are mostly read with getPixelAt, but the icon
 * colours are read raw because they must match to the last bit. framesEqual and meanBrightness
 * expect a decoded image, so validity is asserted before they are called.
 */
#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
struct EmbeddedPicture
{
    const char* name;
    const char* data;
    int size;
};

// The format is recognised from the bytes, not from the name. Bytes that cannot be decoded give an
// invalid image, so callers test isValid() first.
juce::Image decode (const EmbeddedPicture& picture)
{
    return juce::ImageFileFormat::loadFrom (picture.data, (size_t) picture.size);
}

// Mean brightness of a column band, over the whole height.
float meanBrightness (const juce::Image& image, int x0, int x1)
{
    // x1 is excluded, so 0 to 156 covers 156 columns. The band must hold at least one pixel, as
    // the sum is divided by the pixel count.
    double sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = x0; x < x1; ++x)
            sum += image.getPixelAt (x, y).getPerceivedBrightness();
    return (float) (sum / ((double) image.getHeight() * (x1 - x0)));
}

// Frames are square and stacked downwards, so the strip's width is also the frame height: in a
// strip 97 wide, frame 2 starts at row 194. Both numbers must lie inside the strip, because
// getPixelAt returns transparent outside it and two such frames would count as equal.
bool framesEqual (const juce::Image& strip, int frameA, int frameB)
{
    const auto side = strip.getWidth();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (strip.getPixelAt (x, frameA * side + y) != strip.getPixelAt (x, frameB * side + y))
                return false;
    return true;
}
} // namespace

TEST (EmbeddedPictures, DecodeAtTheSizesTheEditorDrawsThemAt)
{
    // The background is twice the 780 x 450 canvas in each direction, and the strips are 129
    // frames high: 97 * 129 = 12513 and 65 * 129 = 8385.
    const struct
    {
        EmbeddedPicture picture;
        int width, height;
        bool hasAlpha;
    } cases[] = {
        { { "background.jpg", BinaryData::background_jpg, BinaryData::background_jpgSize }, 1560, 900, false },
        { { "square_glass.png", BinaryData::square_glass_png, BinaryData::square_glass_pngSize }, 341, 341, true },
        { { "knob_mid.png", BinaryData::knob_mid_png, BinaryData::knob_mid_pngSize }, 97, 12513, true },
        { { "knob_small.png", BinaryData::knob_small_png, BinaryData::knob_small_pngSize }, 65, 8385, true },
        { { "headphonesOn.png", BinaryData::headphonesOn_png, BinaryData::headphonesOn_pngSize }, 96, 96, true },
        { { "headphonesOff.png", BinaryData::headphonesOff_png, BinaryData::headphonesOff_pngSize }, 96, 96, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.picture.name);
        const auto image = decode (c.picture);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
        EXPECT_EQ (image.hasAlphaChannel(), c.hasAlpha);
    }
}

TEST (EmbeddedPictures, KnobFilmStripsHold129DistinctSquareFrames)
{
    const EmbeddedPicture strips[] = {
        { "knob_mid.png", BinaryData::knob_mid_png, BinaryData::knob_mid_pngSize },
        { "knob_small.png", BinaryData::knob_small_png, BinaryData::knob_small_pngSize },
    };

    for (const auto& picture : strips)
    {
        SCOPED_TRACE (picture.name);
        const auto strip = decode (picture);
        ASSERT_TRUE (strip.isValid());
        const auto side = strip.getWidth();
        EXPECT_EQ (strip.getHeight() % side, 0);
        // Asserted, because the loops below index frames up to 128.
        ASSERT_EQ (strip.getHeight() / side, 129);

        // Every frame shows a different position: a strip with repeated frames would make the
        // knob stick over part of its range.
        for (int frame = 1; frame < 129; ++frame)
            EXPECT_FALSE (framesEqual (strip, frame - 1, frame)) << "frame " << frame;

        // The frame's corners stay clear, so the knob never touches its neighbours.
        for (int frame : { 0, 64, 128 })
            EXPECT_EQ (strip.getPixelAt (0, frame * side).getAlpha(), 0) << "frame " << frame;
    }
}

TEST (EmbeddedPictures, HeadphoneIconsKeepOneExactColourUnderEveryAlpha)
{
    const struct
    {
        EmbeddedPicture picture;
        juce::uint8 red, green, blue;
    } cases[] = {
        { { "headphonesOn.png", BinaryData::headphonesOn_png, BinaryData::headphonesOn_pngSize }, 108, 0, 0 },
        { { "headphonesOff.png", BinaryData::headphonesOff_png, BinaryData::headphonesOff_pngSize }, 109, 109, 109 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.picture.name);
        const auto image = decode (c.picture);
        ASSERT_TRUE (image.isValid());
        // Asserted, because the pixels are read below as PixelARGB, which fits this format alone.
        ASSERT_EQ (image.getFormat(), juce::Image::ARGB);

        // The decoder premultiplies: a pixel stored as the icon's colour at alpha a must decode
        // to exactly that colour premultiplied by a.
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        int opaque = 0, translucent = 0, wrong = 0;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto stored = *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
                const auto alpha = stored.getAlpha();
                // Premultiplied by 0, a pixel keeps no colour, so there is nothing to compare.
                if (alpha == 0)
                    continue;

                juce::PixelARGB expected (alpha, c.red, c.green, c.blue);
                // Red 108 at alpha 128, for example, becomes 54. getPixelAt would undo the
                // premultiplying, and its rounding could blur a small difference.
                expected.premultiply();
                wrong += stored.getNativeARGB() != expected.getNativeARGB() ? 1 : 0;
                (alpha == 255 ? opaque : translucent)++;
            }
        }

        EXPECT_EQ (wrong, 0);
        EXPECT_GT (opaque, 1000) << "a solid shape, not a faint one";
        EXPECT_GT (translucent, 0) << "antialiased edges";
        EXPECT_EQ (image.getPixelAt (48, 90).getAlpha(), 0) << "the ground between the ear cups is clear";
    }
}

TEST (EmbeddedPictures, HeadphoneIconsShareOneShape)
{
    const auto on = juce::ImageFileFormat::loadFrom (BinaryData::headphonesOn_png, (size_t) BinaryData::headphonesOn_pngSize);
    const auto off = juce::ImageFileFormat::loadFrom (BinaryData::headphonesOff_png, (size_t) BinaryData::headphonesOff_pngSize);

    // With the colour test above, equal alpha means that swapping one icon for the other changes
    // its colour and not its outline.
    int differing = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            differing += on.getPixelAt (x, y).getAlpha() != off.getPixelAt (x, y).getAlpha() ? 1 : 0;

    EXPECT_EQ (differing, 0);
}

TEST (EmbeddedPictures, BackgroundIsLighterAtTheLeftAndGlassIsAStrongTexture)
{
    const auto background = juce::ImageFileFormat::loadFrom (BinaryData::background_jpg, (size_t) BinaryData::background_jpgSize);
    ASSERT_TRUE (background.isValid());
    // Compares the outer tenths, 156 of 1560 columns each, on a brightness scale of 0 to 1.
    EXPECT_GT (meanBrightness (background, 0, 156), meanBrightness (background, 1404, 1560) + 0.05f);

    // The display draws the glass at 12 % of its alpha: the texture needs a bright highlight to
    // show at all, but must not cover the display evenly.
    const auto glass = juce::ImageFileFormat::loadFrom (BinaryData::square_glass_png, (size_t) BinaryData::square_glass_pngSize);
    ASSERT_TRUE (glass.isValid());
    int strongest = 0, weakest = 255;
    for (int y = 0; y < glass.getHeight(); ++y)
    {
        for (int x = 0; x < glass.getWidth(); ++x)
        {
            strongest = juce::jmax (strongest, (int) glass.getPixelAt (x, y).getAlpha());
            weakest = juce::jmin (weakest, (int) glass.getPixelAt (x, y).getAlpha());
        }
    }
    // At 12 % an alpha of 160 leaves about 19 of 255, and one of 40 less than 5.
    EXPECT_GT (strongest, 160);
    EXPECT_LT (weakest, 40);
}
