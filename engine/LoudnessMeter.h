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
        unprepared (it then ignores blocks and reads -200). */
    void prepare (int channels, double sampleRateHz, int maxBlockSize);
    /** Measures one block of any length; the caller's samples are not changed. A block longer than
        the prepared size is measured in pieces of that size. */
    void process (const juce::AudioBuffer<float>& block);
    /** Current reading in dB, -200 at the least. */
    float getLoudness() const;

private:
    using Filter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>,
                                                  juce::dsp::IIR::Coefficients<float>>;

    void processPiece (const juce::AudioBuffer<float>& block, int channels, int startSample, int numSamples);

    int numChannels = 0;
    double sampleRate = 0.0;
    int isPrepared = 0;
    Filter highPass;
    Filter highShelf;
    juce::AudioBuffer<float> weightedBuffer;
    int blockLength = 0;
    int blockCount = 600;
    std::vector<int> samplesInBlock;
    std::vector<int> currentBlock;
    juce::AudioBuffer<float> blockEnergy;
};
