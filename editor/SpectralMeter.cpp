/*
 * Draws an equaliser display (live spectra, response curves, draggable band handles) and turns
 * mouse gestures into event codes for listeners. Each paint fills an off-screen picture in device
 * pixels, layer by layer from the background up, then copies it to the screen in one go. Spectra
 * and curves live in rings of paths: a slot is rewritten when its turn comes and shrunk a little
 * after each drawing, which makes the fading trails. Layers that seldom change are composited once
 * and reused until their size, scale or content changes. Mouse handlers first convert the pointer
 * to fractions of the component, then hit-test with the same axis functions that place the
 * drawing.
 */
#include "SpectralMeter.h"

#include "BinaryData.h"

#include <cstring>

namespace
{
using juce::Colour;

Colour rgba (float r, float g, float b, float a) { return Colour::fromFloatRGBA (r, g, b, a); }

/** Display position: 0 at 20 Hz, 1 at 22,050 Hz. A frequency that is not positive sits far off
    the left edge instead of producing an infinity. */
float displayX (float hz) noexcept
{
    // The slope is 1 / ln (22050 / 20), so equal frequency ratios take equal widths. updatePointer
    // holds the inverse of this formula, and the two must change together.
    return 0.14274833f * std::log (juce::jmax (hz, 1.0e-3f)) - 0.42763576f;
}

/** Vertical position as a fraction of the height: +3.5 dB at the top, -8 dB at the bottom. */
float displayYNorm (float db) noexcept
{
    // 0 dB gives 0.304, a little under a third of the way down. The result is not limited, so
    // levels outside the range land outside the component.
    return 0.3043478f - 0.08695652f * db;
}

/** Spectrum level to 0..1: -80 dB at the bottom, +60 dB at the top. */
float normaliseLevel (float db) noexcept
{
    // Linear and unlimited: -10 dB gives 0.5, and a level under -80 dB gives a negative value that
    // is drawn below the bottom edge.
    return db * 0.007142857f + 0.5714286f;
}

constexpr float gridHz[] = { 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400, 500, 600, 700, 800, 900,
                             1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000 };

// A distance in fractions of the width and of the height, not pixels: on an 800 by 400 component
// it reaches 24 pixels sideways but 12 up or down.
constexpr float handleHitRadius = 0.03f;
constexpr int lastPoint = numSpectrumPoints - 1;
// Indexes both the main points and the clash array, so it must not exceed numSpectrumPoints.
constexpr int clashBarPoints = 140;

// A drawn path's storage: 250 curve points, or 180 cubics, with room to spare.
constexpr int pathReserve = 2048;

// The column stroker is given only the thickness of these; the joint and end styles count only
// when strokeInPlace falls back to an outline.
const juce::PathStrokeType spectrumStroke (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
const juce::PathStrokeType spectrumShadowStroke (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
const juce::PathStrokeType curveShadowStroke (5.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded);
const juce::PathStrokeType curveStroke (3.5f, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded);
const juce::PathStrokeType curveHighlightStroke (2.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded);
} // namespace

// Members are initialised in the order the class declares them, so monoTypeface has to be declared
// ahead of the two fonts made from it.
SpectralMeter::SpectralMeter()
    : internalColour (rgba (1.0f, 1.0f, 0.0f, 0.6f)),
      externalColour (rgba (1.0f, 0.6f, 0.0f, 0.7f)),
      monoTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::NotoSansMonoBold_ttf,
                                                            (size_t) BinaryData::NotoSansMonoBold_ttfSize)),
      font20 (juce::Font (monoTypeface).withHeight (20.0f)),
      font92 (juce::Font (monoTypeface).withHeight (92.0f))
{
    glassImage = juce::ImageFileFormat::loadFrom (BinaryData::square_glass_png, (size_t) BinaryData::square_glass_pngSize);

    if (glassImage.isValid())
    {
        // Scaling alpha needs an alpha channel, which the decoded picture may lack, hence the
        // conversion first. At 0.12 the glass is only a faint sheen over the content.
        glassImage = glassImage.convertedToFormat (juce::Image::ARGB);
        glassImage.multiplyAllAlphas (0.12f);
    }

    // Clearing a path keeps its storage, so space reserved here spares the paint calls from
    // growing it.
    for (auto& row : curveTrails)
        for (auto& p : row)
            p.preallocateSpace (pathReserve);

    for (int i = 0; i < maxHistory; ++i)
    {
        mainTrails[i].preallocateSpace (pathReserve);
        sidechainTrails[i].preallocateSpace (pathReserve);
    }

    // An outline runs along both sides of a curve and adds joints and caps, so it needs several
    // times the space of the curve itself.
    strokeOutline.preallocateSpace (8 * pathReserve);

    // Captions count from one while the code counts from zero: band 0 reads "Bell 1 controls".
    for (int b = 0; b < numBands; ++b)
        bandCaptions[b] = "Bell " + juce::String (b + 1) + " controls";

    // Each paint copies a frame of device pixels over the whole bounds, so nothing beneath shows.
    setOpaque (true);
}

SpectralMeter::~SpectralMeter() = default;

// No layout is needed here, because paint compares sizes itself through prepareFrame and rebuilds
// what depends on them.
void SpectralMeter::resized() {}

//==============================================================================
juce::String SpectralMeter::formatFrequency (float hz)
{
    // The branch is picked from the unrounded value, and the decimals shrink as the number grows:
    // 50 gives "50.0Hz", 1234 gives "1.23kHz" and 12345 gives "12.3kHz". At the edge, 9999 still
    // takes the two-decimal branch and reads "10.00kHz".
    if (hz < 100.0f)
        return juce::String (hz, 1) + "Hz";

    if (hz < 1000.0f)
        return juce::String (std::round (hz), 0) + "Hz";   // halves away from zero

    if (hz < 10000.0f)
        return juce::String (hz * 0.001f, 2) + "kHz";

    return juce::String (hz * 0.001f, 1) + "kHz";
}

