// The whole window rendered without a display, at the canvas size and at 1.5 times it. The
// renders are kept in the build folder (tests/renders/) for a person to look at.

#include "EditorFixture.h"
#include "RenderSupport.h"

#include <BinaryData.h>

#include <functional>

namespace
{
using PixelTest = std::function<bool (juce::Colour)>;

/** Pixels inside a canvas rectangle of a render at scale s that pass the test. */
int countPixels (const juce::Image& image, juce::Rectangle<int> canvasArea, float s, const PixelTest& test)
{
    const auto area = canvasArea.toFloat().transformedBy (juce::AffineTransform::scale (s)).getSmallestIntegerContainer().getIntersection (image.getBounds());
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                ++n;
    return n;
}

bool isCyanText (juce::Colour c) { return c.getRed() < 120 && c.getGreen() > 150 && c.getBlue() > 150; }
bool isDarkText (juce::Colour c) { return c.getBrightness() < 0.35f; }
bool isReddish (juce::Colour c) { return c.getRed() > c.getGreen() + 40 && c.getRed() > c.getBlue() + 40; }
bool isYellowCaption (juce::Colour c) { return c.getRed() > 150 && c.getGreen() > 80 && c.getBlue() < 80; }
bool isGreenCaption (juce::Colour c) { return c.getGreen() > c.getRed() + 60 && c.getGreen() > c.getBlue() + 60; }
} // namespace

class EditorRender : public EditorFixture,
                     public ::testing::WithParamInterface<int>
{
};

TEST_P (EditorRender, WindowDrawsBackgroundControlsAndTextsInPlace)
{
    const int width = GetParam();
    const float s = (float) width / 780.0f;

    makeProcessor();
    processor->uiWidth = width;
    processor->uiHeight = width * 450 / 780;
    setParameter ("listen", 1.0f);
    prepare();
    processNoise();
    auto& e = openEditor();
    for (int i = 0; i < 8; ++i)
        EditorTestAccess::tick (e);

    const auto image = editortest::render (e);
    editortest::writePng (image, "editor-" + juce::String (width) + ".png");
    ASSERT_EQ (image.getWidth(), width);

    // Background: the metal picture between the title and the preset label, where no control lies.
    const auto background = juce::ImageFileFormat::loadFrom (BinaryData::background_jpg, (size_t) BinaryData::background_jpgSize);
    const auto expected = background.getPixelAt (2 * 260, 2 * 40);
    const auto seen = image.getPixelAt ((int) (260 * s), (int) (40 * s));
    EXPECT_NEAR (seen.getBrightness(), expected.getBrightness(), 0.05f);
    EXPECT_GT (seen.getBrightness(), 0.3f) << "no background";

    // The display is black where no curve lies, and its left neighbour on the canvas is metal.
    EXPECT_LT (image.getPixelAt ((int) (30 * s), (int) (200 * s)).getBrightness(), 0.15f);
    EXPECT_GT (image.getPixelAt ((int) (8 * s), (int) (200 * s)).getBrightness(), 0.3f);

    struct Expectation
    {
        const char* what;
        juce::Rectangle<int> canvasArea;
        PixelTest test;
        int minimum;
    };
    const Expectation expectations[] = {
        { "input read-out digits", { 637, 424, 50, 16 }, isCyanText, 10 },
        { "output read-out digits", { 690, 424, 50, 16 }, isCyanText, 10 },
        { "make-up switch text", { 484, 422, 123, 20 }, isDarkText, 40 },
        { "Same as bell text", { 184, 422, 89, 20 }, isDarkText, 30 },
        { "headphone icon in red while listening", { 342, 422, 23, 20 }, isReddish, 10 },
        { "look-ahead caption", { 21, 387, 152, 22 }, isYellowCaption, 40 },
        { "gain caption", { 391, 387, 62, 22 }, isGreenCaption, 20 },
        { "frequency caption", { 465, 387, 74, 22 }, isGreenCaption, 20 },
    };
    for (auto& x : expectations)
    {
        SCOPED_TRACE (x.what);
        EXPECT_GE (countPixels (image, x.canvasArea, s, x.test), (int) ((float) x.minimum * s * s));
    }

    // Nothing red outside the listen switch in the bottom row: the icon sits where the switch is.
    EXPECT_EQ (countPixels (image, { 300, 422, 38, 20 }, s, isReddish), 0);
    EXPECT_EQ (countPixels (image, { 370, 422, 40, 20 }, s, isReddish), 0);
}

INSTANTIATE_TEST_SUITE_P (AtCanvasAndOneAndAHalfTimes, EditorRender, ::testing::Values (780, 1170));

TEST_F (EditorFixture, HeadphoneIconIsGreyWhileNotListening)
{
    auto& e = open();
    const auto image = editortest::render (e);
    EXPECT_EQ (countPixels (image, { 342, 422, 23, 20 }, 1.0f, isReddish), 0);
    EXPECT_GE (countPixels (image, { 342, 422, 23, 20 }, 1.0f, [] (juce::Colour c) {
                   return std::abs (c.getRed() - c.getGreen()) < 12 && c.getBrightness() < 0.55f && c.getBrightness() > 0.25f;
               }),
               10);
}

