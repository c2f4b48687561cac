#include "SpectrumChannel.h"

#include <algorithm>
#include <cmath>

namespace
{
// Q of the four biquads of the anti-alias cascade, first to last.
constexpr float lowPassQ[4] = { 1.35f, 0.9f, 0.7f, 0.5f };

// 65536 = 256^2, and 256 = 1024 * 0.5 (Hann mean) * 0.5 (one side of a real sine): a full-scale
// sine on a bin of the 1024-sample window reads power 1.
constexpr float binPowerScale = 1.0f / 65536.0f;

// Floors a zero power at -210 dB.
constexpr float minimumPower = 1.0e-21f;
} // namespace

SpectrumChannel::SpectrumChannel()
{
    fillSpectrumGrid (points);

    for (auto& sample : ring)
        sample.store (0.0f, std::memory_order_relaxed);

    std::fill (std::begin (binPoint), std::end (binPoint), -1);
}

void SpectrumChannel::prepare (double sampleRateHz, int maxBlockSize, float newCutoffHz, int newDecimation)
{
    jassert (sampleRateHz > 0.0 && newDecimation >= 1 && newCutoffHz > 0.0f);

    if (! (sampleRateHz > 0.0 && std::isfinite (sampleRateHz) && newCutoffHz > 0.0f))
        return;

    sampleRate = sampleRateHz;
    cutoffHz = newCutoffHz;
    decimation = juce::jmax (1, newDecimation);

    // A stage that keeps every sample never filters; its nominal cut-off may sit at or above
    // Nyquist, so the design is kept below it to stay stable.
    const float designHz = juce::jmin (cutoffHz, (float) sampleRate * 0.45f);
    juce::ignoreUnused (maxBlockSize);

    for (int k = 0; k < 4; ++k)
    {
        const auto design = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, designHz, lowPassQ[k]);
        const float* c = design->getRawCoefficients();
        lowPass[k] = { c[0], c[1], c[2], c[3], c[4] };
    }

    fft = std::make_unique<juce::dsp::FFT> (fftOrder);

    const float binStepHz = (float) sampleRate * (1.0f / (float) fftSize);

    for (int k = 0; k < numBins; ++k)
        binHz[k] = (float) k * binStepHz / (float) decimation;

    for (auto& p : points)
    {
        p.xPos = spectrumXPos (p.centreHz);
        p.binCount = 0;
    }

    // The bins rise monotonically, so one forward sweep assigns each to the first point whose upper
    // edge it does not exceed; a bin exactly on an upper edge stays in that point.
    constexpr int last = numSpectrumPoints - 1;
    int r = 0;

    for (int k = 0; k < numBins; ++k)
    {
        const float f = binHz[k];

        if (f > points[0].lowHz && f <= points[last].highHz)
        {
            while (r < last && f > points[r].highHz)
                ++r;

            binPoint[k] = r;
            ++points[r].binCount;
        }
        else
        {
            binPoint[k] = -1;
        }
    }

    findUsedNeighbours (points, true);

    // Size m + 1 makes the framework's symmetric table 0.5 - 0.5 cos (2 pi j / m): a periodic Hann
    // window of m samples in its first m values.
    const int m = juce::jlimit (1, fftSize, windowLength);
    window = std::make_unique<juce::dsp::WindowingFunction<float>> ((size_t) m + 1,
                                                                     juce::dsp::WindowingFunction<float>::hann,
                                                                     false);
}

void SpectrumChannel::writeToRing (float sample) noexcept
{
    // Only this thread writes writeIndex; the release store publishes the sample with it.
    const int w = writeIndex.load (std::memory_order_relaxed);
    ring[w].store (sample, std::memory_order_relaxed);
    writeIndex.store ((w + 1) & (ringSize - 1), std::memory_order_release);
}

void SpectrumChannel::push (juce::AudioBuffer<float>& work, int numSamples) noexcept
{
    const int n = juce::jmin (numSamples, work.getNumSamples());

    if (n <= 0 || work.getNumChannels() < 1)
        return;

    float* data = work.getWritePointer (0);

    if (decimation < 2)
    {
        for (int i = 0; i < n; ++i)
            writeToRing (data[i]);

        return;
    }

    LowPassStage stages[4] = { lowPass[0], lowPass[1], lowPass[2], lowPass[3] };
    for (int i = 0; i < n; ++i)
    {
        float x = data[i];
        for (auto& f : stages)
        {
            const float y = (x * f.b0) + f.s1;
            f.s1 = (x * f.b1) - (y * f.a1) + f.s2;
            f.s2 = (x * f.b2) - (y * f.a2);
            x = y;
        }
        data[i] = x;
    }
    // As the framework's filter does at the end of every block.
    for (int k = 0; k < 4; ++k)
    {
        juce::dsp::util::snapToZero (stages[k].s1);
        juce::dsp::util::snapToZero (stages[k].s2);
        lowPass[k] = stages[k];
    }

    for (int i = 0; i < n; ++i)
    {
        // ">=" keeps counting correct when a new prepare lowered the decimation.
        if (++decimationCounter >= decimation)
        {
            writeToRing (data[i]);
            decimationCounter = 0;
        }
    }
}

void SpectrumChannel::computeSpectrum() noexcept
{
    const int m = juce::jlimit (1, fftSize, windowLength);

    // The acquire pairs with the writer's release: every slot before w holds a complete sample.
    const int w = writeIndex.load (std::memory_order_acquire);

    for (int k = 0; k < m; ++k)
        frame[k] = ring[(w - 1 - k + ringSize) & (ringSize - 1)].load (std::memory_order_relaxed);

    std::fill (frame + m, frame + 2 * fftSize, 0.0f);

    if (fft == nullptr || window == nullptr)
        return;

    window->multiplyWithWindowingTable (frame, (size_t) m);
    fft->performRealOnlyForwardTransform (frame, true);

    for (int k = 0; k < numBins; ++k)
    {
        const float re = frame[2 * k];
        const float im = frame[2 * k + 1];
        binPower[k] = (re * re + im * im) * binPowerScale;
    }

    for (auto& p : points)
        p.powerSum = 0.0f;

    for (int k = 0; k < numBins; ++k)
        if (binPoint[k] >= 0)
            points[binPoint[k]].powerSum += binPower[k];

    // Multiplying by the decimation gives every stage the same level for the same noise density:
    // the decimated stage's bins are that many times narrower.
    for (auto& p : points)
    {
        if (p.binCount > 0)
        {
            p.powerSum /= (float) p.binCount;
            p.rawDb = 10.0f * std::log10 (std::max (p.powerSum * (float) decimation, minimumPower));
        }
        else
        {
            p.rawDb = -200.0f;
        }

        p.levelDb = p.tilt * 4.5f + p.rawDb;
    }

    // Inside the crossfade the high stage's bins lie further apart than the points: fill the gaps
    // by interpolating in dB between the nearest used points.
    for (int i = 0; i < numSpectrumPoints; ++i)
    {
        auto& p = points[i];

        if (p.binCount != 0 || p.crossfade == 0)
            continue;

        const int lo = p.prevUsed;
        const int hi = p.nextUsed;

        if (hi <= lo)
            continue;

        p.rawDb = (points[hi].rawDb - points[lo].rawDb) * (float) (i - lo) / (float) (hi - lo) + points[lo].rawDb;
        p.levelDb = p.tilt * 4.5f + p.rawDb;
    }
}