//==============================================================================
void SpectralMeter::strokeInPlace (juce::Graphics& g, const juce::Image::BitmapData* pixels, const juce::Path& path,
                                   const juce::PathStrokeType& type, juce::Colour colour)
{
    // Nothing to change on screen: skip the costly outline.
    if (colour.getAlpha() == 0 || path.isEmpty())
        return;

    // Every curve here runs left to right, which the column stroker draws far faster.
    if (pixels != nullptr)
    {
        // The helper gets the same path and draws its own columns while this thread draws the
        // rest. Each post is matched by one finishStroke below before returning, because callers
        // shrink the path straight afterwards.
        if (splitting)
            helper->postStroke (*pixels, path, toDevice, type.getStrokeThickness(), colour);

        const bool drawn = stroker.stroke (*pixels, path, toDevice, type.getStrokeThickness(), colour);
        // Both strokers refuse the same curves, having walked the same path.
        const bool helperDrawn = splitting ? helper->finishStroke() : drawn;
        // The assertion vanishes in release builds, so the test below checks both results again; a
        // refusal on either side sends the whole curve to the outline route.
        jassert (drawn == helperDrawn);

        if (drawn && helperDrawn)
            return;
    }

    // The same outline Graphics::strokePath would make, but into storage kept between frames.
    type.createStrokedPath (strokeOutline, path, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
    // g already carries the device transform, so the outline stays in component coordinates,
    // whereas the column stroker had to be handed toDevice.
    g.setColour (colour);
    g.fillPath (strokeOutline);
}

void SpectralMeter::paint (juce::Graphics& g)
{
    // Started before any work, so that the smoothed time covers both the layers and the copy to
    // the screen.
    const double t0 = juce::Time::getMillisecondCounterHiRes();
    const auto bounds = getLocalBounds().toFloat();
    const float W = bounds.getWidth();
    const float H = bounds.getHeight();
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // An empty component or an unusable scale leaves no picture to draw into.
    if (! prepareFrame (W, H, scale))
        return;

    bool complete = false;
    const int frameWidth = frame.getWidth();

    // The helper takes the right half of the columns; it wakes while the background is drawn.
    if (splitColumns && frameWidth >= 2)
    {
        // Created on the first frame that is split, so a meter that never splits never owns a
        // helper.
        if (helper == nullptr)
            helper = std::make_unique<StrokeHelper>();

        // prepareFrame resizes only this object's stroker. The helper's is checked here because
        // splitting may be turned on long after the last size change.
        if (helper->stroker.getWidth() != frameWidth || helper->stroker.getHeight() != frame.getHeight())
            helper->stroker.prepare (frameWidth, frame.getHeight());

        // The two ranges share one boundary, so no column is left out: 801 columns are divided as
        // 0 to 400 and 400 to 801.
        stroker.setColumns (0, frameWidth / 2);
        helper->stroker.setColumns (frameWidth / 2, frameWidth);
        helper->beginFrame();
        // From here until it is cleared, strokeInPlace posts to the helper, so it may be set only
        // between beginFrame and endFrame.
        splitting = true;
    }
    else
    {
        // An earlier split frame may have left the stroker with half the columns, so the full
        // range is set again.
        stroker.setColumns (0, frameWidth);
    }

    {
        // frameGraphics lives on from frame to frame; restoring its state keeps this frame's
        // colour, fill and font from leaking into the next, while the scale added in prepareFrame
        // stays.
        const juce::Graphics::ScopedSaveState frameState (*frameGraphics);
        // The frame is a software image, so this direct access and frameGraphics write to the same
        // memory and their layers can alternate. The block ends before the frame is read for the
        // copy.
        const juce::Image::BitmapData pixels (frame, juce::Image::BitmapData::readWrite);
        framePixels = &pixels;
        complete = paintLayers (*frameGraphics, W, H);
        // The pointer refers to a local object, so it is cleared before that object goes out of
        // scope.
        framePixels = nullptr;
    }

    if (splitting)
    {
        // Reached even when paintLayers stopped early, so each beginFrame gets its endFrame.
        helper->endFrame();
        splitting = false;
    }

    // The frame holds device pixels: a plain copy onto the target.
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.setOpacity (1.0f);
        // The inverse scale cancels the target's own: at 1.5, a component 600 wide has a frame of
        // 900 pixels, drawn at two thirds and so landing one to one.
        g.drawImageTransformed (frame, juce::AffineTransform::scale (1.0f / frameScale));
    }

    // Frames cut short for want of response data would pull the average down, so they are not
    // counted.
    if (complete)
    {
        const double t1 = juce::Time::getMillisecondCounterHiRes();
        // Moves a twentieth of the way to the new time: an average of 10 ms followed by a 20 ms
        // frame becomes 10.5 ms.
        paintMsSmoothed += ((t1 - t0) - paintMsSmoothed) * 0.05;
    }
}

// Returns true when frame, frameGraphics and the stroker all fit the given size and scale,
// rebuilding them together if not, and false when there is no area to draw.
bool SpectralMeter::prepareFrame (float W, float H, float scale)
{
    const int frameWidth = juce::roundToInt (W * scale);
    const int frameHeight = juce::roundToInt (H * scale);

    // The scale test is written as a negation so that a NaN is refused as well.
    if (frameWidth <= 0 || frameHeight <= 0 || ! (scale > 0.0f))
        return false;

    // The scale is compared besides the size: 100 by 100 at 1.5 and 150 by 150 at 1.0 both give
    // 150 pixels a side but need different transforms.
    if (frame.isValid() && frame.getWidth() == frameWidth && frame.getHeight() == frameHeight && frameScale == scale)
        return true;

    // The old context draws into the old image, so it goes before that image is replaced.
    frameGraphics.reset();
    frame = juce::Image (juce::Image::RGB, frameWidth, frameHeight, true, juce::SoftwareImageType());
    frameScale = scale;
    toDevice = juce::AffineTransform::scale (scale);
    frameGraphics = std::make_unique<juce::Graphics> (frame);
    // Added once for the life of the context; the layers can then draw in component units.
    frameGraphics->addTransform (toDevice);
    stroker.prepare (frameWidth, frameHeight);

    // Every kept picture belongs to the old size and scale.
    background = {};
    // Dropped explicitly because the checks on background and shades compare pixel sizes, not the
    // scale. The glass overlay has the scale in its own check and needs no reset here.
    shades = {};
    curveLayerValid = false;
    framesCurvesStill = 0;
    return true;
}

