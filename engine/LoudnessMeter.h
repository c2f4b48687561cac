#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

/** Weighted loudness over the last three seconds (60 Hz high-pass, +4 dB shelf at 1500 Hz,
    mean square of 5 ms blocks). Runs on the audio thread: process and getLoudness never allocate. */
class LoudnessMeter
{
public:
    /** Sets the meter up and restarts the measurement. An unusable sample rate leaves the meter
        unprepared (it then ignores blocks and reads -200). Blocks of any length are measured in
        full, so the host's block size is not needed. */
    void prepare (int channels, double sampleRateHz, int maxBlockSize);
    /** Measures one block of any length; the caller's samples are not changed. */
    void process (const juce::AudioBuffer<float>& block);
    /** Current reading in dB, -200 at the least. */
    float getLoudness() const;

private:
    /** The weighting filters' state of one channel, in transposed direct form II as the
        framework's IIR filters keep it. */
    struct WeightingState
    {
        float highPass = 0.0f;
        float shelf1 = 0.0f;
        float shelf2 = 0.0f;
    };

    /** Weighs the given channels in step (one filter chain per lane, so the chains overlap) and
        adds up their energy into the 5 ms blocks. The channels must share their block position. */
    template<int lanes>
    void measure (const juce::AudioBuffer<float>& block, int firstChannel, int numSamples) noexcept;

    int numChannels = 0;
    double sampleRate = 0.0;
    int isPrepared = 0;
    // Normalised coefficients: b0, b1, a1 of the high-pass; b0, b1, b2, a1, a2 of the shelf.
    float highPass[3] {};
    float shelf[5] {};
    std::vector<WeightingState> weighting;
    int blockLength = 0;
    int blockCount = 600;
    std::vector<int> samplesInBlock;
    std::vector<int> currentBlock;
    juce::AudioBuffer<float> blockEnergy;
};
