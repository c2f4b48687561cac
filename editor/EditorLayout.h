#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** The editor's fixed layout on its 780 x 450 design canvas. The editor places its controls from
    these boxes and the background generator in tools/ paints its labels from them, so the
    picture and the controls cannot drift apart. */
namespace EditorLayout
{
constexpr float canvasWidth = 780.0f;
constexpr float canvasHeight = 450.0f;

/** A box as fractions of the canvas: a plain box has its top-left corner at (fx, fy), a centred
    box its centre. */
struct Box
{
    float fx, fy, fw, fh;
    bool centred;
};

constexpr Box spectralMeter { 0.017f, 0.137f, 0.967f, 0.788f, false };
constexpr Box logoButton { 0.84f, 0.015f, 0.15f, 0.085f, false };
constexpr Box presetBox { 0.499f, 0.026f, 0.32f, 0.05f, false };
constexpr Box sameAsBellButton { 0.294f, 0.962f, 0.115f, 0.046f, true };
constexpr Box customFreqsButton { 0.395f, 0.962f, 0.075f, 0.046f, true };
constexpr Box listenButton { 0.454f, 0.962f, 0.03f, 0.046f, true };
constexpr Box makeupButton { 0.7f, 0.962f, 0.158f, 0.046f, true };
constexpr Box inDisplay { 0.817f, 0.943f, 0.065f, 0.036f, false };
constexpr Box outDisplay { 0.885f, 0.943f, 0.065f, 0.036f, false };
constexpr Box lookaheadKnob { 0.125f, 0.885f, 0.195f, 0.05f, true };
constexpr Box gainKnob { 0.542f, 0.885f, 0.08f, 0.05f, true };
constexpr Box freqKnob { 0.644f, 0.885f, 0.095f, 0.05f, true };
constexpr Box qKnob { 0.749f, 0.885f, 0.09f, 0.05f, true };
constexpr Box releaseKnob { 0.905f, 0.885f, 0.15f, 0.05f, true };
constexpr Box attackKnob { 0.905f, 0.842f, 0.14f, 0.05f, true };
constexpr Box midSwitch { 0.701f, 0.844f, 0.03f, 0.048f, true };
constexpr Box sideSwitch { 0.735f, 0.844f, 0.03f, 0.048f, true };
constexpr Box onSwitch { 0.771f, 0.844f, 0.035f, 0.048f, true };
constexpr Box dynSwitch { 0.814f, 0.844f, 0.044f, 0.048f, true };

/** A centred box's bounds: every value computed in single precision, then truncated toward zero. */
inline juce::Rectangle<int> centredBounds (float cx, float cy, float w, float h) noexcept
{
    return { (int) (cx - w * 0.5f), (int) (cy - h * 0.5f), (int) w, (int) h };
}

/** The box's bounds on a canvas of W x H (the editor lays out once, at 780 x 450). */
inline juce::Rectangle<int> bounds (const Box& b, float W = canvasWidth, float H = canvasHeight) noexcept
{
    if (b.centred)
        return centredBounds (b.fx * W, b.fy * H, b.fw * W, b.fh * H);

    return { (int) (b.fx * W), (int) (b.fy * H), (int) (b.fw * W), (int) (b.fh * H) };
}

/** Display position of a frequency: 0 at 20 Hz, 1 at 22,050 Hz (1 / ln 1102.5 = 0.14274833). */
inline float displayX (float hz) noexcept
{
    return 0.14274833f * std::log (hz) - 0.42763576f;
}

/** Frequencies of the display's vertical grid lines (there is none at 20 Hz). */
constexpr float gridFrequenciesHz[] = { 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400, 500, 600, 700, 800, 900,
                                        1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000 };

/** Canvas x of the centre of the display's grid line (or band handle) at a frequency: the display
    draws at (W - 8) x + 3 in its own coordinates. */
inline float canvasXOfFrequency (float hz) noexcept
{
    const auto meter = bounds (spectralMeter);
    return (float) meter.getX() + ((float) meter.getWidth() - 8.0f) * displayX (hz) + 3.0f;
}
} // namespace EditorLayout