// Paints from bottom to top, so the order of the calls decides what covers what. Returns false if
// the response data is not set yet; the background and spectra are painted even then.
bool SpectralMeter::paintLayers (juce::Graphics& g, float W, float H)
{
    const float Wd = W - 8.0f;
    // The number of ring slots in use: a historyLength of 0 or less still leaves one slot for the
    // current curve, and a large one stays within the arrays.
    const int N = juce::jlimit (1, maxHistory, historyLength);
    // The pivot is the middle of the top edge, so trails draw in sideways and rise. With Wd = 592,
    // a point at (0, 200) moves to (11.84, 196), and under sideShrink to (11.84, 195).
    midShrink = juce::AffineTransform::scale (0.96f, 0.98f, 0.5f * Wd, 0.0f);
    sideShrink = juce::AffineTransform::scale (0.96f, 0.975f, 0.5f * Wd, 0.0f);

    drawBackground (g, W, H);

    // Advanced once for both spectra, which share the index, and before they are drawn. The
    // remainder also brings the index back into range after the history gets shorter.
    spectrumWriteIndex = (spectrumWriteIndex + 1) % N;

    if (sidechainActive != 0 && sidechainPoints != nullptr)
        drawSpectrum (g, sidechainTrails, sidechainPoints, sidechainPointsLock, externalColour, W, H);

    if (mainPoints != nullptr)
        drawSpectrum (g, mainTrails, mainPoints, mainPointsLock, internalColour, W, H);

    // Laid over the spectra but under the response curves, so the top and bottom edges darken only
    // the analyser picture.
    drawShades (g, W, H);

    if (sidechainActive != 0 && mainPoints != nullptr && sidechainPoints != nullptr)
        drawClashMarks (g, W, H);

    // The curves cannot be placed without their x positions.
    if (responseX == nullptr)
        return false;

    drawCurves (g, W, H, N);
    drawHandles (g, W, H);

    const bool bypassed = bypassOn != 0;

    if (bypassed)
    {
        // Dims all that is drawn so far. The captions and the glass come later and are not
        // darkened by it, which is why the captions halve their own alpha.
        g.setColour (rgba (0.0f, 0.0f, 0.0f, 0.7f));
        g.fillRect (0.0f, 0.0f, W, H);
        g.setFont (font92);
        g.setColour (rgba (0.0f, 1.0f, 1.0f, 0.18f));
        g.drawSingleLineText (bypassedText, (int) (0.5f * W), (int) (0.54f * H), juce::Justification::horizontallyCentred);
    }

    g.setFont (font20);
    auto captionColour = sidechainActive != 0 ? externalColour : internalColour;
    sidechainCaption = sidechainActive != 0 ? externalCaptionText : internalCaptionText;

    if (bypassed)
        captionColour = captionColour.withMultipliedAlpha (0.5f);

    g.setColour (captionColour);
    g.drawSingleLineText (sidechainCaption, (int) (0.014f * W), (int) (0.915f * H));

    if (showSidechainHint != 0 && hovering != 0)
    {
        g.setColour (internalColour.withMultipliedAlpha (bypassed ? 0.25f : 0.5f));
        g.drawSingleLineText (hintText, (int) (0.014f * W), (int) (0.86f * H));
    }

    // Also guards the array accesses in the other branch, which use selectedBell as an index.
    if (selectedBell < 0 || selectedBell >= numBands)
    {
        g.setColour (rgba (0.0f, 1.0f, 0.0f, bypassed ? 0.25f : 0.5f));
        g.drawSingleLineText (noBellText, (int) (0.99f * W), (int) (0.98f * H), juce::Justification::right);
    }
    else
    {
        if (bellOn[selectedBell] != 0)
            g.setColour (rgba (0.0f, 1.0f, 0.0f, bypassed ? 0.3f : 0.6f));
        else
            g.setColour (rgba (0.8f, 0.8f, 0.8f, bypassed ? 0.25f : 0.5f));

        g.drawSingleLineText (bandCaptions[selectedBell], (int) (0.51f * W), (int) (0.915f * H));
    }

    // Last, so that the border and the sheen cover the captions too.
    drawGlassAndFrame (g, W, H);
    return true;
}

//==============================================================================
void SpectralMeter::paintBackground (juce::Graphics& g, float W, float H) const
{
    const float Wd = W - 8.0f;
    g.setColour (rgba (0.0f, 0.0f, 0.0f, 1.0f));
    g.fillRect (0.0f, 0.0f, W, H);

    g.setColour (rgba (1.0f, 1.0f, 1.0f, 0.12f));

    for (auto f : gridHz)
        g.fillRect (Wd * displayX (f) + 2.25f, 4.0f, 1.5f, H - 6.0f);

    // Odd multiples of H / 23 fall on whole decibels of the 11.5 dB axis: k = 1 is +3 dB, k = 7 is
    // 0 dB and k = 19 is -6 dB. The centre lies 2 pixels down, as for the curves.
    for (int k = 19; k >= 1; k -= 2)
        g.fillRect (0.0f, H * (float) k / 23.0f + 1.25f, W, 1.5f);

    g.fillRect (0.0f, 0.25f, W, 1.5f);

    if (customFreqs != 0)
    {
        g.setColour (rgba (0.0f, 0.4f, 1.0f, 0.5f));
        // Centred on a fraction of the full width W, not Wd, which matches the pointer fraction
        // markerUnderPointer compares with.
        g.fillRect (W * displayX (lowFreqCurrent) - 2.5f, 0.0f, 5.0f, H);
        g.fillRect (W * displayX (highFreqCurrent) - 2.5f, 0.0f, 5.0f, H);
    }
}

