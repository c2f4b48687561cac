/*
 * Times the same detector fed in two ways, one call per sample and one call per block of 512, so
 * that the two figures can be compared directly. Both benchmarks get their signal and settings
 * from the same helpers before timing starts, then step through the signal block by block. The
 * detector is never reset, so its state carries over from one iteration to the next.
 */
#include <benchmark/benchmark.h>

#include "engine/BellDynamics.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr float rate = 48000.0f;

/** Band-limited-looking noise under a slow swing, so peak, floor and gain change all move. */
std::vector<float> detectorSignal (juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) rate);
    float lowPassed = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
    {
        lowPassed += 0.05f * (random.nextFloat() - 0.5f - lowPassed);
        // The swing runs between 0.1 and 1.0, three times a second.
        x[i] = (0.55f + 0.45f * std::sin ((float) i * 6.2831853f * 3.0f / rate)) * 8.0f * lowPassed;
    }
    return x;
}

void configure (BellDynamics& d)
{
    d.setKnee (4.0f);
    d.setRatio (4.0f);
    d.setRange (6.0f);
    d.prepare (rate);
    d.setAttack (20.0f);
    d.setRelease (60.0f);
    d.setPeakDecay (650.0f);
}

void setSamplesProcessed (benchmark::State& state, int lanes)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize * lanes);
}
} // namespace

// The detector as it ran before: one call per sample.
static void BM_BellDynamicsPerSample (benchmark::State& state)
{
    const auto x = detectorSignal (1);
    std::vector<float> out ((size_t) blockSize);
    BellDynamics d;
    configure (d);
    size_t pos = 0;
    for (auto _ : state)
    {
        if (pos + blockSize > x.size())
            pos = 0;
        for (int i = 0; i < blockSize; ++i)
            out[(size_t) i] = d.processSample (x[pos + (size_t) i]);
        pos += blockSize;
        benchmark::DoNotOptimize (out.data());
    }
    setSamplesProcessed (state, 1);
}
BENCHMARK (BM_BellDynamicsPerSample);

static void BM_BellDynamicsBlock (benchmark::State& state)
{
    const auto x = detectorSignal (1);
    std::vector<float> out ((size_t) blockSize);
    BellDynamics d;
    configure (d);
    size_t pos = 0;
    for (auto _ : state)
    {
        // Of the 48000 samples 93 whole blocks are used: a block starting at 47616 would end at
        // 48128, past the end, so reading starts again at 0.
        if (pos + blockSize > x.size())
            pos = 0;
        d.process (x.data() + pos, out.data(), blockSize);
        pos += blockSize;
        benchmark::DoNotOptimize (out.data());
    }
    setSamplesProcessed (state, 1);
}
BENCHMARK (BM_BellDynamicsBlock);
