// The whole window rendered without a display, at the canvas size and at 1.5 times it. The
// renders are kept in the build folder (tests/renders/) for a person to look at.

#include "EditorFixture.h"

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
