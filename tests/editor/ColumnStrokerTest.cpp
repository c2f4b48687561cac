/*
 * Checks ColumnStroker against the framework's own path stroking, against coverage worked out by
 * hand, and against itself when the columns are split between two strokers. A stroker is first
 * prepared for the exact size of the image, may then be limited to a range of columns, and after
 * that strokes paths straight into the image's pixel data. The stroke call returns false for input
 * it does not handle, and the tests hold it to leaving both the image and its own state untouched
 * in that case.
 */
#include <gtest/gtest.h>

#include "support/DisplayScene.h"

namespace
{
constexpr int W = 754;
constexpr int H = 354;

struct Difference
{
    double meanAbs = 0.0;    // per channel, 0..255
    double inkRatio = 0.0;   // summed brightness of b over a
    int over32 = 0;          // channel values that differ by more than 32
};

// Walks a's size, so b must be at least as large. Alpha is ignored. If a is entirely black the
// ratio stays 0, which fails a check for a ratio near 1 instead of dividing by zero.
Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    double sumA = 0.0, sumB = 0.0, sumAbs = 0.0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto pa = a.getPixelAt (x, y);
            const auto pb = b.getPixelAt (x, y);

            for (auto [ca, cb] : { std::pair<int, int> { pa.getRed(), pb.getRed() }, { pa.getGreen(), pb.getGreen() }, { pa.getBlue(), pb.getBlue() } })
            {
                sumA += ca;
                sumB += cb;
                sumAbs += std::abs (ca - cb);
                // Counted per channel, so one pixel can add up to three.
                d.over32 += std::abs (ca - cb) > 32 ? 1 : 0;
            }
        }

    d.meanAbs = sumAbs / (3.0 * a.getWidth() * a.getHeight());
    d.inkRatio = sumA > 0.0 ? sumB / sumA : 0.0;
    return d;
}

/** The display's curves after a run of frames: spectra (cubics, fresh and shrunk) and the
    equaliser curves (lines). */
struct DisplayCurves
{
    DisplayCurves()
    {
        meter.setSize (W, H);
        scene.feed (1.5f);
        scene.attach (meter, true);
        juce::Image image (juce::Image::RGB, W, H, true);

        for (int frame = 0; frame < 8; ++frame)
        {
            juce::Graphics g (image);
            meter.paintEntireComponent (g, true);
        }
    }

    // Declared before the meter and therefore destroyed after it, so the meter never outlives the
    // scene it is attached to.
    DisplayScene scene;
    SpectralMeter meter;
};
} // namespace

TEST (ColumnStroker, StrokesMatchTheFrameworksStrokeOfTheDisplaysCurves)
{
    DisplayCurves curves;
    const int last = curves.meter.spectrumWriteIndex;
    const int older = (last + 15) % SpectralMeter::maxHistory;   // shrunk for a few frames
    // The write index for curves is one past the newest slot, whereas the one for spectra is used
    // as it stands. Adding maxHistory before subtracting keeps the remainder from going negative:
    // index 0 wraps to maxHistory - 1.
    const int lastCurve = (curves.meter.curveWriteIndex + SpectralMeter::maxHistory - 1) % SpectralMeter::maxHistory;

    const struct
    {
        const char* name;
        // Refers to the meter's own storage, so the curves object must stay alive, and must not be
        // painted again, while the cases run.
        const juce::Path& path;
        float width;
    } cases[] = {
        { "spectrum", curves.meter.mainTrails[last], 2.5f },
        { "spectrum shadow", curves.meter.sidechainTrails[last], 5.0f },
        { "shrunk spectrum", curves.meter.mainTrails[older], 2.5f },
        { "mid curve", curves.meter.curveTrails[0][lastCurve], 3.5f },
        { "side curve", curves.meter.curveTrails[1][lastCurve], 2.0f },
    };

    const auto colour = juce::Colour::fromFloatRGBA (1.0f, 1.0f, 0.0f, 0.6f);

    for (const auto& c : cases)
        for (float scale : { 1.0f, 1.5f })
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (scale));
            ASSERT_FALSE (c.path.isEmpty());
            // Scale 1.5 gives 1131 x 531. Both images and the stroker's prepare use these device
            // sizes, while paths and widths stay in display units.
            const int w = juce::roundToInt ((float) W * scale), h = juce::roundToInt ((float) H * scale);

            juce::Image reference (juce::Image::RGB, w, h, true);
            {
                juce::Graphics g (reference);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.setColour (colour);
                // Curved joints and rounded caps are the style the stroker has to reproduce; any
                // other style here would make the two differ at every bend and end.
                g.strokePath (c.path, juce::PathStrokeType (c.width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }

            juce::Image columns (juce::Image::RGB, w, h, true);
            ColumnStroker stroker;
            stroker.prepare (w, h);
            {
                const juce::Image::BitmapData pixels (columns, juce::Image::BitmapData::readWrite);
                // The width goes in unscaled because the transform applies to it too, as it does
                // for the reference: 2.5 at scale 1.5 is 3.75 pixels.
                ASSERT_TRUE (stroker.stroke (pixels, c.path, juce::AffineTransform::scale (scale), c.width, colour));
            }

            const auto d = compare (reference, columns);
            // The three limits catch different errors. The mean is diluted by the black
            // background, the ratio shows a stroke that is too thin or too heavy overall, and the
            // count shows a few badly wrong pixels. The last limit is an integer division: 7 for
            // 754 columns, 11 for 1131.
            EXPECT_LT (d.meanAbs, 0.1);
            EXPECT_NEAR (d.inkRatio, 1.0, 0.02);
            EXPECT_LT (d.over32, w / 100);
        }
}

