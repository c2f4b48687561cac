#include <benchmark/benchmark.h>

#include <algorithm>

#include "BinaryData.h"
#include "tests/support/DisplayScene.h"

namespace
{
// What one paint draws; the differences between these give the cost of each layer.
enum Scene
{
    fullScene,          // both spectra with clash marks, mid and side curves, 20 trails, four bands
    movingCurves,       // the same with the blend factors changing at every frame, as dynamics do
    noTrails,           // the same with a history of 1
    noSpectra,          // curves, handles, captions, glass and frame, no analyser points
    upToShades,         // spectra, shades and clash marks; the paint stops before the curves
    backgroundOnly      // background, grid, detector bars and shades (the state before the first tick)
};

// The display at the 780 x 450 window is 754 x 354; the 1170 x 675 window paints it scaled by 1.5.
void BM_SpectralMeterPaint (benchmark::State& state)
{
    const auto scene = (Scene) state.range (0);
    const float scale = (float) state.range (1) / 100.0f;

    DisplayScene inputs;
    inputs.feed (1.0f, 1000.0f, 1000.0f);

    SpectralMeter meter;
    meter.setSize (754, 354);

    if (scene != backgroundOnly)
        inputs.attach (meter, true);

    if (scene == noSpectra)
        meter.mainPoints = meter.sidechainPoints = nullptr;

    if (scene == upToShades)
        meter.responseX = nullptr;

    meter.historyLength = scene == noTrails ? 1 : 20;
    meter.selectedBell = 1;
    meter.hovering = 1;

    juce::Image image (juce::Image::RGB, juce::roundToInt (754.0f * scale), juce::roundToInt (354.0f * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));

    // Fill every trail slot first, as a running display has.
    for (int i = 0; i < 45; ++i)
        meter.paintEntireComponent (g, true);

    int frame = 0;

    for (auto _ : state)
    {
        if (scene == movingCurves)
        {
            const float b = 0.5f + 0.5f * std::sin ((float) ++frame * 0.3f);

            for (int band = 0; band < SpectralMeter::numBands; ++band)
                meter.blend[0][band] = meter.blend[1][band] = b;
        }

        meter.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}

// The machine is shared: the least of the repetitions is the figure to compare. Wall time, since
// a helper thread strokes half the columns and the display picks its rate from its wall time.
const auto leastOf = [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); };

BENCHMARK (BM_SpectralMeterPaint)
    ->ComputeStatistics ("min", leastOf)
    ->ArgNames ({ "scene", "scale%" })
    ->ArgsProduct ({ { fullScene, movingCurves, noTrails, noSpectra, upToShades, backgroundOnly }, { 100, 150 } })
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);

//==============================================================================
// The full scene at the 780 x 450 window with each history length the editor's rate choice
// gives (6 at 15 Hz, 10 at 24, 13 at 30, 17 at 40, 20 at 60), curves still or moving.
void BM_SpectralMeterPaintByHistory (benchmark::State& state)
{
    const int history = (int) state.range (0);
    const bool moving = state.range (1) != 0;

    DisplayScene inputs;
    inputs.feed (1.0f, 1000.0f, 1000.0f);
    SpectralMeter meter;
    meter.setSize (754, 354);
    inputs.attach (meter, true);
    meter.historyLength = history;
    meter.selectedBell = 1;
    meter.hovering = 1;

    juce::Image image (juce::Image::RGB, 754, 354, true);
    juce::Graphics g (image);
    int frame = 0;

    const auto paintOnce = [&]
    {
        if (moving)
        {
            const float b = 0.5f + 0.5f * std::sin ((float) ++frame * 0.3f);

            for (int band = 0; band < SpectralMeter::numBands; ++band)
                meter.blend[0][band] = meter.blend[1][band] = b;
        }

        meter.paintEntireComponent (g, true);
    };

    for (int i = 0; i < 45; ++i)
        paintOnce();

    for (auto _ : state)
    {
        paintOnce();
        benchmark::ClobberMemory();
    }
}

BENCHMARK (BM_SpectralMeterPaintByHistory)
    ->ComputeStatistics ("min", leastOf)
    ->ArgNames ({ "history", "moving" })
    ->ArgsProduct ({ { 6, 10, 13, 17, 20 }, { 0, 1 } })
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);

