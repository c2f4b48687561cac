/*
 * Times the two sides of the spectrum analyser separately: taking in a block of audio, and working
 * out one display frame. Both use repeatable mono noise and prepare the analyser outside the timed
 * loop.
 */
#include <benchmark/benchmark.h>

#include "engine/SpectrumAnalyzer.h"

#include <random>

namespace
{
juce::AudioBuffer<float> makeNoiseBlock (int numSamples)
{
    juce::AudioBuffer<float> block (1, numSamples);
    // The fixed seed gives every run the same noise.
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);

    for (int i = 0; i < numSamples; ++i)
        block.setSample (0, i, dist (rng));

    return block;
}

// Audio-thread cost of one block: two copies, the decimating stage's filters, the ring writes.
void BM_SpectrumAnalyzerPushBlock (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    constexpr int blockSize = 512;
    SpectrumAnalyzer analyser;
    analyser.prepare (rate, blockSize);
    const auto block = makeNoiseBlock (blockSize);

    for (auto _ : state)
    {
        analyser.pushBlock (block, blockSize);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

// Message-thread cost of one display frame: two 1024-point transforms and the smoothing.
void BM_SpectrumAnalyzerUpdateDisplay (benchmark::State& state)
{
    SpectrumAnalyzer analyser;
    analyser.prepare (48000.0, 512);
    const auto block = makeNoiseBlock (512);

    // Pushes 102400 samples, about 2.1 s at 48 kHz, so that the frames are computed from real
    // signal. Nothing is pushed during timing, which leaves only the display work in the figure.
    for (int i = 0; i < 200; ++i)
        analyser.pushBlock (block, 512);

    for (auto _ : state)
    {
        analyser.updateDisplay();
        benchmark::DoNotOptimize (analyser.points[100].levelDb);
    }
}
} // namespace

BENCHMARK (BM_SpectrumAnalyzerPushBlock)->Arg (48000)->Arg (96000);
BENCHMARK (BM_SpectrumAnalyzerUpdateDisplay);