TEST (ColumnStroker, AHorizontalLineCoversExactlyItsRows)
{
    ColumnStroker stroker;
    stroker.prepare (40, 20);
    juce::Image image (juce::Image::RGB, 40, 20, true);
    juce::Path line;
    line.startNewSubPath (5.0f, 10.0f);
    line.lineTo (35.0f, 10.0f);

    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        ASSERT_TRUE (stroker.stroke (pixels, line, {}, 3.0f, juce::Colours::white));
    }

    // Width 3 around y = 10: rows 8.5 to 11.5, so rows 9 and 10 full and rows 8 and 11 half.
    EXPECT_EQ (image.getPixelAt (20, 9).getRed(), 255);
    EXPECT_EQ (image.getPixelAt (20, 10).getRed(), 255);
    // Half of 255 is 127.5; the tolerance leaves room for how the coverage is rounded.
    EXPECT_NEAR (image.getPixelAt (20, 8).getRed(), 128, 2);
    EXPECT_NEAR (image.getPixelAt (20, 11).getRed(), 128, 2);
    EXPECT_EQ (image.getPixelAt (20, 7).getRed(), 0);
    EXPECT_EQ (image.getPixelAt (20, 12).getRed(), 0);

    // Round ends: 1.5 beyond each end on the centre row, nothing further.
    EXPECT_GT (image.getPixelAt (3, 10).getRed(), 60);
    // The left cap ends at 5 - 1.5 = 3.5 and the right one at 35 + 1.5 = 36.5, so columns 2 and 37
    // are the first ones left wholly dark.
    EXPECT_EQ (image.getPixelAt (2, 10).getRed(), 0);
    EXPECT_EQ (image.getPixelAt (37, 10).getRed(), 0);
}

TEST (ColumnStroker, RefusesWhatItCannotDrawAndLeavesTheImageAlone)
{
    ColumnStroker stroker;
    stroker.prepare (64, 32);
    juce::Image image (juce::Image::RGB, 64, 32, true);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    juce::Path backwards;
    backwards.startNewSubPath (10.0f, 10.0f);
    backwards.lineTo (30.0f, 12.0f);
    // x falls from 30 back to 20, so some columns would hold two separate stretches of the curve.
    backwards.lineTo (20.0f, 20.0f);

    juce::Path twoParts;
    twoParts.startNewSubPath (0.0f, 5.0f);
    twoParts.lineTo (20.0f, 5.0f);
    twoParts.startNewSubPath (30.0f, 5.0f);
    twoParts.lineTo (40.0f, 5.0f);

    juce::Path notANumber;
    notANumber.startNewSubPath (0.0f, 5.0f);
    notANumber.lineTo (20.0f, std::numeric_limits<float>::quiet_NaN());

    juce::Path fine;
    fine.startNewSubPath (0.0f, 5.0f);
    fine.lineTo (60.0f, 25.0f);

    EXPECT_FALSE (stroker.stroke (pixels, backwards, {}, 2.0f, juce::Colours::white));
    EXPECT_FALSE (stroker.stroke (pixels, twoParts, {}, 2.0f, juce::Colours::white));
    EXPECT_FALSE (stroker.stroke (pixels, notANumber, {}, 2.0f, juce::Colours::white));
    // The same path is accepted at width 2 further down, so it is the width alone that is refused
    // here.
    EXPECT_FALSE (stroker.stroke (pixels, fine, {}, 100.0f, juce::Colours::white));
    // The accepted transforms in these tests only scale and shift; a rotation is turned down even
    // for a path that is otherwise fine.
    EXPECT_FALSE (stroker.stroke (pixels, fine, juce::AffineTransform::rotation (0.3f), 2.0f, juce::Colours::white));

    juce::Image other (juce::Image::RGB, 32, 32, true);
    const juce::Image::BitmapData otherPixels (other, juce::Image::BitmapData::readWrite);
    // The stroker was prepared for 64 x 32, and an image of another size is refused rather than
    // clipped.
    EXPECT_FALSE (stroker.stroke (otherPixels, fine, {}, 2.0f, juce::Colours::white));

    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getBrightness(), 0.0f) << x << ", " << y;

    // After the refusals it draws exactly what a fresh stroker draws: nothing of the refused
    // curves is left behind; a path far off the image draws nothing.
    juce::Path farAway;
    farAway.startNewSubPath (1000.0f, 5.0f);
    farAway.lineTo (2000.0f, 5.0f);
    // Having nothing to draw counts as success: false is kept for input the stroker cannot handle.
    EXPECT_TRUE (stroker.stroke (pixels, farAway, {}, 2.0f, juce::Colours::white));
    EXPECT_TRUE (stroker.stroke (pixels, fine, {}, 2.0f, juce::Colours::white));
    // At the centre of column 30 the line is at y = 5 + 30.5 / 3 = 15.17 and reaches about 1.05 up
    // and down, so row 15 is fully covered.
    EXPECT_GT (image.getPixelAt (30, 15).getBrightness(), 0.9f);

    ColumnStroker fresh;
    fresh.prepare (64, 32);
    juce::Image expected (juce::Image::RGB, 64, 32, true);
    {
        const juce::Image::BitmapData expectedPixels (expected, juce::Image::BitmapData::readWrite);
        EXPECT_TRUE (fresh.stroke (expectedPixels, fine, {}, 2.0f, juce::Colours::white));
    }

    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << ", " << y;
}