//==============================================================================
// The glass texture, stretched from its 341 x 341 pixels at every paint against a copy pre-scaled
// to the display once and blitted.
void BM_GlassStretchedEachPaint (benchmark::State& state)
{
    auto glass = juce::ImageFileFormat::loadFrom (BinaryData::square_glass_png, (size_t) BinaryData::square_glass_pngSize);
    juce::Image image (juce::Image::RGB, 754, 354, true);
    juce::Graphics g (image);

    for (auto _ : state)
    {
        g.drawImage (glass, 0, 0, 754, 354, 0, 0, glass.getWidth(), glass.getHeight());
        benchmark::ClobberMemory();
    }
}

void BM_GlassPrescaledBlit (benchmark::State& state)
{
    auto glass = juce::ImageFileFormat::loadFrom (BinaryData::square_glass_png, (size_t) BinaryData::square_glass_pngSize);
    juce::Image scaled (juce::Image::ARGB, 754, 354, true);
    juce::Graphics (scaled).drawImage (glass, 0, 0, 754, 354, 0, 0, glass.getWidth(), glass.getHeight());
    juce::Image image (juce::Image::RGB, 754, 354, true);
    juce::Graphics g (image);

    for (auto _ : state)
    {
        g.drawImageAt (scaled, 0, 0);
        benchmark::ClobberMemory();
    }
}

// The same pre-scaled glass laid over the pixels in one vectorised pass, as the display does.
void BM_GlassOverlayPass (benchmark::State& state)
{
    auto glass = juce::ImageFileFormat::loadFrom (BinaryData::square_glass_png, (size_t) BinaryData::square_glass_pngSize);
    juce::Image scaled (juce::Image::ARGB, 754, 354, true);
    juce::Graphics (scaled).drawImage (glass, 0, 0, 754, 354, 0, 0, glass.getWidth(), glass.getHeight());
    PixelOverlay overlay;
    overlay.setImage (scaled);
    juce::Image image (juce::Image::RGB, 754, 354, true);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    for (auto _ : state)
    {
        overlay.drawOver (pixels);
        benchmark::ClobberMemory();
    }
}

BENCHMARK (BM_GlassStretchedEachPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_GlassPrescaledBlit)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_GlassOverlayPass)->Unit (benchmark::kMillisecond);

//==============================================================================
// The display's own spectrum curve (180 points, cubics) at 754 x 354: stroked as it is or
// flattened into lines, with curved or bevelled joints, its outline made once and only filled, or
// drawn as column spans.
void BM_OneSpectrumCurve (benchmark::State& state)
{
    const int variant = (int) state.range (0);
    DisplayScene inputs;
    inputs.feed (1.5f);
    SpectralMeter meter;
    meter.setSize (754, 354);
    inputs.attach (meter, false);
    meter.responseX = nullptr;

    {
        juce::Image scratch (juce::Image::RGB, 754, 354, true);
        juce::Graphics g (scratch);
        meter.paintEntireComponent (g, true);
    }

    juce::Path curve = meter.mainTrails[meter.spectrumWriteIndex];

    if (variant == 1)
    {
        juce::Path lines;

        for (juce::PathFlatteningIterator it (curve); it.next();)
        {
            if (lines.isEmpty())
                lines.startNewSubPath (it.x1, it.y1);

            lines.lineTo (it.x2, it.y2);
        }

        curve = lines;
    }

    const auto joint = variant == 2 ? juce::PathStrokeType::beveled : juce::PathStrokeType::curved;
    const juce::PathStrokeType stroke (2.5f, joint, juce::PathStrokeType::rounded);
    juce::Path outline;
    stroke.createStrokedPath (outline, curve);

    juce::Image image (juce::Image::RGB, 754, 354, true);
    juce::Graphics g (image);
    const auto colour = juce::Colours::yellow.withAlpha (0.6f);
    g.setColour (colour);
    ColumnStroker stroker;
    stroker.prepare (754, 354);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    for (auto _ : state)
    {
        if (variant == 3)
            g.fillPath (outline);
        else if (variant == 4)
            stroker.stroke (pixels, curve, {}, 2.5f, colour);
        else
            g.strokePath (curve, stroke);

        benchmark::ClobberMemory();
    }
}

BENCHMARK (BM_OneSpectrumCurve)
    ->ArgNames ({ "cubics0_lines1_bevel2_outlineFill3_columns4" })
    ->DenseRange (0, 4)
    ->Unit (benchmark::kMicrosecond);
} // namespace
