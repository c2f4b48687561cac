/*
 * Paints a SpectralMeter into off-screen images and checks their pixels against positions, colours
 * and weights worked out here. The fixture sizes the meter, feeds a DisplayScene and attaches it;
 * a test then changes the meter's public fields, calls render() and probes the image it gets back.
 * The meter keeps history and smoothed values from one paint to the next, so the number of frames
 * painted is part of a test's setup. Two tests drive a pair of meters through the same frames and
 * compare their images, and one paints while a second thread prepares the analysers. Some images
 * are also saved as PNG files for viewing.
 */
#include <gtest/gtest.h>

#include "support/DisplayScene.h"

#include <cstring>
#include <thread>

namespace
{
// Display size in unscaled units. Positions in the tests are given in these units and multiplied
// by the scale only when a pixel is read; at 1.5 the image is 1131 by 531 pixels.
constexpr int W = 754;
constexpr int H = 354;

// Logarithmic frequency axis from 0 to 1: 20 Hz gives 0, 664 Hz about 0.5 and 22050 Hz gives 1.
// The frequency must be above zero for the logarithm to be finite.
float displayX (float hz) { return 0.14274833f * std::log (hz) - 0.42763576f; }

// Where the display draws a curve point, in its own units.
float curveX (float hz) { return ((float) W - 8.0f) * displayX (hz) + 3.0f; }
// Rows grow downwards, so more gain gives a smaller result. One dB is about 30.8 units: 0 dB lies
// at row 109.7, +3.5 dB at row 2 and -4 dB at row 232.9.
float curveY (float db) { return (float) H * (0.3043478f - 0.08695652f * db) + 2.0f; }

juce::File rendersFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("renders");
    // Succeeds too when the folder is already there, so repeated runs write to the same place.
    folder.createDirectory();
    return folder;
}

/** Paints the display as the editor's canvas does, at a scale, optionally several frames. */
juce::Image render (SpectralMeter& meter, float scale = 1.0f, int frames = 1, const char* pngName = nullptr)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) W * scale), juce::roundToInt ((float) H * scale), true);

    // The frames go over one another into one image, and only the last is returned. What the
    // earlier ones leave behind is the meter's own history, which is what the trail tests need.
    for (int i = 0; i < frames; ++i)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        meter.paintEntireComponent (g, true);
    }

    if (pngName != nullptr)
    {
        juce::FileOutputStream out (rendersFolder().getChildFile (pngName));
        // A FileOutputStream opens an existing file at its end. Without going back to the start
        // and truncating, a second run would append a new PNG after the old one.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    return image;
}

// The upper limit on red keeps white and light grey out, since those pass both lower limits as
// well. The side curve's test limits green for the same reason.
bool isMidCurve (juce::Colour c) { return c.getGreen() > 200 && c.getBlue() > 200 && c.getRed() > 80 && c.getRed() < 180; }
bool isSideCurve (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 80 && c.getGreen() < 180 && c.getBlue() > 160; }
bool isGreen (juce::Colour c) { return c.getGreen() > c.getRed() + 30 && c.getGreen() > c.getBlue() + 30; }

/** Mean row of the pixels in a column that match, in display units; -1 when none does. */
float rowOf (const juce::Image& image, float x, float scale, bool (*matches) (juce::Colour))
{
    // Picks a single device column, so x must be scaled first; the result is divided by the scale
    // again to return to display units.
    const int column = (int) (x * scale);
    float sum = 0.0f;
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        if (matches (image.getPixelAt (column, y)))
        {
            // Half a pixel is added to measure at pixel centres. At scale 1.5, matches in rows 163
            // and 164 sum to 328, average 164 and give 109.3 display units.
            sum += (float) y + 0.5f;
            ++count;
        }

    return count == 0 ? -1.0f : sum / (float) count / scale;
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, bool (*matches) (juce::Colour))
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += matches (image.getPixelAt (x, y)) ? 1 : 0;

    return count;
}

