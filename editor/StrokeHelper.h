#pragma once

#include <atomic>

#include "ColumnStroker.h"

/** A worker thread with a column stroker of its own, which strokes a share of a frame's pixel
    columns alongside the thread that paints.

    Between beginFrame and endFrame the worker waits for strokes by spinning, since a stroke takes
    tens of microseconds and waking a sleeping thread for each would cost as much; outside a frame
    it sleeps. Only the painting thread calls these, and it may wait; nothing else ever does. */
class StrokeHelper : private juce::Thread
{
public:
    StrokeHelper();
    ~StrokeHelper() override;

    /** The helper's own stroker: prepare it and set its columns while no stroke is under way. */
    ColumnStroker stroker;

    /** Wakes the worker for a frame's strokes. */
    void beginFrame();
    /** Lets the worker sleep again; any stroke posted has been waited for. */
    void endFrame();

    /** Hands the worker a stroke; everything passed must stay unchanged until finishStroke. */
    void postStroke (const juce::Image::BitmapData& image, const juce::Path& path,
                     const juce::AffineTransform& toDevice, float width, juce::Colour colour);
    /** Waits for the stroke posted and returns what ColumnStroker::stroke returned. */
    bool finishStroke();

private:
    void run() override;

    juce::WaitableEvent wake;
    std::atomic<bool> inFrame { false };
    std::atomic<juce::uint32> posted { 0 };     // the stroke handed over, published after its inputs
    std::atomic<juce::uint32> finished { 0 };   // the stroke done, published after its result

    // Written by the painting thread before posted, read by the worker after it.
    const juce::Image::BitmapData* jobImage = nullptr;
    const juce::Path* jobPath = nullptr;
    juce::AffineTransform jobTransform;
    float jobWidth = 0.0f;
    juce::Colour jobColour;
    bool jobResult = false;   // written by the worker before finished
};