TEST_F (EditorFixture, CrispAtOneAndAHalfTimes)
{
    // Rendering the window at 1.5x from the canvas draws the embedded picture from its double-size
    // pixels: neighbouring pixels of a text edge differ strongly, as they would in a sharp picture.
    makeProcessor();
    processor->uiWidth = 1170;
    processor->uiHeight = 675;
    auto& e = openEditor();
    const auto image = editortest::render (e);

    float strongest = 0.0f;
    for (int x = (int) (18 * 1.5f); x < (int) (150 * 1.5f); ++x)
        strongest = juce::jmax (strongest, std::abs (image.getPixelAt (x, 34).getBrightness() - image.getPixelAt (x + 1, 34).getBrightness()));
    EXPECT_GT (strongest, 0.3f) << "the title is blurred";
}

namespace
{
/** The largest difference of a colour channel, and of the alpha, between two images of the same size. */
std::pair<int, int> largestDifferences (const juce::Image& a, const juce::Image& b)
{
    int colour = 0, alpha = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (const int d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue() })
                colour = juce::jmax (colour, std::abs (d));
            alpha = juce::jmax (alpha, std::abs (p.getAlpha() - q.getAlpha()));
        }
    return { colour, alpha };
}
} // namespace

TEST_F (EditorFixture, BackgroundKeptAtDeviceSizeLooksAsTheStretchedPicture)
{
    // The canvas copies a picture resampled once per size; it must put down the pixels the
    // stretched picture itself would, at window sizes with whole and fractional scales and on
    // screens of more than one device pixel per unit, and again after a change of size.
    makeProcessor();
    auto& e = openEditor();
    const auto& picture = e.scaler.background;
    ASSERT_TRUE (picture.isValid());

    for (const auto& [width, screenScale] : { std::pair { 780, 1.0f }, { 1170, 1.0f }, { 1000, 1.0f }, { 780, 1.25f }, { 1170, 2.0f }, { 780, 1.0f } })
    {
        e.setSize (width, width * 450 / 780);
        const auto transform = e.scaler.getTransform().followedBy (juce::AffineTransform::scale (screenScale));
        const auto draw = [&] (const std::function<void (juce::Graphics&)>& paint)
        {
            juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) e.getWidth() * screenScale),
                               juce::roundToInt ((float) e.getHeight() * screenScale), true, juce::SoftwareImageType());
            juce::Graphics g (image);
            g.addTransform (transform);
            paint (g);
            return image;
        };

        const auto stretched = draw ([&] (juce::Graphics& g) {
            g.drawImage (picture, e.scaler.getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
        });
        const auto kept = draw ([&] (juce::Graphics& g) { e.scaler.paint (g); });
        const auto keptAgain = draw ([&] (juce::Graphics& g) { e.scaler.paint (g); });

        SCOPED_TRACE (juce::String (width) + " wide at " + juce::String (screenScale) + "x");
        // The same colours; the stretched picture's last column is not quite opaque (alpha 253),
        // the kept one is, and reading that column back unpremultiplied rounds by one.
        for (const auto& image : { kept, keptAgain })
        {
            const auto [colour, alpha] = largestDifferences (stretched, image);
            EXPECT_LE (colour, 1);
            EXPECT_LE (alpha, 2);
        }
    }
}

TEST_P (EditorRender, OpaqueDisplayLeavesTheWindowAsItWas)
{
    // The display covers its bounds, so the window need not paint the background beneath it:
    // two windows on one processor, one with the display treated as see-through, render alike.
    const int width = GetParam();
    makeProcessor();
    processor->uiWidth = width;
    processor->uiHeight = width * 450 / 780;
    setParameter ("listen", 1.0f);
    prepare();
    processNoise();
    auto& opaque = openEditor();
    std::unique_ptr<Editor> seeThrough (static_cast<Editor*> (processor->createEditor()));
    seeThrough->spectralMeter.setOpaque (false);
    ASSERT_TRUE (opaque.spectralMeter.isOpaque());

    for (int i = 0; i < 8; ++i)
    {
        EditorTestAccess::tick (opaque);
        EditorTestAccess::tick (*seeThrough);
    }

    for (const float screenScale : { 1.0f, 1.25f })
    {
        SCOPED_TRACE (screenScale);
        const auto a = editortest::render (opaque, screenScale);
        const auto b = editortest::render (*seeThrough, screenScale);
        EXPECT_TRUE (RenderSupport::samePixels (a, b));

        // The display alone leaves no pixel of its bounds less than opaque.
        const auto display = editortest::render (opaque.spectralMeter, screenScale);
        int seeThroughPixels = 0;
        for (int y = 0; y < display.getHeight(); ++y)
            for (int x = 0; x < display.getWidth(); ++x)
                seeThroughPixels += display.getPixelAt (x, y).getAlpha() < 255 ? 1 : 0;
        EXPECT_EQ (seeThroughPixels, 0);
        editortest::render (seeThrough->spectralMeter, screenScale);   // both displays one frame on
    }
}