// Gives each test its own scene and a meter already attached to it, so fields changed by one test
// don't reach the next.
class SpectralMeterRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        meter.setSize (W, H);
        scene.feed (1.5f);
        scene.attach (meter, true);
        meter.selectedBell = 0;
    }

    /** The curve's dB at frequency hz, interpolated on the response grid as the path is drawn. */
    float expectedDb (int channel, float hz) const
    {
        const float x = displayX (hz);

        // Uses the first grid interval whose right end reaches x, which needs responseX in
        // ascending order. An x left of the grid is extrapolated from the first interval, and one
        // beyond its end falls through to 0 dB.
        for (int i = 0; i + 1 < DisplayScene::numResponsePoints; ++i)
            if (scene.responseX[i + 1] >= x)
            {
                // Fraction of the way through the interval, measured on the display axis and not
                // in hertz, because the path is straight between points on screen. Halfway, t is
                // 0.5 and the result is the mean of both ends.
                const float t = (x - scene.responseX[i]) / (scene.responseX[i + 1] - scene.responseX[i]);
                return scene.curveDb (channel, i) + t * (scene.curveDb (channel, i + 1) - scene.curveDb (channel, i));
            }

        return 0.0f;
    }

    // Declared before the meter so that it is destroyed after it: the meter is gone before the
    // data it was attached to.
    DisplayScene scene;
    SpectralMeter meter;
};