void SpectralMeter::drawBackground (juce::Graphics& g, float W, float H)
{
    // Background, grid and detector-range bars change only with the size and the range: they are
    // painted into a picture when one of those changes, and each frame starts as its copy.
    const float key[] = { (float) frame.getWidth(), (float) frame.getHeight(), (float) customFreqs, lowFreqCurrent, highFreqCurrent };

    // Without direct pixel access there is nothing to copy into, so the layer is painted through
    // the context.
    if (framePixels == nullptr)
    {
        paintBackground (g, W, H);
        return;
    }

    // The key starts out unrelated to any picture, so the validity test is needed as well; it also
    // catches the reset in prepareFrame.
    if (! std::equal (std::begin (key), std::end (key), std::begin (backgroundKey)) || ! background.isValid())
    {
        std::copy (std::begin (key), std::end (key), std::begin (backgroundKey));

        // A change of range alone reuses the image. A new one is left uncleared because
        // paintBackground begins by filling the whole area.
        if (background.getWidth() != frame.getWidth() || background.getHeight() != frame.getHeight())
            background = juce::Image (juce::Image::RGB, frame.getWidth(), frame.getHeight(), false, juce::SoftwareImageType());

        juce::Graphics bg (background);
        bg.addTransform (toDevice);
        paintBackground (bg, W, H);
    }

    const juce::Image::BitmapData source (background, juce::Image::BitmapData::readOnly);
    // Both pictures are software RGB images of one size, so their pixels are laid out alike.
    // Copying row by row leaves any padding at the row ends out of it.
    const auto rowBytes = (size_t) framePixels->width * (size_t) framePixels->pixelStride;

    for (int y = 0; y < framePixels->height; ++y)
        std::memcpy (framePixels->getLinePointer (y), source.getLinePointer (y), rowBytes);
}

void SpectralMeter::paintShades (juce::Graphics& g, float W, float H) const
{
    // Black at 0.8 on the top edge fades out by 9% of the height; the second gradient mirrors it
    // from 84% down to the bottom.
    g.setGradientFill (juce::ColourGradient (rgba (0.0f, 0.0f, 0.0f, 0.8f), 0.0f, 0.0f,
                                             rgba (0.0f, 0.0f, 0.0f, 0.0f), 0.0f, 0.09f * H, false));
    g.fillRect (0.0f, 0.0f, W, 0.09f * H);
    g.setGradientFill (juce::ColourGradient (rgba (0.0f, 0.0f, 0.0f, 0.0f), 0.0f, 0.84f * H,
                                             rgba (0.0f, 0.0f, 0.0f, 0.8f), 0.0f, H, false));
    g.fillRect (0.0f, 0.84f * H, W, 0.16f * H);

}

void SpectralMeter::drawShades (juce::Graphics& g, float W, float H)
{
    // The shades never change for a size: composited once and laid over the rows they cover.
    if (framePixels != nullptr && (shades.getWidth() != framePixels->width || shades.getHeight() != framePixels->height))
    {
        // Cleared to transparent, since the rows between the two shades are never painted and must
        // let the frame through.
        shades = juce::Image (juce::Image::ARGB, framePixels->width, framePixels->height, true, juce::SoftwareImageType());
        {
            // The inner block ends the drawing before setImage reads the finished pixels.
            juce::Graphics sg (shades);
            sg.addTransform (toDevice);
            paintShades (sg, W, H);
        }
        shadeOverlay.setImage (shades);
    }

    // drawOver refuses a frame it does not fit, and the gradients are then painted directly.
    if (framePixels == nullptr || ! shadeOverlay.drawOver (*framePixels))
        paintShades (g, W, H);
}

// Turns the analyser points into one smooth path. It writes the normalised levels and control
// points back into the shared points, so the lock is needed for writing as well as reading.
void SpectralMeter::buildSpectrum (juce::Path& path, SpectrumPoint* points, juce::CriticalSection* pointsLock, float width, float height)
{
    // Limiting the first index and each neighbour link keeps an out-of-range value from reading
    // outside the array.
    const int F = juce::jlimit (0, lastPoint, firstUsedRecord);
    const auto used = [] (int index) { return juce::jlimit (0, lastPoint, index); };

    // The points are read and annotated under the analyser's display lock, since a preparation
    // on a host thread rewrites them; the curve is stroked after the lock is let go.
    const juce::ScopedLock lock (lockOrNone (pointsLock));

    // Levels for all points come first, because the tangents below read neighbours on both sides.
    for (int i = 1; i < numSpectrumPoints; ++i)
        points[i].normLevel = normaliseLevel (points[i].levelDb);

    // The curve starts at the left edge at the level of the lowest point that has bins.
    points[0].normLevel = normaliseLevel (points[F].levelDb);

    // Works in normalised units with y pointing up; map turns the result into pixels at the end.
    const auto pos = [points] (int i) { return juce::Point<float> (points[i].xPos, points[i].normLevel); };

    points[0].cpOut = pos (0) + (pos (used (points[0].nextUsed)) - pos (0)) * 0.25f;

    for (int i = 1; i < numSpectrumPoints; ++i)
    {
        auto& p = points[i];
        const int prev = used (p.prevUsed);
        const int next = used (p.nextUsed);

        // Up to the first used point there is no left neighbour to shape a tangent, so the
        // outgoing handle aims at the next point and the incoming one is level.
        if (i <= F)
        {
            p.cpOut = pos (i) + (pos (next) - pos (i)) * 0.25f;
            p.cpIn = { p.xPos + (points[prev].xPos - p.xPos) * 0.25f, p.normLevel };
        }
        else if (i < lastPoint)
        {
            // Tangent through both neighbours, so the curve passes each point smoothly.
            const float slope = (points[next].normLevel - points[prev].normLevel)
                                / juce::jmax (points[next].xPos - points[prev].xPos, 0.0001f);
            // Both handles lie on one line through the point. With neighbours at (0.2, 0.5) and
            // (0.4, 0.7) and the point at (0.3, 0.6), the slope is 1 and the handles are (0.325,
            // 0.625) and (0.275, 0.575).
            const float dPlus = (points[next].xPos - p.xPos) * 0.25f;
            const float dMinus = (points[prev].xPos - p.xPos) * 0.25f;
            p.cpOut = { p.xPos + dPlus, p.normLevel + slope * dPlus };
            p.cpIn = { p.xPos + dMinus, p.normLevel + slope * dMinus };
        }
        else
        {
            // The last point has no segment after it, so only the incoming handle is set.
            p.cpIn = pos (i) + (pos (prev) - pos (i)) * 0.25f;
        }
    }

    // Flips the axis, since levels grow upwards and pixels downwards.
    const auto map = [width, height] (juce::Point<float> p) { return juce::Point<float> (p.x * width + 2.0f, (1.0f - p.y) * height + 2.0f); };

    path.clear();
    path.startNewSubPath (map (pos (0)));

    // Points without bins are left out, and each segment takes its outgoing handle from the linked
    // previous point, so it spans the gap. Point 0 is already the start of the path.
    for (int i = juce::jmax (F, 1); i < numSpectrumPoints; ++i)
        if (points[i].binCount > 0)
            path.cubicTo (map (points[used (points[i].prevUsed)].cpOut), map (points[i].cpIn), map (pos (i)));
}