TEST (ColumnStroker, StrokersSharingTheColumnsDrawExactlyWhatOneDraws)
{
    // Curves that cross the boundary between the shares steeply, flatly, with a round end just
    // beside it, as wide as allowed, on RGB and ARGB images; several splits, one of them empty.
    constexpr int w = 97, h = 60;
    juce::Path steep, endNearSplit, wide, cubic;
    steep.startNewSubPath (10.0f, 55.0f);
    steep.lineTo (47.3f, 50.0f);
    steep.lineTo (48.9f, 3.0f);
    steep.lineTo (90.0f, 20.0f);
    endNearSplit.startNewSubPath (5.0f, 30.0f);
    endNearSplit.lineTo (47.6f, 31.5f);
    wide.startNewSubPath (30.0f, 40.0f);
    wide.lineTo (70.0f, 25.0f);
    // On the device this runs from x = -3 * 1.5 - 2 = -6.5 to 100 * 1.5 - 2 = 148, so it begins
    // and ends outside the 97 columns.
    cubic.startNewSubPath (-3.0f, 10.0f);
    cubic.cubicTo (30.0f, 80.0f, 60.0f, -20.0f, 100.0f, 40.0f);

    const struct
    {
        const juce::Path* path;
        // In path units. The transform below scales by 1.5, so maxWidthPixels / 1.5f comes out
        // right at the limit in pixels.
        float width;
        juce::Colour colour;
    } strokes[] = {
        { &steep, 2.5f, juce::Colours::cyan.withAlpha (0.6f) },
        { &endNearSplit, 6.0f, juce::Colours::magenta.withAlpha (0.8f) },
        { &wide, ColumnStroker::maxWidthPixels / 1.5f, juce::Colours::yellow.withAlpha (0.3f) },
        { &cubic, 1.0f, juce::Colours::white },
        { &steep, 4.0f, juce::Colours::black.withAlpha (0.5f) },
    };

    for (auto format : { juce::Image::RGB, juce::Image::ARGB })
        for (int split : { 48, 47, 1, 0 })
        {
            SCOPED_TRACE (juce::String (format == juce::Image::RGB ? "RGB " : "ARGB ") + juce::String (split));
            juce::Image one (format, w, h, true), shared (format, w, h, true);
            ColumnStroker whole, left, right;
            whole.prepare (w, h);
            left.prepare (w, h);
            right.prepare (w, h);
            // The end column is exclusive: a split at 48 gives the left stroker 0 to 47 and the
            // right one 48 to 96. A split at 0 leaves the left one no columns, and its stroke must
            // still succeed.
            left.setColumns (0, split);
            right.setColumns (split, w);

            {
                const juce::Image::BitmapData onePixels (one, juce::Image::BitmapData::readWrite);
                const juce::Image::BitmapData sharedPixels (shared, juce::Image::BitmapData::readWrite);
                const auto toDevice = juce::AffineTransform::scale (1.5f).translated (-2.0f, -3.0f);

                // The strokes pile up on the same two images. As most of them are translucent, a
                // column drawn by both strokers would be blended twice and one drawn by neither
                // would miss a layer, so either mistake shows in the exact comparison below.
                for (const auto& s : strokes)
                {
                    ASSERT_TRUE (whole.stroke (onePixels, *s.path, toDevice, s.width, s.colour));
                    ASSERT_TRUE (left.stroke (sharedPixels, *s.path, toDevice, s.width, s.colour));
                    ASSERT_TRUE (right.stroke (sharedPixels, *s.path, toDevice, s.width, s.colour));
                }
            }

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ (one.getPixelAt (x, y).getARGB(), shared.getPixelAt (x, y).getARGB()) << x << ", " << y;
        }
}