//==============================================================================
TEST (SpectralMeterFormat, FrequencyCaptionsFollowTheirRanges)
{
    // The values sit around the changes of format. The format follows the unrounded frequency:
    // 99.96 is still below 100, keeps one decimal and reads 100.0Hz, while 100.0 itself reads
    // 100Hz. In the same way 999.6 stays in hertz and 9999 keeps two decimals.
    const struct
    {
        float hz;
        const char* text;
    } cases[] = {
        { 20.0f, "20.0Hz" },    { 99.96f, "100.0Hz" }, { 100.0f, "100Hz" },    { 440.5f, "441Hz" },
        { 999.6f, "1000Hz" },   { 1000.0f, "1.00kHz" }, { 9999.0f, "10.00kHz" }, { 10000.0f, "10.0kHz" },
        { 22000.0f, "22.0kHz" }, { 0.0f, "0.0Hz" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        EXPECT_EQ (SpectralMeter::formatFrequency (c.hz), juce::String (c.text));
    }
}

//==============================================================================
TEST (SpectralMeterFirstPaint, BeforeTheFirstTickOnlyBackgroundGridBarsAndShadesAreDrawn)
{
    // A meter of its own, sized but never attached to a scene, shows the state before any data
    // arrives.
    SpectralMeter meter;
    meter.setSize (W, H);
    const auto image = render (meter, 1.0f, 1, "before-first-tick.png");

    int coloured = 0;

    for (int y = 0; y < H; ++y)
        for (int x = 4; x < W - 4; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Background, grid and shades are grey, so a difference of more than 2 between
            // channels means something coloured was drawn. The scan leaves out four columns at
            // either side, where the blue bars stand.
            coloured += (std::abs (c.getRed() - c.getBlue()) > 2 || std::abs (c.getRed() - c.getGreen()) > 2) ? 1 : 0;
        }

    EXPECT_EQ (coloured, 0) << "text, curves or spectra drawn";

    // The blue detector-range bars stand at both edges.
    for (int x : { 0, 1, W - 2, W - 1 })
    {
        const auto c = image.getPixelAt (x, H / 2);
        EXPECT_GT (c.getBlue(), c.getRed() + 40) << x;
    }

    // No frame: the bottom and top rows stay dark where the frame would be grey.
    EXPECT_LT (image.getPixelAt (W / 2, H - 1).getBrightness(), 0.1f);
    EXPECT_LT (image.getPixelAt (W / 2, 3).getBrightness(), 0.15f);
    // Exact equality is meant: this paint must leave the timing value untouched. The full display
    // test expects it above zero once a scene is attached.
    EXPECT_EQ (meter.paintMsSmoothed, 0.0);
}

//==============================================================================
TEST_F (SpectralMeterRender, CurvesSitAtEachBandsFrequencyAndGainAtBothScales)
{
    // Without points no spectra are drawn, so the colour tests can't pick up spectrum pixels in
    // place of the curve.
    meter.mainPoints = meter.sidechainPoints = nullptr;

    for (float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        const auto image = render (meter, scale, 1, scale > 1.0f ? "curves-1.5x.png" : "curves-1x.png");

        // Mid boost at 80 Hz and side cut at 2.5 kHz: the curve's column at the band's frequency.
        EXPECT_NEAR (rowOf (image, curveX (80.0f), scale, isMidCurve), curveY (expectedDb (0, 80.0f)), 1.5f);
        EXPECT_NEAR (rowOf (image, curveX (6000.0f), scale, isMidCurve), curveY (expectedDb (0, 6000.0f)), 1.5f);
        EXPECT_NEAR (rowOf (image, curveX (2500.0f), scale, isSideCurve), curveY (expectedDb (1, 2500.0f)), 1.5f);
        // Checked against a fixed 0 dB and not expectedDb(), which ties the middle of the axis to
        // a known row, about 109.7.
        EXPECT_NEAR (rowOf (image, curveX (664.0f), scale, isMidCurve), curveY (0.0f), 1.5f);

        // The boost's top lies at the band's frequency.
        float best = 1.0e9f, leftmost = -1.0f, rightmost = -1.0f;

        // Steps by one device column and looks for the highest stretch of the curve. The top is
        // nearly flat, so a single highest column would depend on rounding. With best at 40, a row
        // of 39.8 widens the stretch, 39.4 starts a new one and 41 is ignored.
        for (float x = 5.0f; x < (float) W * 0.35f; x += 1.0f / scale)
        {
            const float row = rowOf (image, x, scale, isMidCurve);

            // rowOf() returns -1 for a column without a match, which would otherwise count as the
            // highest row found.
            if (row < 0.0f)
                continue;

            if (row < best - 0.5f)
            {
                best = row;
                leftmost = rightmost = x;
            }
            else if (row < best + 0.5f)
                rightmost = x;
        }

        // The middle of the flat stretch stands for the peak; 80 Hz lies at about x = 150.6.
        EXPECT_NEAR (0.5f * (leftmost + rightmost), curveX (80.0f), 4.0f);
    }
}

TEST_F (SpectralMeterRender, OneChannelGroupDrawsNoSideCurve)
{
    meter.mainPoints = meter.sidechainPoints = nullptr;
    meter.numChannels = 1;
    const auto image = render (meter);

    // A negative row means that no pixel in the column matched. The next check makes sure the mid
    // curve is still there, so an empty picture can't pass.
    EXPECT_LT (rowOf (image, curveX (2500.0f), 1.0f, isSideCurve), 0.0f);
    EXPECT_GT (rowOf (image, curveX (2500.0f), 1.0f, isMidCurve), 0.0f);
}

TEST_F (SpectralMeterRender, CurveTrailsRiseAboveAFlatCurveAndVanishWithAHistoryOfOne)
{
    meter.mainPoints = meter.sidechainPoints = nullptr;
    meter.numChannels = 1;
    // At 664 Hz the curve sits at the middle, where the shrink moves it only upwards.
    const int column = (int) curveX (664.0f);
    const float flatRow = curveY (0.0f);

    const auto cyanAbove = [&] (const juce::Image& image)
    {
        int count = 0;

        // Probes six ages, 3 to 18, each 2 % closer to the top per frame of age: from row 109.7,
        // age 3 is read at row 103 and age 18 at row 76.
        for (int age = 3; age < 19; age += 3)
        {
            const auto c = image.getPixelAt (column, (int) (flatRow * std::pow (0.98f, (float) age)));
            // Old trails are faint, so green and blue need to exceed red by only two steps.
            count += c.getGreen() > c.getRed() + 1 && c.getBlue() > c.getRed() + 1 ? 1 : 0;
        }

        return count;
    };

    meter.historyLength = 20;
    // Twenty frames fill the history of twenty, so even the oldest probed age has been painted.
    // One of the six probes may miss.
    EXPECT_GE (cyanAbove (render (meter, 1.0f, 20, "curve-trails.png")), 5);

    meter.historyLength = 1;
    EXPECT_EQ (cyanAbove (render (meter, 1.0f, 20)), 0);
}

TEST_F (SpectralMeterRender, SpectrumTrailsRiseAboveTheCurrentSpectrum)
{
    // Removes the curves, and the next line the side-chain spectrum, so that yellow can only come
    // from the main spectrum and its trails.
    meter.responseX = nullptr;
    meter.sidechainActive = 0;

    const auto yellowBelowPeak = [&] (const juce::Image& image, float& currentRow)
    {
        // The first drawn point from 664 Hz up, where the spectrum's trails move straight up.
        int i = 0;

        // Points without bins are passed over. The search stops at the last index, so it can't run
        // off the array even if nothing qualifies.
        while (i < numSpectrumPoints - 1 && (scene.mainAnalyzer.points[i].centreHz < 664.0f || scene.mainAnalyzer.points[i].binCount <= 0))
            ++i;

        const auto& p = scene.mainAnalyzer.points[i];
        const int column = (int) ((float) W * p.xPos + 2.0f);
        // A level of 1 is at the top and 0 at the bottom. The row is also handed back to the
        // caller, which may read it only after this call.
        currentRow = (1.0f - p.normLevel) * (float) H + 2.0f;
        int count = 0;


        // Scans a band above the current spectrum, where only trails can be yellow. For a row of
        // 200 it starts at 168 and ends just before 190.
        for (int y = (int) (currentRow * 0.84f); y < (int) (currentRow * 0.95f); ++y)
        {
            const auto c = image.getPixelAt (column, y);
            count += c.getRed() > c.getBlue() + 4 && c.getGreen() > c.getBlue() + 4 ? 1 : 0;
        }

        return count;
    };

    float row = 0.0f;
    meter.historyLength = 20;
    const auto withTrails = render (meter, 1.0f, 20, "spectrum-trails.png");
    EXPECT_GT (yellowBelowPeak (withTrails, row), 2);
    // The scanned band shrinks with the row: at 60 it holds only rows 50 to 56, too few to judge
    // trails by.
    EXPECT_GT (row, 60.0f) << "the spectrum sits too high to see its trails";

    meter.historyLength = 1;
    EXPECT_EQ (yellowBelowPeak (render (meter, 1.0f, 20), row), 0);
}

TEST_F (SpectralMeterRender, ClashMarksStandWhereBothSpectraPeak)
{
    auto image = render (meter, 1.0f, 1, "clash.png");
    const float Wd = (float) W - 8.0f;
    // Captures the image by reference, so after the second render below the same call reads the
    // new picture.
    const auto barColour = [&] (float hz)
    {
        int i = 0;

        while (i < numSpectrumPoints - 1 && scene.mainAnalyzer.points[i].highHz < hz)
            ++i;

        // Row 10, near the top edge, where the clash bars are drawn; the column is that of the
        // first point whose upper frequency reaches hz.
        return image.getPixelAt ((int) (scene.mainAnalyzer.points[i].xPos * Wd + 2.0f), (int) (0.025f * (float) H + 2.0f));
    };

    const auto at1k = barColour (1000.0f);
    EXPECT_GT (at1k.getRed(), 150);
    EXPECT_LT (at1k.getGreen(), 60);
    EXPECT_LT (barColour (100.0f).getRed(), 60);
    EXPECT_GT (meter.clashSmoothed, 0.0f);

    // Without the side-chain there is neither an orange spectrum nor a bar.
    meter.sidechainActive = 0;
    image = render (meter);
    EXPECT_LT (barColour (1000.0f).getRed(), 60);
}

TEST_F (SpectralMeterRender, ClashWeightsCountFromEachAnalysersOwnPeakOrMinusSixty)
{
    // Puts both analysers far below -60 dB, so only the four points raised below can produce a
    // weight.
    for (auto& p : scene.mainAnalyzer.points)
        p.levelDb = -100.0f;

    for (auto& p : scene.sidechainAnalyzer.points)
        p.levelDb = -100.0f;

    scene.mainAnalyzer.points[10].levelDb = -69.0f;   // quiet analyser: measured against -60
    scene.sidechainAnalyzer.points[10].levelDb = -60.0f;
    scene.mainAnalyzer.points[170].levelDb = -60.0f;  // beyond the bars, still counted
    scene.sidechainAnalyzer.points[170].levelDb = -60.0f;

    // The picture isn't needed; painting is what computes the weights checked next.
    render (meter);

    // The main level is 9 dB under its reference of -60 and the side-chain is level with its own,
    // which gives one half. At point 170 both are at their reference, which gives 1.
    EXPECT_NEAR (meter.clash[10], 0.5f, 1.0e-4f);
    EXPECT_NEAR (meter.clash[170], 1.0f, 1.0e-4f);
    EXPECT_EQ (meter.clash[20], 0.0f);
    EXPECT_NEAR (meter.clashSmoothed, 0.005f, 1.0e-5f);
}

TEST_F (SpectralMeterRender, BandCaptionOrNoBellSelected)
{
    // The two areas don't overlap: the caption covers rows 307 to 323 and the lower one starts at
    // row 329. Green found in one can't come from the other's text.
    const juce::Rectangle<int> bottomRight (W * 6 / 10, (int) (0.93f * H), W * 4 / 10 - 4, (int) (0.06f * H));
    const juce::Rectangle<int> bandCaption ((int) (0.51f * W), (int) (0.87f * H), (int) (0.28f * W), (int) (0.05f * H));

    meter.selectedBell = -1;
    const auto none = render (meter, 1.0f, 1, "no-bell-selected.png");
    EXPECT_GT (countPixels (none, bottomRight, isGreen), 50);
    EXPECT_EQ (countPixels (none, bandCaption, isGreen), 0);

    meter.selectedBell = 2;
    const auto bell3 = render (meter, 1.5f, 1, "bell-3-caption-1.5x.png");
    // The image was rendered at 1.5, so the areas must be scaled to device pixels as well.
    EXPECT_EQ (countPixels (bell3, bottomRight * 1.5f, isGreen), 0);
    EXPECT_GT (countPixels (bell3, bandCaption * 1.5f, isGreen), 50);
}

TEST_F (SpectralMeterRender, BypassVeilDarkensEverythingAndWritesBypassed)
{
    meter.mainPoints = meter.sidechainPoints = nullptr;
    const auto normal = render (meter);
    meter.bypassOn = 1;
    const auto bypassed = render (meter, 1.0f, 1, "bypassed.png");

    const auto pixel = [] (const juce::Image& image, float x, float y) { return image.getPixelAt ((int) x, (int) y); };
    const auto curveBefore = pixel (normal, curveX (664.0f), curveY (0.0f));
    const auto curveAfter = pixel (bypassed, curveX (664.0f), curveY (0.0f));
    // 30 % of the curve shows through the veil, with the glass still laid over it.
    EXPECT_GT ((float) curveAfter.getGreen(), 0.25f * (float) curveBefore.getGreen());
    // With a green of 200 before, 50 to 80 is accepted after; the veil alone would leave 60.
    EXPECT_LT ((float) curveAfter.getGreen(), 0.4f * (float) curveBefore.getGreen());

    const auto isCyanText = [] (juce::Colour c) { return c.getBlue() > c.getRed() + 15 && c.getGreen() > c.getRed() + 15; };
    const juce::Rectangle<int> centre (W / 4, (int) (0.35f * H), W / 2, (int) (0.2f * H));
    // Curve pixels pass this colour test too, so the count is compared with that of the normal
    // picture and not with zero.
    EXPECT_GT (countPixels (bypassed, centre, isCyanText), countPixels (normal, centre, isCyanText) + 500);
}

TEST_F (SpectralMeterRender, HandlesOfBandsThatAreOffShowOnlyWhileHovering)
{
    meter.mainPoints = meter.sidechainPoints = nullptr;
    meter.bellOn[3] = 0;
    // A band other than the one switched off is selected, so the selection can't be the reason its
    // handle appears.
    meter.selectedBell = 0;
    const auto ringTop = [&] (const juce::Image& image)
    {
        // Reads one pixel 7.5 units above the handle's centre at 14 kHz and -4 dB, on the top of
        // its ring, at row 225.
        const auto c = image.getPixelAt ((int) curveX (14000.0f), (int) (curveY (-4.0f) - 7.5f));
        return c.getBrightness();
    };

    meter.hovering = 0;
    const float hidden = ringTop (render (meter));
    meter.hovering = 1;
    const float shown = ringTop (render (meter, 1.0f, 1, "hovering.png"));
    EXPECT_GT (shown, hidden + 0.3f);
}

TEST_F (SpectralMeterRender, StillCurvesLaidOverFromTheirKeptLayerLookAsWhenStrokedAgain)
{
    // The same scene twice: once standing still, so that after a full ring of frames the curves
    // come from the kept layer, once with the blend factors trembling by a millionth, so that
    // every frame strokes them anew.
    DisplayScene trembling;
    trembling.feed (1.5f);
    SpectralMeter moving;
    moving.setSize (W, H);
    trembling.attach (moving, true);
    moving.selectedBell = 0;

    for (auto* m : { &meter, &moving })
    {
        m->mainPoints = m->sidechainPoints = nullptr;
        m->selectedBell = 1;
    }

    for (float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        juce::Image still, stroked;

        // Runs well past a full history, and the same two meters carry on from scale 1 to 1.5. A
        // layer left over from the first scale would show up as a difference in the second.
        for (int frame = 0; frame < 2 * SpectralMeter::maxHistory + 2; ++frame)
        {
            for (int b = 0; b < SpectralMeter::numBands; ++b)
                moving.blend[0][b] = moving.blend[1][b] = frame % 2 == 0 ? 1.0f : 0.999999f;

            still = render (meter, scale);
            stroked = render (moving, scale);
        }

        int differing = 0;
        int largest = 0;

        for (int y = 0; y < still.getHeight(); ++y)
            for (int x = 0; x < still.getWidth(); ++x)
            {
                const auto a = still.getPixelAt (x, y), b = stroked.getPixelAt (x, y);
                // The largest difference in any one channel. Small rounding differences between
                // laying a layer over and stroking are allowed: at most 8 steps, and more than 2
                // steps in fewer pixels than one row holds.
                const int d = juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                          std::abs (a.getBlue() - b.getBlue()));
                largest = juce::jmax (largest, d);
                differing += d > 2 ? 1 : 0;
            }

        EXPECT_LE (largest, 8);
        EXPECT_LT (differing, still.getWidth());
        // Two pictures can agree and both be wrong, so the still one is also checked against the
        // expected curve.
        EXPECT_NEAR (rowOf (still, curveX (80.0f), scale, isMidCurve), curveY (expectedDb (0, 80.0f)), 1.5f);
    }
}