void SpectralMeter::drawSpectrum (juce::Graphics& g, juce::Path* trails, SpectrumPoint* points, juce::CriticalSection* pointsLock,
                                  juce::Colour colour, float width, float height)
{
    buildSpectrum (trails[spectrumWriteIndex], points, pointsLock, width, height);
    const int N = juce::jlimit (1, maxHistory, historyLength);

    // The slot after the current one is the oldest, so trails are drawn from faintest to
    // strongest. With N = 4 the factor a runs 0.25, 0.5, 0.75 and the alpha 0.003, 0.025, 0.084;
    // withAlpha replaces the colour's own alpha.
    for (int j = 1; j < N; ++j)
    {
        auto& trail = trails[(spectrumWriteIndex + j) % N];
        const float a = 1.0f - (float) (N - j) / (float) N;
        strokeInPlace (g, framePixels, trail, spectrumStroke, colour.withAlpha (0.2f * a * a * a));
        // Applied after each drawing, so the shrink adds up: a trail k frames old is narrowed by
        // 0.96 to the power k.
        trail.applyTransform (midShrink);
    }

    auto& current = trails[spectrumWriteIndex % N];
    strokeInPlace (g, framePixels, current, spectrumShadowStroke, rgba (0.0f, 0.0f, 0.2f, 0.2f));
    strokeInPlace (g, framePixels, current, spectrumStroke, colour);
    // The current curve is shrunk after it is drawn at full size, so it already sits inside the
    // next one when it becomes a trail.
    current.applyTransform (midShrink);
}

void SpectralMeter::drawClashMarks (juce::Graphics& g, float W, float H)
{
    const float Wd = W - 8.0f;
    // Positions are copied while the locks are held, so that the slow drawing can happen without
    // them.
    float barX[clashBarPoints];
    float clashMax = 0.0f;

    {
        // Both locks are held together, so the peaks and weights belong to the same data. Other
        // code that takes both must use this order, or the threads could deadlock.
        const juce::ScopedLock mainLock (lockOrNone (mainPointsLock));
        const juce::ScopedLock sidechainLock (lockOrNone (sidechainPointsLock));

        const auto peakOf = [] (const SpectrumPoint* points)
        {
            // The floor keeps near silence from counting as a peak: if no point exceeds -60 dB,
            // anything below -78 dB weighs nothing.
            float peak = -60.0f;

            for (int i = 0; i < numSpectrumPoints; ++i)
                peak = juce::jmax (peak, points[i].levelDb);

            return peak;
        };

        const float mainPeak = peakOf (mainPoints);
        const float sidechainPeak = peakOf (sidechainPoints);

        // Weight 1 at an analyser's own peak, falling to 0 at 18 dB below it.
        for (int i = 0; i < numSpectrumPoints; ++i)
        {
            // With a peak of -20 dB, a level of -29 dB gives (-29 + 38) / 18 = 0.5.
            const float wMain = juce::jlimit (0.0f, 1.0f, (mainPoints[i].levelDb + (18.0f - mainPeak)) * (1.0f / 18.0f));
            const float wSide = juce::jlimit (0.0f, 1.0f, (sidechainPoints[i].levelDb + (18.0f - sidechainPeak)) * (1.0f / 18.0f));
            // A product, so a clash shows only where both signals are near their own peaks: two
            // weights of 0.5 give 0.25.
            clash[i] = wSide * wMain;
            // Taken over all points, so the label also reacts to clashes above the range that has
            // bars.
            clashMax = juce::jmax (clashMax, clash[i]);
        }

        for (int i = 0; i < clashBarPoints; ++i)
            barX[i] = mainPoints[i].xPos;
    }

    for (int i = 0; i < clashBarPoints; ++i)
    {
        const auto colour = rgba (1.0f, 0.0f, 0.0f, clash[i]);

        if (colour.getAlpha() == 0)
            continue;

        g.setColour (colour);
        // Shifted left by half the bar's width, which centres it on its point.
        g.fillRect (barX[i] * Wd + 2.0f - 0.0023611113f * W, 0.005f * H + 2.0f, 0.0047222227f * W, 0.04f * H);
    }

    // Moves 0.5% of the way per frame: a steady clash of 1 brings the label to about 0.63 after
    // 200 frames.
    clashSmoothed += (clashMax - clashSmoothed) * 0.005f;

    // The square root lifts small values, so 0.25 gives an alpha of 0.35. The floor leaves the
    // label a trace of colour.
    g.setColour (rgba (1.0f, 0.0f, 0.0f, std::sqrt (juce::jmax (clashSmoothed, 0.00001f)) * 0.7f));
    g.setFont (font20);
    g.drawSingleLineText (clashText, (int) (0.995f * Wd), (int) (0.045000017f * H), juce::Justification::right);
}

