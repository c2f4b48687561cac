#include <benchmark/benchmark.h>

#include "engine/LoudnessMeter.h"

#include <cmath>

// One host block of stereo audio at 48 kHz: measure it and read the meter, as the processor does.
static void BM_LoudnessMeterProcessAndRead (benchmark::State& state)
{
    constexpr double sampleRateHz = 48000.0;
    const int blockSize = (int) state.range (0);

    juce::AudioBuffer<float> block (2, blockSize);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            block.setSample (c, i, 0.5f * std::sin (0.13f * (float) i + (float) c));

    LoudnessMeter meter;
    meter.prepare (2, sampleRateHz, blockSize);

    for (auto _ : state)
    {
        meter.process (block);
        benchmark::DoNotOptimize (meter.getLoudness());
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    // Audio seconds per CPU second.
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRateHz,
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK (BM_LoudnessMeterProcessAndRead)->Arg (512);