//==============================================================================
TEST_F (SpectralMeterRender, SharingTheColumnsWithTheHelperPaintsExactlyWhatOneThreadPaints)
{
    // Two displays fed alike, one stroking on one thread: every frame of each kind of scene, still
    // curves (laid over from the kept layer) and moving ones, at both scales, and at an odd width.
    const struct
    {
        const char* name;
        int history;
        bool spectra, curves, moving;
        int width;
    } cases[] = {
        { "full", 6, true, true, false, W },
        { "moving curves", 6, true, true, true, W },
        { "history of one", 1, true, true, true, W },
        { "no spectra", 6, false, true, true, W },
        { "up to shades", 6, true, false, false, W },
        { "odd width", 5, true, true, true, 301 },
    };

    for (const auto& c : cases)
        for (float scale : { 1.0f, 1.5f })
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (scale));
            // One scene feeds both meters and isn't advanced between frames, so any difference
            // must come from how the columns are shared.
            DisplayScene inputs;
            inputs.feed (1.5f);
            SpectralMeter split, single;
            single.splitColumns = false;

            for (auto* m : { &split, &single })
            {
                m->setSize (c.width, H);
                inputs.attach (*m, true);
                m->historyLength = c.history;
                m->selectedBell = 1;
                m->hovering = 1;

                if (! c.spectra)
                    m->mainPoints = m->sidechainPoints = nullptr;

                if (! c.curves)
                    m->responseX = nullptr;
            }

            // Rounded because the odd width doesn't scale to whole pixels: 301 at 1.5 is 451.5.
            const int w = juce::roundToInt ((float) c.width * scale), h = juce::roundToInt ((float) H * scale);
            juce::Image a (juce::Image::RGB, w, h, true), b (juce::Image::RGB, w, h, true);

            // Past a full ring, so that still curves come from the kept layer.
            for (int frame = 0; frame < c.history + 3; ++frame)
            {
                if (c.moving)
                    for (auto* m : { &split, &single })
                        for (int band = 0; band < SpectralMeter::numBands; ++band)
                            m->blend[0][band] = m->blend[1][band] = 0.5f + 0.5f * std::sin ((float) frame * 0.3f);

                for (auto [m, image] : { std::pair { &split, &a }, std::pair { &single, &b } })
                {
                    juce::Graphics g (*image);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    m->paintEntireComponent (g, true);
                }

                // Created inside the frame loop so that read access to both images ends before the
                // next frame paints into them.
                const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
                const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);

                for (int y = 0; y < h; ++y)
                    ASSERT_EQ (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) (w * pa.pixelStride)), 0)
                        << "frame " << frame << ", row " << y;
            }
        }
}

