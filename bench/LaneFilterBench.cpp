#include <benchmark/benchmark.h>

#include "engine/MatchedPeakFilter.h"
#include "engine/PeakingBandFilter.h"

#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr double rate = 48000.0;

struct StereoBlock
{
    std::vector<float> left, right;

    StereoBlock()
        : left ((size_t) blockSize), right ((size_t) blockSize)
    {
        juce::Random random (7);
        for (int i = 0; i < blockSize; ++i)
        {
            left[(size_t) i] = random.nextFloat() - 0.5f;
            right[(size_t) i] = random.nextFloat() - 0.5f;
        }
    }
};

void setSamplesProcessed (benchmark::State& state)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}
} // namespace

// One band on mid and side for a block of 512: the lane pair in one register, double precision.
static void BM_LaneBiquadTwoLanes (benchmark::State& state)
{
    StereoBlock block;
    LaneBiquad filter;
    filter.setCoefficients (designMatchedPeakFilter (rate, 90.0, 1.0, 0.6));
    float* lanes[2] = { block.left.data(), block.right.data() };
    for (auto _ : state)
    {
        filter.process (lanes, lanes, blockSize);
        benchmark::ClobberMemory();
    }
    setSamplesProcessed (state);
}
BENCHMARK (BM_LaneBiquadTwoLanes);

static void BM_LaneBiquadOneLane (benchmark::State& state)
{
    StereoBlock block;
    LaneBiquad filter;
    filter.setCoefficients (designMatchedPeakFilter (rate, 90.0, 1.0, 0.6));
    float* lanes[2] = { block.left.data(), nullptr };
    for (auto _ : state)
    {
        filter.process (lanes, lanes, blockSize);
        benchmark::ClobberMemory();
    }
    setSamplesProcessed (state);
}
BENCHMARK (BM_LaneBiquadOneLane);

// For scale: the framework's single-precision filter on the same two channels, one at a time.
static void BM_JuceIIRFilterTwoChannels (benchmark::State& state)
{
    StereoBlock block;
    juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>> filter;
    filter.prepare ({ rate, (juce::uint32) blockSize, 2 });
    *filter.state = *makeMatchedPeakFilter (rate, 90.0f, 1.0f, 0.6f);
    float* channels[2] = { block.left.data(), block.right.data() };
    juce::dsp::AudioBlock<float> audio (channels, 2, (size_t) blockSize);
    for (auto _ : state)
    {
        filter.process (juce::dsp::ProcessContextReplacing<float> (audio));
        benchmark::ClobberMemory();
    }
    setSamplesProcessed (state);
}
BENCHMARK (BM_JuceIIRFilterTwoChannels);

// A dynamic band: the filter blended into each lane by its detector's factor.
static void BM_PeakingBandFilterBlended (benchmark::State& state)
{
    StereoBlock block;
    std::vector<float> blend ((size_t) blockSize, 0.5f);
    PeakingBandFilter band;
    band.prepare (rate);
    band.setBand (90.0f, 1.0f, -4.5f);
    float* lanes[2] = { block.left.data(), block.right.data() };
    const float* blends[2] = { blend.data(), blend.data() };
    for (auto _ : state)
    {
        band.process (lanes, blends, blockSize);
        benchmark::ClobberMemory();
    }
    setSamplesProcessed (state);
}
BENCHMARK (BM_PeakingBandFilterBlended);

// A band that jumps every block: the old and new filters run side by side through the fade.
static void BM_PeakingBandFilterJumpingEveryBlock (benchmark::State& state)
{
    StereoBlock block;
    PeakingBandFilter band;
    band.prepare (rate);
    float* lanes[2] = { block.left.data(), block.right.data() };
    const float* const full[2] = {};
    bool low = false;
    for (auto _ : state)
    {
        band.setBand (low ? 40.0f : 12000.0f, 6.0f, 3.0f);
        low = ! low;
        band.process (lanes, full, blockSize);
        benchmark::ClobberMemory();
    }
    setSamplesProcessed (state);
}
BENCHMARK (BM_PeakingBandFilterJumpingEveryBlock);

// A band stepped by automation every block: each step glides, so the whole block runs the glide.
static void BM_PeakingBandFilterGlidingEveryBlock (benchmark::State& state)
{
    StereoBlock block;
    PeakingBandFilter band;
    band.prepare (rate);
    float* lanes[2] = { block.left.data(), block.right.data() };
    const float* const full[2] = {};
    band.process (lanes, full, blockSize);
    bool low = false;
    for (auto _ : state)
    {
        band.setBand (low ? 60.0f : 90.0f, low ? 4.0f : 6.0f, low ? 1.0f : 3.0f);
        low = ! low;
        band.process (lanes, full, blockSize);
        benchmark::ClobberMemory();
    }
    setSamplesProcessed (state);
}
BENCHMARK (BM_PeakingBandFilterGlidingEveryBlock);
