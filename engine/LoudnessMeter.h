#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Weighted loudness over the last three seconds (60 Hz high-pass, +4 dB shelf at 1500 Hz,
    mean square of 5 ms blocks). */
class LoudnessMeter
{
public:
    /** Sets the meter up and restarts the measurement. */
    void prepare (int channels, double sampleRateHz, int maxBlockSize);
    /** Measures one block; the caller's samples are not changed. */
    void process (const juce::AudioBuffer<float>& block);
    /** Current reading in dB, -200 at the least. */
    float getLoudness() const;
};