// Builds this frame's response curve for each channel in slot w, draws the ring either by stroking
// or from a kept layer, then ages the ring by one step.
void SpectralMeter::drawCurves (juce::Graphics& g, float W, float H, int N)
{
    const float Wd = W - 8.0f;
    const int channels = juce::jlimit (1, 2, numChannels);
    // The remainder keeps the slot valid when the history has become shorter since the last frame.
    const int w = curveWriteIndex % N;
    bool unchanged = true;

    for (int c = channels - 1; c >= 0; --c)
    {
        bool contributes[numBands];

        // Bands that are missing, off, not on this channel or within 0.05 dB of flat are sorted
        // out once, before the loop over the points.
        for (int b = 0; b < numBands; ++b)
            contributes[b] = bandResponseDb[b] != nullptr && bandOnChannel[c][b] != 0 && bellOn[b] != 0
                                    && std::abs (bellGainDb[b]) > 0.05f;

        auto& path = curveTrails[c][w];
        path.clear();

        for (int i = 0; i < numResponsePoints; ++i)
        {
            // Filters in series multiply their gains, so their decibels add: +3 and -1 make +2.
            // With no contributing band the curve lies flat at 0 dB.
            float db = 0.0f;

            for (int b = 0; b < numBands; ++b)
                if (contributes[b])
                    db += blend[c][b] * bandResponseDb[b][i].load (std::memory_order_relaxed);

            const juce::Point<float> p (Wd * responseX[i] + 3.0f, H * displayYNorm (db) + 2.0f);
            // An exact comparison: one moved point in either channel marks the whole frame as
            // changed. The point is stored in any case, so the next frame compares with this one.
            unchanged = unchanged && p == lastCurve[c][i];
            lastCurve[c][i] = p;

            if (i == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
    }

    // While the curves stand still, every frame draws the same trails: once the whole ring holds
    // one curve at its successive shrinks, the composited curves are kept as an overlay and laid
    // over the following frames instead of being stroked again.
    const int key[] = { N, channels, frame.getWidth(), frame.getHeight() };
    // Compared before the new key is stored in its place.
    const bool sameKey = std::equal (std::begin (key), std::end (key), std::begin (curveLayerKey));
    std::copy (std::begin (key), std::end (key), std::begin (curveLayerKey));
    framesCurvesStill = (unchanged && sameKey) ? framesCurvesStill + 1 : 0;
    // With N = 4, a count of 4 means five equal frames in a row, so all four slots hold this
    // curve, each at its own stage of shrinking.
    const bool ringIsStill = framePixels != nullptr && framesCurvesStill >= N;

    if (! ringIsStill)
    {
        // The kept layer shows an older curve from now on and must be composed afresh at the next
        // standstill.
        curveLayerValid = false;
        strokeCurves (g, framePixels, N, w, channels);
    }
    else
    {
        if (! curveLayerValid)
        {
            // A reused layer is cleared first, or the translucent strokes would pile up on the old
            // ones.
            if (curveLayer.getWidth() != frame.getWidth() || curveLayer.getHeight() != frame.getHeight())
                curveLayer = juce::Image (juce::Image::ARGB, frame.getWidth(), frame.getHeight(), true, juce::SoftwareImageType());
            else
                curveLayer.clear (curveLayer.getBounds());

            {
                // The layer has the frame's size and transform, so the prepared strokers and the
                // helper can draw into it just as they do into the frame.
                juce::Graphics lg (curveLayer);
                lg.addTransform (toDevice);
                const juce::Image::BitmapData layerPixels (curveLayer, juce::Image::BitmapData::readWrite);
                strokeCurves (lg, &layerPixels, N, w, channels);
            }
            curveOverlay.setImage (curveLayer);
            curveLayerValid = true;
        }

        if (! curveOverlay.drawOver (*framePixels))
            strokeCurves (g, framePixels, N, w, channels);
    }

    // Each trail is shrunk once per frame after it is drawn; the current curves join the trails.
    for (int j = 1; j < N; ++j)
    {
        // The ageing goes on while the kept layer is shown, so the trails are right as soon as the
        // curves move again.
        const int k = (w + j) % N;

        if (channels > 1)
            curveTrails[1][k].applyTransform (sideShrink);

        curveTrails[0][k].applyTransform (midShrink);
    }

    // Steps on to the oldest slot, which the next frame overwrites; w still names the slot just
    // drawn.
    curveWriteIndex = (w + 1) % N;

    if (channels > 1)
        curveTrails[1][w].applyTransform (sideShrink);

    curveTrails[0][w].applyTransform (midShrink);
}

// Draws shadows, trails from oldest to newest, current curves and highlights. It leaves the paths
// unchanged, so it can serve the frame, the kept layer or a fallback. Channel 0 comes last at each
// stage and lies on top.
void SpectralMeter::strokeCurves (juce::Graphics& g, const juce::Image::BitmapData* pixels, int N, int w, int channels)
{
    for (int c = channels - 1; c >= 0; --c)
        strokeInPlace (g, pixels, curveTrails[c][w], curveShadowStroke, rgba (0.0f, 0.0f, 0.0f, 0.8f));

    for (int j = 1; j < N; ++j)
    {
        const int k = (w + j) % N;
        // Equals 0.2 * j / N: with N = 4 the trails get 0.05, 0.1 and 0.15, linear where the
        // spectrum trails are cubic.
        const float a = 0.2f - (float) (N - j) * 0.2f / (float) N;

        if (channels > 1)
            strokeInPlace (g, pixels, curveTrails[1][k], curveStroke, rgba (1.0f, 0.0f, 0.7f, a));

        strokeInPlace (g, pixels, curveTrails[0][k], curveStroke, rgba (0.0f, 1.0f, 1.0f, a));
    }

    if (channels > 1)
        strokeInPlace (g, pixels, curveTrails[1][w], curveStroke, rgba (1.0f, 0.0f, 0.7f, 1.0f));

    strokeInPlace (g, pixels, curveTrails[0][w], curveStroke, rgba (0.0f, 1.0f, 1.0f, 1.0f));

    for (int c = channels - 1; c >= 0; --c)
        strokeInPlace (g, pixels, curveTrails[c][w], curveHighlightStroke, rgba (1.0f, 1.0f, 1.0f, 0.5f));
}

void SpectralMeter::drawHandles (juce::Graphics& g, float W, float H)
{
    const float Wd = W - 8.0f;

    for (int b = 0; b < numBands; ++b)
    {
        const bool selected = b == selectedBell;
        const bool on = bellOn[b] != 0;

        // A band that is neither on nor selected shows its handle only while the pointer is over
        // the meter.
        if (! selected && ! on && hovering == 0)
            continue;

        // The ellipse is 15 wide, so its centre falls at +3 across and +2 down, the offsets of the
        // response curve.
        const float x = Wd * displayX (bellFreq[b]) - 4.5f;
        const float y = H * displayYNorm (bellGainDb[b]) - 5.5f;
        const auto ring = [&] (Colour colour, float thickness)
        {
            g.setColour (colour);
            g.drawEllipse (x, y, 15.0f, 15.0f, thickness);
        };

        // Rings share one centre line and go from wide and faint to narrow and strong, which gives
        // a soft glow around a crisp ring.
        if (selected && on)
        {
            ring (rgba (0.0f, 0.0f, 0.0f, 0.2f), 5.5f);
            ring (rgba (0.0f, 1.0f, 0.0f, 0.2f), 5.0f);
            ring (rgba (0.0f, 1.0f, 0.0f, 0.3f), 4.0f);
            ring (rgba (0.0f, 0.8f, 0.0f, 1.0f), 2.5f);
        }
        else if (selected)
        {
            ring (rgba (0.0f, 0.0f, 0.0f, 0.2f), 4.5f);
            ring (rgba (0.8f, 0.8f, 0.8f, 0.3f), 4.0f);
            ring (rgba (0.8f, 0.8f, 0.8f, 0.9f), 2.5f);
        }
        else if (on)
        {
            ring (rgba (0.0f, 0.0f, 0.0f, 0.2f), 4.5f);
            ring (rgba (0.0f, 1.0f, 0.0f, 0.4f), 2.5f);
        }
        else
        {
            ring (rgba (0.0f, 0.0f, 0.0f, 0.2f), 4.5f);
            ring (rgba (0.8f, 0.8f, 0.8f, 0.6f), 2.5f);
        }
    }
}

void SpectralMeter::paintGlassAndFrame (juce::Graphics& g, float W, float H) const
{
    const int Wi = (int) W;
    const int Hi = (int) H;

    g.setGradientFill (juce::ColourGradient (rgba (1.0f, 1.0f, 1.0f, 0.1f), 0.0f, 0.0f,
                                             rgba (1.0f, 1.0f, 1.0f, 0.0f), 0.3f * H, 0.2f * H, false));
    // A square with sides taken from the height, at the left end whatever the width.
    g.fillRect (4, 4, Hi - 8, Hi - 8);

    if (glassImage.isValid())
        g.drawImage (glassImage, 0, 0, Wi, Hi, 0, 0, glassImage.getWidth(), glassImage.getHeight());

    g.setColour (rgba (0.0f, 0.0f, 0.0f, 1.0f));
    g.drawRect (0.0f, 0.0f, W, H, 2.0f);
    g.setColour (rgba (0.4f, 0.4f, 0.4f, 1.0f));
    g.fillRect (0, 0, 2, Hi);
    g.setColour (rgba (0.6f, 0.6f, 0.6f, 1.0f));
    g.fillRect (Wi - 2, 0, 2, Hi);
    // Four floats select the hue, saturation, brightness and alpha constructor: zero saturation at
    // half brightness is a mid grey, whereas rgba with the same numbers would give a blue.
    const auto grey = Colour (0.0f, 0.0f, 0.5f, 1.0f);
    g.setGradientFill (juce::ColourGradient (grey.withAlpha (0.7f), 0.0f, 0.0f, grey.withAlpha (0.0f), W, 0.0f, false));
    g.fillRect (4, 2, Wi - 8, 2);
    g.setColour (rgba (0.42f, 0.42f, 0.42f, 1.0f));
    g.fillRect (2, Hi - 2, Wi - 4, 2);
}

void SpectralMeter::drawGlassAndFrame (juce::Graphics& g, float W, float H)
{
    // The glass and the frame never change with the content beneath, so they are composited once
    // per size and pixel scale, at device resolution, and laid over each frame as one image.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int Wi = (int) W;
    const int Hi = (int) H;

    // The scale belongs to the check because the overlay is kept in device pixels; the same
    // component at another scale needs a new one.
    if (! overlay.isValid() || overlayWidth != Wi || overlayHeight != Hi || overlayScale != scale)
    {
        overlayWidth = Wi;
        overlayHeight = Hi;
        overlayScale = scale;
        overlay = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) Wi * scale)),
                               juce::jmax (1, juce::roundToInt ((float) Hi * scale)), true, juce::SoftwareImageType());
        {
            juce::Graphics og (overlay);
            og.addTransform (juce::AffineTransform::scale (scale));
            paintGlassAndFrame (og, W, H);
        }
        pixelOverlay.setImage (overlay);
    }

    // The fast route needs an overlay of exactly the frame's size; otherwise the context blends it
    // as an ordinary image below.
    if (framePixels != nullptr && pixelOverlay.drawOver (*framePixels))
        return;

    const juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImageTransformed (overlay, juce::AffineTransform::scale (1.0f / scale));
}

