#include "LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace
{
// The shelf corner must lie below Nyquist; the top bound keeps (blockCount - 1) * blockLength in int range.
constexpr double lowestSampleRateHz = 3000.0;
constexpr double highestSampleRateHz = 1.0e7;

// Mean-square floor per channel: two channels at the floor still read below -200 dB after the offset.
constexpr float meanSquareFloor = 1.0e-21f;
constexpr float offsetDb = -0.621f;
constexpr float lowestReadingDb = -200.0f;

/** A sum in eight independent partial sums, which the compiler runs as vector lanes: a single
    running sum would wait on every addition before the next. */
float sumOf (const float* values, int count) noexcept
{
    constexpr int width = 8;
    float partial[width] {};
    int j = 0;

    for (; j + width <= count; j += width)
        for (int k = 0; k < width; ++k)
            partial[k] += values[j + k];

    float s = 0.0f;
    for (; j < count; ++j)
        s += values[j];
    for (float p : partial)
        s += p;
    return s;
}
} // namespace

void LoudnessMeter::prepare (int channels, double sampleRateHz, int /*maxBlockSize*/)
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

    weighting.assign ((size_t) numChannels, {});

    // The framework's designs, normalised by its own coefficient objects, so the weighting is the
    // one its filters applied.
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    const juce::dsp::IIR::Coefficients<float> highPassDesign (Design::makeFirstOrderHighPass (sampleRate, 60.0f));
    const juce::dsp::IIR::Coefficients<float> shelfDesign (Design::makeHighShelf (sampleRate, 1500.0f, 0.707f, 1.585f)); // 1.585 = +4 dB
    std::copy_n (highPassDesign.getRawCoefficients(), 3, highPass);
    std::copy_n (shelfDesign.getRawCoefficients(), 5, shelf);

    isPrepared = 1;
}

void LoudnessMeter::process (const juce::AudioBuffer<float>& block)
{
    if (isPrepared == 0)
        return;

    jassert (block.getNumChannels() == numChannels);
    const int channels = juce::jmin (numChannels, block.getNumChannels());
    const int numSamples = block.getNumSamples();

    if (channels <= 0 || numSamples <= 0)
        return;

    // Channels go in pairs; they share their block position unless a block once left one out.
    for (int c = 0; c < channels;)
    {
        if (c + 1 < channels && samplesInBlock[(size_t) c] == samplesInBlock[(size_t) c + 1]
            && currentBlock[(size_t) c] == currentBlock[(size_t) c + 1])
        {
            measure<2> (block, c, numSamples);
            c += 2;
        }
        else
        {
            measure<1> (block, c, numSamples);
            c += 1;
        }
    }
}

template<int lanes>
void LoudnessMeter::measure (const juce::AudioBuffer<float>& block, int firstChannel, int numSamples) noexcept
{
    const float hpB0 = highPass[0], hpB1 = highPass[1], hpA1 = highPass[2];
    const float shB0 = shelf[0], shB1 = shelf[1], shB2 = shelf[2], shA1 = shelf[3], shA2 = shelf[4];

    const float* x[lanes];
    float* energy[lanes];
    float hp[lanes], s1[lanes], s2[lanes], sum[lanes];

    int filled = samplesInBlock[(size_t) firstChannel];
    int current = currentBlock[(size_t) firstChannel];

    for (int l = 0; l < lanes; ++l)
    {
        const auto c = firstChannel + l;
        const auto& state = weighting[(size_t) c];
        x[l] = block.getReadPointer (c);
        energy[l] = blockEnergy.getWritePointer (c);
        hp[l] = state.highPass;
        s1[l] = state.shelf1;
        s2[l] = state.shelf2;
        sum[l] = energy[l][current];
    }

    for (int start = 0; start < numSamples;)
    {
        const int end = start + juce::jmin (numSamples - start, blockLength - filled);

        // The framework's filter arithmetic, operation for operation, so the readings do not move.
        for (int i = start; i < end; ++i)
        {
            for (int l = 0; l < lanes; ++l)
            {
                const float input = x[l][i];
                const float h = input * hpB0 + hp[l];
                hp[l] = (input * hpB1) - (h * hpA1);

                const float y = (h * shB0) + s1[l];
                s1[l] = (h * shB1) - (y * shA1) + s2[l];
                s2[l] = (h * shB2) - (y * shA2);

                sum[l] += y * y;
            }
        }

        filled += end - start;
        start = end;

        if (filled >= blockLength)
        {
            for (int l = 0; l < lanes; ++l)
            {
                energy[l][current] = sum[l];
                sum[l] = 0.0f;
            }
            current = current + 1 < blockCount ? current + 1 : 0;
            filled = 0;
        }
    }

    // As the framework's filters do after every block: a state too small to matter becomes 0.
    const auto snap = [] (float v) { return v < -1.0e-8f || v > 1.0e-8f ? v : 0.0f; };

    for (int l = 0; l < lanes; ++l)
    {
        const auto c = (size_t) (firstChannel + l);
        energy[l][current] = sum[l];
        weighting[c] = { snap (hp[l]), snap (s1[l]), snap (s2[l]) };
        samplesInBlock[c] = filled;
        currentBlock[c] = current;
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
        float m = (sumOf (energy, current) + sumOf (energy + current + 1, blockCount - current - 1)) * scale;
        m = m > meanSquareFloor ? m : meanSquareFloor; // also catches NaN

        if (c == 4 || c == 5)
            m *= 1.4f; // surround channels of a 5.1 layout

        total += m;
    }

    const float loudnessDb = 10.0f * std::log10 (total) + offsetDb;
    return loudnessDb > lowestReadingDb ? loudnessDb : lowestReadingDb;
}
