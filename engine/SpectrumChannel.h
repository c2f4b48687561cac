#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "SpectrumPoint.h"

#include <atomic>
#include <memory>

/** One analysis stage: low-pass, keep every n-th sample in a ring, and on request a windowed
    1024-point transform of the newest kept samples averaged into the display grid.

    Threads: push runs on the audio thread, computeSpectrum on the message thread. The ring
    elements and writeIndex are atomics, so the reader sees every sample and the write position
    whole; everything else is owned by one side. prepare must not overlap either call; the owner
    (SpectrumAnalyzer) guarantees that. */
class SpectrumChannel
{
public:
    static constexpr int fftOrder = 10;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBins = fftSize / 2 + 1;
    static constexpr int ringSize = 2048;

    /** One stage of the anti-alias cascade: the framework's design and its transposed direct form
        II, step for step. The four stages run sample by sample together, so their recursions
        overlap, where the framework's filters would run stage after stage over the block. */
    struct LowPassStage
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;
    };

    SpectrumChannel();

    /** Allocates the transform and the window, designs the filters (state reset) and maps the bins
        to the points. The ring, writeIndex and decimationCounter carry over. */
    void prepare (double sampleRateHz, int maxBlockSize, float newCutoffHz, int newDecimation);

    /** Audio thread: filters channel 0 of work in place (when decimating) and keeps every
        decimation-th sample. numSamples is clamped to the buffer. */
    void push (juce::AudioBuffer<float>& work, int numSamples) noexcept;

    /** Message thread: transforms the newest kept samples and sets the levels of the points. */
    void computeSpectrum() noexcept;

    std::unique_ptr<juce::dsp::FFT> fft;
    std::unique_ptr<juce::dsp::WindowingFunction<float>> window;
    double sampleRate = 44100.0;
    float cutoffHz = 1000.0f;
    float binHz[numBins] = {};
    float binPower[numBins] = {};
    int binPoint[numBins] = {};
    SpectrumPoint points[numSpectrumPoints];
    int decimation = 1;
    int windowLength = 1024;
    std::atomic<float> ring[ringSize];
    float frame[2 * fftSize] = {};
    std::atomic<int> writeIndex { 0 };
    int decimationCounter = 0;
    LowPassStage lowPass[4];

private:
    void writeToRing (float sample) noexcept;

    JUCE_DECLARE_NON_COPYABLE (SpectrumChannel)
};