//==============================================================================
void SpectralMeter::updatePointer (int x, int y, bool withHzAndDb)
{
    // At least 1, so a component without area causes no division by zero.
    const float W = juce::jmax (1.0f, (float) getWidth());
    const float H = juce::jmax (1.0f, (float) getHeight());
    mouseX = (float) x / W;
    mouseY = (float) y / H;

    if (withHzAndDb)
    {
        // The inverse of displayX: 0.5 gives about 664 Hz, the geometric middle of 20 and 22,050.
        // The limits keep a drag past the edges within 21 to 21,200 Hz.
        mouseHz = juce::jlimit (21.0f, 21200.0f, std::exp (7.005336f * mouseX + 2.9957323f));
        // The inverse of displayYNorm: half way down is -2.25 dB. The limits are narrower than the
        // visible axis.
        mouseDb = juce::jlimit (-6.0f, 3.0f, 3.5f - 11.5f * mouseY);
    }

    for (int b = 0; b < numBands; ++b)
    {
        // Measured in fractions of the width and height, like handleHitRadius. The floor under the
        // root gives about 0.003, well inside that radius, so a direct hit still counts.
        const float dx = mouseX - displayX (bellFreq[b]);
        const float dy = displayYNorm (bellGainDb[b]) - mouseY;
        handleDistance[b] = std::sqrt (juce::jmax (dx * dx + dy * dy, 0.00001f));
    }
}

