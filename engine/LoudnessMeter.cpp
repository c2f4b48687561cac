#include "LoudnessMeter.h"

#include <cmath>

namespace
{
// The shelf corner must lie below Nyquist; the top bound keeps (blockCount - 1) * blockLength in int range.
constexpr double lowestSampleRateHz = 3000.0;
constexpr double highestSampleRateHz = 1.0e7;

// Longer host blocks are measured in pieces, so the work copy never needs to be larger than this.
constexpr int largestWorkBlock = 1 << 16;

// Mean-square floor per channel: two channels at the floor still read below -200 dB after the offset.
constexpr float meanSquareFloor = 1.0e-21f;
constexpr float offsetDb = -0.621f;
constexpr float lowestReadingDb = -200.0f;
} // namespace

void LoudnessMeter::prepare (int channels, double sampleRateHz, int maxBlockSize)
{
    isPrepared = 0;

    const bool rateUsable = sampleRateHz >= lowestSampleRateHz && sampleRateHz <= highestSampleRateHz;
    jassert (rateUsable);
    jassert (channels >= 0);

    if (! rateUsable)
        return;

    numChannels = juce::jmax (0, channels);
    sampleRate = sampleRateHz;
    blockCount = 600;
    blockLength = (int) sampleRate / 200;

    blockEnergy.setSize (numChannels, blockCount, false, true, false);

    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::clear (blockEnergy.getWritePointer (c), blockCount);

    samplesInBlock.assign ((size_t) numChannels, 0);
    currentBlock.assign ((size_t) numChannels, 0);

    const int workBlock = juce::jlimit (1, largestWorkBlock, maxBlockSize);
    weightedBuffer.setSize (numChannels, workBlock, false, true, false);

    // Coefficients first: the filters size their state from the coefficient order when prepared.
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    *highPass.state = Design::makeFirstOrderHighPass (sampleRate, 60.0f);
    *highShelf.state = Design::makeHighShelf (sampleRate, 1500.0f, 0.707f, 1.585f); // 1.585 = +4 dB

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) workBlock, (juce::uint32) numChannels };
    highPass.prepare (spec);
    highShelf.prepare (spec);

    isPrepared = 1;
}

void LoudnessMeter::process (const juce::AudioBuffer<float>& block)
{
    if (isPrepared == 0)
        return;

    jassert (block.getNumChannels() == numChannels);
    const int channels = juce::jmin (numChannels, block.getNumChannels());
    const int workBlock = weightedBuffer.getNumSamples();
    const int numSamples = block.getNumSamples();

    if (channels <= 0 || workBlock <= 0)
        return;

    for (int start = 0; start < numSamples; start += workBlock)
        processPiece (block, channels, start, juce::jmin (workBlock, numSamples - start));
}

void LoudnessMeter::processPiece (const juce::AudioBuffer<float>& block, int channels, int startSample, int numSamples)
{
    for (int c = 0; c < channels; ++c)
        weightedBuffer.copyFrom (c, 0, block, c, startSample, numSamples);

    auto weighted = juce::dsp::AudioBlock<float> (weightedBuffer)
                        .getSubsetChannelBlock (0, (size_t) channels)
                        .getSubBlock (0, (size_t) numSamples);
    const juce::dsp::ProcessContextReplacing<float> context (weighted);
    highPass.process (context);
    highShelf.process (context);

    for (int c = 0; c < channels; ++c)
    {
        const auto* y = weightedBuffer.getReadPointer (c);
        auto* energy = blockEnergy.getWritePointer (c);
        int filled = samplesInBlock[(size_t) c];
        int current = currentBlock[(size_t) c];
        float sum = energy[current];

        for (int i = 0; i < numSamples; ++i)
        {
            sum += y[i] * y[i];

            if (++filled >= blockLength)
            {
                energy[current] = sum;
                current = current + 1 < blockCount ? current + 1 : 0;
                sum = 0.0f;
                filled = 0;
            }
        }

        energy[current] = sum;
        samplesInBlock[(size_t) c] = filled;
        currentBlock[(size_t) c] = current;
    }
}

float LoudnessMeter::getLoudness() const
{
    if (isPrepared == 0)
        return lowestReadingDb;

    // The block being filled is left out, so the window holds blockCount - 1 complete blocks.
    const float scale = 1.0f / (float) ((blockCount - 1) * blockLength);
    float total = 0.0f;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* energy = blockEnergy.getReadPointer (c);
        const int current = currentBlock[(size_t) c];
        float s = 0.0f;

        for (int j = 0; j < blockCount; ++j)
            if (j != current)
                s += energy[j];

        float m = s * scale;
        m = m > meanSquareFloor ? m : meanSquareFloor; // also catches NaN

        if (c == 4 || c == 5)
            m *= 1.4f; // surround channels of a 5.1 layout

        total += m;
    }

    const float loudnessDb = 10.0f * std::log10 (total) + offsetDb;
    return loudnessDb > lowestReadingDb ? loudnessDb : lowestReadingDb;
}
