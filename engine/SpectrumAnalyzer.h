#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "SpectrumChannel.h"
#include "SpectrumPoint.h"

#include <atomic>

/** Spectrum of one signal as 180 smoothed, logarithmically spaced display points, from two
    stages: a decimated one with fine bins for the points up to 480 Hz and a full-band one above,
    crossfaded between 310 Hz and 480 Hz.

    Threads:
    - pushBlock (audio thread) never waits and never allocates. Samples reach the message thread
      through each stage's ring of atomics; the ring always holds the newest 2048 kept samples
      and overwrites the oldest when updateDisplay falls behind.
    - updateDisplay (message thread) and prepare (host thread) exclude each other with a lock.
    - prepare also holds a second lock that pushBlock only tries to take: a block that arrives
      while a prepare is rewriting the stages is skipped, never waited for. */
class SpectrumAnalyzer
{
public:
    SpectrumAnalyzer();

    /** Sets the stage settings for this rate, allocates transforms and work buffers, and rebuilds
        the bin tables and neighbours. Rings and levels carry over. A rate that is not positive
        is ignored. */
    void prepare (double sampleRateHz, int maxBlockSize);

    /** Audio thread: analyses channel 0 of the first numSamples samples. Never waits or allocates.
        A block longer than the prepared size is taken in chunks of that size. */
    void pushBlock (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Message thread: runs the transforms and smooths the display levels. */
    void updateDisplay();

    /** Smoothing step of one display update: a one-pole with a 0.06 s time constant. */
    static float smoothingFactor (int refreshRate) noexcept;
    juce::CriticalSection& getDisplayLock() noexcept { return displayLock; }   // also held by the display while it reads the points

    double sampleRate = 44100.0;
    std::atomic<int> firstUsedRecord { 0 };
    std::atomic<int> refreshRateHz { 45 };
    SpectrumPoint points[numSpectrumPoints];
    SpectrumChannel lowChannel;
    SpectrumChannel highChannel;
    juce::AudioBuffer<float> workLow;
    juce::AudioBuffer<float> workHigh;

    /** Display points up to this centre take their bins from the low stage. */
    static constexpr float lowStageTopHz = 480.0f;
    /** The crossfade starts after the last point centred below this frequency. */
    static constexpr float crossfadeStartHz = 310.0f;

private:
    void setCrossfade() noexcept;

    juce::CriticalSection displayLock;   // prepare <-> updateDisplay
    juce::SpinLock audioLock;            // prepare <-> pushBlock, only ever tried by pushBlock
    int blockCapacity = 0;               // samples the work buffers hold; 0 until prepared

    JUCE_DECLARE_NON_COPYABLE (SpectrumAnalyzer)
};