// Relies on the distances from the last updatePointer. Where handles overlap, the lowest band
// number wins, not the nearest handle.
int SpectralMeter::handleUnderPointer() const noexcept
{
    for (int b = 0; b < numBands; ++b)
        if (handleDistance[b] < handleHitRadius)
            return b;

    return -1;
}

bool SpectralMeter::markerUnderPointer (float markerHz) const noexcept
{
    // Only the horizontal distance counts, as the bars span the full height; while they are hidden
    // they cannot be hit.
    return customFreqs != 0 && std::abs (mouseX - displayX (markerHz)) < handleHitRadius;
}

void SpectralMeter::send (int code)
{
    // Stored before the message goes out. Change messages arrive asynchronously and several may
    // merge into one, so a listener reads the latest code.
    eventCode = code;
    sendChangeMessage();
}

void SpectralMeter::mouseMove (const juce::MouseEvent&)
{
    // Reveals the handles of bands that are off, and the hint if it is enabled.
    hovering = 1;
}

void SpectralMeter::mouseExit (const juce::MouseEvent&)
{
    hovering = 0;
    dragTarget = 0;
}

void SpectralMeter::mouseDown (const juce::MouseEvent& e)
{
    updatePointer (e.getMouseDownX(), e.getMouseDownY(), true);
    const int band = handleUnderPointer();

    // The first match wins: under bypass a click anywhere toggles it, then come handles, caption
    // and markers, and empty space toggles bypass too. On a 600 by 400 component the caption area
    // is x below 139 and y from about 350 to 377.
    if (bypassOn != 0)
        send (MeterEvent::toggleBypass);
    else if (band >= 0)
        send (MeterEvent::selectBandFirst + band);
    else if (clickSidechainCaption != 0 && mouseX < 0.232f && mouseY > 0.876f && mouseY < 0.943f)
        send (MeterEvent::sidechainCaption);
    else if (markerUnderPointer (lowFreqCurrent))
        send (MeterEvent::lowMarker);
    else if (markerUnderPointer (highFreqCurrent))
        send (MeterEvent::highMarker);
    else
        send (MeterEvent::toggleBypass);
}

void SpectralMeter::mouseDrag (const juce::MouseEvent& e)
{
    updatePointer (e.x, e.y, true);

    // Once found, the target is held until release, so a fast drag cannot lose its handle or jump
    // to another. While there is none, each move tests again, so a drag begun on empty space takes
    // the first handle it meets.
    if (dragTarget == 0)
    {
        const int band = handleUnderPointer();

        if (band >= 0)
            dragTarget = 3 + band;
        else if (markerUnderPointer (lowFreqCurrent))
            dragTarget = 1;
        else if (markerUnderPointer (highFreqCurrent))
            dragTarget = 2;
    }

    // Targets 1 and 2 are the markers, and 3 to 6 are bands 0 to 3, sent as codes 5 to 8. The
    // numbers in MeterEvent must keep this offset, and a fifth band would need a wider range here.
    if (dragTarget == 1)
        send (MeterEvent::lowMarker);
    else if (dragTarget == 2)
        send (MeterEvent::highMarker);
    else if (dragTarget >= 3 && dragTarget <= 6)
        send (dragTarget + 2);
    else
        send (MeterEvent::none);
}

void SpectralMeter::mouseUp (const juce::MouseEvent&)
{
    dragTarget = 0;
}

void SpectralMeter::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Refreshes only the position and handle distances; mouseHz and mouseDb keep their values, so
    // switching a band does not move it.
    updatePointer (e.getMouseDownX(), e.getMouseDownY(), false);
    const int band = handleUnderPointer();

    if (bypassOn != 0 || band < 0)
        send (MeterEvent::toggleBypass);
    else
        send (MeterEvent::toggleBandFirst + band);
}

void SpectralMeter::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Only the direction is passed on, not the amount; a deltaY of zero counts as down.
    send (wheel.deltaY > 0.0f ? MeterEvent::wheelUp : MeterEvent::wheelDown);
}
