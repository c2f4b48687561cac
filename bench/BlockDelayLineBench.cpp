/*
 * Compares two delay implementations on identical stereo noise, once with a delay that can glide
 * and once with a fixed whole-sample delay. Each benchmark allocates and prepares its line before
 * timing, then processes one buffer in place, so the output of an iteration is the input of the
 * next. The delay reached at the end of a block has to be carried into the next one, or a glide
 * would start afresh each time.
 */
#include <benchmark/benchmark.h>

#include "engine/BlockDelayLine.h"

#include <juce_dsp/juce_dsp.h>

// The look-ahead and dry delays on one block of stereo audio at 48 kHz: the block-wise ring against
// the framework's delay line driven a sample at a time, as the processor drove it before.
// Arguments: block size, and 1 for a look-ahead that keeps gliding (its target flips every block).
namespace
{
constexpr double rate = 48000.0;
constexpr int latency = 384; // 8 ms
// 10 ms is 480 samples at 48 kHz; one more is added.
constexpr int capacity = 481; // 10 ms
// Share of the remaining distance covered per sample, about 0.00021, which gives a time constant
// of 4800 samples or 100 ms.
const float smoothing = 1.0f - std::exp (-10.0f / (float) rate);

juce::AudioBuffer<float> noiseBlock (int blockSize)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            block.setSample (ch, i, random.nextFloat() - 0.5f);
    return block;
}

// With a second argument of 0 the target is 384, where the delay already starts, so nothing
// glides. With 1 it alternates between 384 on even iterations and 96 on odd ones. A block of 512
// covers only about a tenth of the remaining distance, so the delay never settles before the
// target flips again.
double targetFor (benchmark::State& state, int64_t iteration)
{
    return state.range (1) != 0 && iteration % 2 != 0 ? 96.0 : (double) latency;
}

void setRealtime (benchmark::State& state)
{
    // Seconds of audio, which kIsRate divides by the measured time. For example, 93750 blocks of
    // 512 are 1000 s of audio; done in half a second they report 2000.
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * (double) state.range (0) / rate, benchmark::Counter::kIsRate);
}

void BM_LookaheadBlockDelayLine (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto block = noiseBlock (blockSize);
    BlockDelayLine line;
    line.prepare (2, capacity);
    double delay = latency;
    int64_t iteration = 0;

    for (auto _ : state)
    {
        // The returned delay is the starting point of the next block, which keeps the glide
        // continuous.
        delay = line.processGliding (block.getArrayOfWritePointers(), 2, blockSize, delay, targetFor (state, iteration++), smoothing);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    setRealtime (state);
}

void BM_LookaheadFrameworkDelayLine (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto block = noiseBlock (blockSize);
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran> line (4096);
    line.prepare ({ rate, (juce::uint32) blockSize, 2 });
    double currentDelay = latency;
    int64_t iteration = 0;

    for (auto _ : state)
    {
        const auto target = targetFor (state, iteration++);
        const auto startDelay = currentDelay;
        for (int ch = 0; ch < 2; ++ch)
        {
            // Both channels must follow the same glide, so each starts from the delay at the top
            // of the block. Otherwise the second channel would go on from where the first one
            // ended.
            currentDelay = startDelay;
            auto* x = block.getWritePointer (ch);
            float delayInUse = line.getDelay();
            for (int i = 0; i < blockSize; ++i)
            {
                currentDelay += (target - currentDelay) * (double) smoothing;
                const auto delayNow = (float) currentDelay;
                // Skips needless setDelay() calls: with a steady target the delay stays at exactly
                // 384, and only the very first sample sets it.
                if (delayNow != delayInUse)
                {
                    line.setDelay (delayNow);
                    delayInUse = delayNow;
                }
                line.pushSample (ch, x[i]);
                // A negative delay tells popSample() to use the one last given to setDelay().
                x[i] = line.popSample (ch, -1.0f, true);
            }
        }
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    setRealtime (state);
}

void BM_DryBlockDelayLine (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto block = noiseBlock (blockSize);
    BlockDelayLine line;
    line.prepare (2, capacity);

    for (auto _ : state)
    {
        line.processWhole (block.getArrayOfWritePointers(), 2, blockSize, latency);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    setRealtime (state);
}

void BM_DryFrameworkDelayLine (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto block = noiseBlock (blockSize);
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line (4096);
    line.prepare ({ rate, (juce::uint32) blockSize, 2 });
    // The delay is fixed, so it is set once here and the loop times only pushing and popping.
    line.setDelay ((float) latency);

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* d = block.getWritePointer (ch);
            for (int i = 0; i < blockSize; ++i)
            {
                line.pushSample (ch, d[i]);
                d[i] = line.popSample (ch);
            }
        }
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    setRealtime (state);
}
} // namespace

BENCHMARK (BM_LookaheadBlockDelayLine)->Args ({ 512, 0 })->Args ({ 64, 0 })->Args ({ 512, 1 });
BENCHMARK (BM_LookaheadFrameworkDelayLine)->Args ({ 512, 0 })->Args ({ 64, 0 })->Args ({ 512, 1 });
BENCHMARK (BM_DryBlockDelayLine)->Args ({ 512, 0 })->Args ({ 64, 0 });
BENCHMARK (BM_DryFrameworkDelayLine)->Args ({ 512, 0 })->Args ({ 64, 0 });
