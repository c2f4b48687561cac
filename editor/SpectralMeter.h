#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../engine/SpectrumPoint.h"
#include "ColumnStroker.h"
#include "MeterEvent.h"
#include "PixelOverlay.h"
#include "StrokeHelper.h"

#include <atomic>
#include <memory>

/** The editor's large display: grid, detector-range bars, the processed and side-chain spectra
    with fading trails, clash marks, the live mid and side equaliser curves, band handles,
    captions, glass and frame. Mouse gestures become MeterEvent codes for the editor.

    Every field is public: the editor's timer copies the engine's display values in and repaints.
    Paint runs on the message thread; it reads and annotates the analysers' display points while
    holding the analyser's display lock (mainPointsLock, sidechainPointsLock), so a preparation on
    a host thread cannot rewrite them under it, and strokes the curves after letting it go.

    Each paint draws into a frame of device pixels that is then copied onto the target: the curves
    go straight into its pixels as column spans, and what changes only with the size (background
    and grid, shades, glass and frame), or not at all while the equaliser curves stand still, is
    kept composited and laid over in one pass. A helper thread the display owns strokes the right
    half of the columns of each curve while the message thread strokes the left, each waiting for
    the other before the next stroke, so every pixel sees the same strokes in the same order. */
class SpectralMeter : public juce::Component,
                      public juce::ChangeBroadcaster
{
public:
    static constexpr int numBands = 4;
    static constexpr int numResponsePoints = 250;
    static constexpr int maxHistory = 20;

    SpectralMeter();
    ~SpectralMeter() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Frequency caption: "20.0Hz", "441Hz", "1.00kHz", "10.0kHz". */
    static juce::String formatFrequency (float hz);

    int numChannels = 2;                     // channel groups drawn: 1 mid, 2 mid and side
    int showSidechainHint = 0;
    int bypassOn = 0;
    float lowFreqCurrent = 20.0f;            // detector range in Hz
    float highFreqCurrent = 22050.0f;
    float mouseX = 0.0f;                     // pointer position, 0..1 of width and height
    float mouseY = 0.0f;
    float mouseHz = 20.0f;                   // frequency and gain under the pointer
    float mouseDb = 0.0f;
    int eventCode = MeterEvent::none;
    int dragTarget = 0;                      // 0 nothing, 1 low bar, 2 high bar, 3..6 handle of band 0..3
    const std::atomic<float>* bandResponseDb[numBands] {};   // rows of 250 dB values
    const float* responseX = nullptr;                        // 250 display positions
    float blend[2][numBands] {};             // blend factor per channel group and band
    juce::Path curveTrails[2][maxHistory];
    int historyLength = maxHistory;          // 1..20 frames of trails
    int curveWriteIndex = 0;
    int bandOnChannel[2][numBands] { { 1, 0, 0, 0 }, { 0, 0, 0, 0 } };
    float bellFreq[numBands] { 1000.0f, 0.0f, 0.0f, 0.0f };
    float bellGainDb[numBands] {};
    float bellQ[numBands] { 1.0f, 0.0f, 0.0f, 0.0f };
    int selectedBell = 0;                    // 0..3, anything else: none
    float handleDistance[numBands] {};
    float attackMs[numBands] {};
    float releaseMs[numBands] {};
    int bellOn[numBands] { 1, 0, 0, 0 };
    int customFreqs = 1;
    int hovering = 0;
    int firstUsedRecord = 0;
    juce::Colour internalColour;
    juce::Colour externalColour;
    int sidechainActive = 0;
    float clash[numSpectrumPoints] {};
    float clashSmoothed = 0.0f;
    int clickSidechainCaption = 0;
    juce::String sidechainCaption;
    SpectrumPoint* mainPoints = nullptr;
    SpectrumPoint* sidechainPoints = nullptr;
    juce::CriticalSection* mainPointsLock = nullptr;        // the analysers' display locks
    juce::CriticalSection* sidechainPointsLock = nullptr;
    double paintMsSmoothed = 0.0;
    // The column strokes of a paint are shared with a helper thread; off, one thread draws them
    // all, to the same pixels.
    bool splitColumns = true;
    juce::Typeface::Ptr monoTypeface;
    juce::Path mainTrails[maxHistory];
    juce::Path sidechainTrails[maxHistory];
    int spectrumWriteIndex = 0;
    juce::Image glassImage;
    juce::AffineTransform midShrink;
    juce::AffineTransform sideShrink;

private:
    bool prepareFrame (float W, float H, float scale);
    bool paintLayers (juce::Graphics&, float W, float H);
    void paintBackground (juce::Graphics&, float W, float H) const;
    void drawBackground (juce::Graphics&, float W, float H);
    void paintShades (juce::Graphics&, float W, float H) const;
    void drawShades (juce::Graphics&, float W, float H);
    void drawSpectrum (juce::Graphics&, juce::Path* trails, SpectrumPoint* points, juce::CriticalSection* pointsLock,
                       juce::Colour colour, float width, float height);
    void buildSpectrum (juce::Path&, SpectrumPoint* points, juce::CriticalSection* pointsLock, float width, float height);
    void drawClashMarks (juce::Graphics&, float W, float H);
    void drawCurves (juce::Graphics&, float W, float H, int N);
    void drawHandles (juce::Graphics&, float W, float H);
    void drawGlassAndFrame (juce::Graphics&, float W, float H);
    void paintGlassAndFrame (juce::Graphics&, float W, float H) const;
    void strokeCurves (juce::Graphics&, const juce::Image::BitmapData* pixels, int N, int w, int channels);
    void strokeInPlace (juce::Graphics&, const juce::Image::BitmapData* pixels, const juce::Path&, const juce::PathStrokeType&,
                        juce::Colour);

    void updatePointer (int x, int y, bool withHzAndDb);
    int handleUnderPointer() const noexcept;
    bool markerUnderPointer (float markerHz) const noexcept;
    void send (int code);

    juce::CriticalSection& lockOrNone (juce::CriticalSection* lock) noexcept { return lock != nullptr ? *lock : noLock; }

    juce::Font font20;
    juce::Font font92;
    juce::Path strokeOutline;                // outline of the stroke being drawn, storage kept

    // Each paint draws into this image of device pixels and copies it onto the target once:
    // the curves are stroked straight into its pixels.
    juce::Image frame;
    std::unique_ptr<juce::Graphics> frameGraphics;
    const juce::Image::BitmapData* framePixels = nullptr;   // only while a paint runs
    float frameScale = 0.0f;
    juce::AffineTransform toDevice;
    ColumnStroker stroker;
    std::unique_ptr<StrokeHelper> helper;    // made at the first paint that splits
    bool splitting = false;                  // only while a paint runs
    juce::Image background;                  // background, grid and range bars for backgroundKey
    float backgroundKey[5] {};
    juce::Image shades;
    PixelOverlay shadeOverlay;

    // The equaliser curves with their trails, composited, while they stand still.
    juce::Point<float> lastCurve[2][numResponsePoints];
    int curveLayerKey[4] {};                 // history, channel groups, frame size
    int framesCurvesStill = 0;
    bool curveLayerValid = false;
    juce::Image curveLayer;
    PixelOverlay curveOverlay;

    juce::Image overlay;                     // glass and frame at device resolution
    PixelOverlay pixelOverlay;               // the same, ready to lay over the frame's pixels
    int overlayWidth = 0;
    int overlayHeight = 0;
    float overlayScale = 0.0f;
    juce::CriticalSection noLock;            // stands in while the editor has handed no lock

    const juce::String bypassedText { "BYPASSED" };
    const juce::String externalCaptionText { "External sidechain" };
    const juce::String internalCaptionText { "Internal sidechain" };
    const juce::String hintText { "Double-click Dorvane Labs to enable external sidechain" };
    const juce::String noBellText { "No bell selected" };
    const juce::String clashText { "Possible clashing" };
    juce::String bandCaptions[numBands];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectralMeter)
};