//==============================================================================
TEST_F (SpectralMeterRender, PaintingWhileAHostThreadPreparesAtChangingRatesIsSafe)
{
    // A host thread prepares both analysers at changing rates and block sizes while this thread
    // runs their display updates and paints, as the editor's timer does: under TSan this must
    // report nothing, and the display must still draw the spectrum afterwards.
    std::atomic<bool> stop { false };
    // Counted so that the paint loop can wait for real overlap: it runs at least 30 frames and
    // goes on until 20 preparations have been made.
    std::atomic<int> preparations { 0 };
    std::thread host ([&]
    {
        constexpr double rates[] = { 44100.0, 96000.0, 22050.0, 192000.0, 48000.0, 384000.0, 88200.0, 8000.0 };
        constexpr int blockSizes[] = { 512, 32, 4096 };

        // Eight rates and three block sizes share no factor, so 24 passes go through every pairing
        // before one repeats.
        for (int i = 0; ! stop.load(); ++i)
        {
            const double rate = rates[i % 8];
            const int block = blockSizes[i % 3];
            scene.mainAnalyzer.prepare (rate, block);
            scene.sidechainAnalyzer.prepare (rate, block);
            preparations.fetch_add (1);
        }
    });

    juce::Image small (juce::Image::RGB, W, H, true);
    juce::Image large (juce::Image::RGB, W * 3 / 2, H * 3 / 2, true);
    meter.historyLength = 3;   // the points matter here, not the trails; keeps sanitizer runs short

    for (int frame = 0; frame < 30 || preparations.load() < 20; ++frame)
    {
        scene.mainAnalyzer.updateDisplay();
        scene.sidechainAnalyzer.updateDisplay();
        meter.firstUsedRecord = scene.mainAnalyzer.firstUsedRecord.load();
        // Alternates between the two image sizes, so the meter also has to cope with a new scale
        // on each frame.
        const bool scaled = frame % 2 == 1;
        juce::Graphics g (scaled ? large : small);
        g.addTransform (juce::AffineTransform::scale (scaled ? 1.5f : 1.0f));
        meter.paintEntireComponent (g, true);
    }

    stop = true;
    // The host thread must have ended before this thread prepares the analysers itself, and before
    // the atomics it refers to go out of scope.
    host.join();

    // The host may have stopped at any of its rates, so both analysers are set back to the scene's
    // own before it is fed again.
    scene.mainAnalyzer.prepare (DisplayScene::sampleRate, DisplayScene::blockSize);
    scene.sidechainAnalyzer.prepare (DisplayScene::sampleRate, DisplayScene::blockSize);
    scene.feed (0.5f);
    // The meter holds its own copy of this value, which has to be taken again after the analysers
    // were prepared anew.
    meter.firstUsedRecord = scene.mainAnalyzer.firstUsedRecord.load();
    meter.responseX = nullptr;   // spectra only
    const auto image = render (meter);
    const auto isYellow = [] (juce::Colour c) { return c.getRed() > 100 && c.getGreen() > 100 && c.getBlue() < 60; };
    EXPECT_GT (countPixels (image, { 0, 0, W, H }, isYellow), 500);
}

//==============================================================================
TEST_F (SpectralMeterRender, FullDisplayRendersAtBothWindowSizes)
{
    meter.selectedBell = 1;
    meter.hovering = 1;
    // Switches one band off while hovering is on, so the picture also includes the handle of a
    // band that is off.
    meter.bellOn[2] = 0;
    render (meter, 1.0f, 20, "full-1x.png");
    const auto big = render (meter, 1.5f, 20, "full-1.5x.png");

    // The glass and frame are laid over at device resolution: the frame's right edge stays crisp.
    const auto edge = big.getPixelAt (big.getWidth() - 1, big.getHeight() / 2);
    EXPECT_NEAR (edge.getFloatRed(), 0.6f, 0.03f);
    EXPECT_GT (meter.paintMsSmoothed, 0.0);
}
} // namespace
