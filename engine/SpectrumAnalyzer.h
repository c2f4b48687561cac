#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Spectrum of one signal as 180 smoothed, logarithmically spaced display points.
    Fed on the audio thread, read out on the message thread. */
class SpectrumAnalyzer
{
public:
    void prepare (double sampleRateHz, int maxBlockSize);
    /** Audio thread: analyses channel 0 of the first numSamples samples. Never waits or allocates. */
    void pushBlock (const juce::AudioBuffer<float>& buffer, int numSamples);
    /** Message thread: runs the transforms and smooths the display levels. */
    void updateDisplay();
};
