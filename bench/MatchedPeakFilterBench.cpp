#include <benchmark/benchmark.h>

#include "engine/MatchedPeakFilter.h"

namespace
{
// Cycle through a few band settings so that no design can be folded into a constant.
struct BandSetting
{
    float frequencyHz, q, gainLinear;
};

constexpr BandSetting settings[] = {
    { 80.0f, 1.0f, 0.7079458f }, { 400.0f, 0.707f, 1.4125376f }, { 2000.0f, 4.0f, 0.5011872f }, { 8000.0f, 10.0f, 1.0592537f },
};
constexpr int numSettings = (int) (sizeof (settings) / sizeof (settings[0]));
} // namespace

// One redesign as the audio thread does it when a band setting changes, allocation included.
static void BM_MatchedPeakFilterDesign (benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
    {
        const auto& s = settings[i];
        i = (i + 1) % numSettings;
        auto coeffs = makeMatchedPeakFilter (48000.0, s.frequencyHz, s.q, s.gainLinear);
        benchmark::DoNotOptimize (coeffs.get());
    }
}
BENCHMARK (BM_MatchedPeakFilterDesign);

// For scale: the framework's own (bilinear, RBJ) peak filter design of the same settings.
static void BM_JucePeakFilterDesign (benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
    {
        const auto& s = settings[i];
        i = (i + 1) % numSettings;
        auto coeffs = juce::dsp::IIR::Coefficients<float>::makePeakFilter (48000.0, s.frequencyHz, s.q, s.gainLinear);
        benchmark::DoNotOptimize (coeffs.get());
    }
}
BENCHMARK (BM_JucePeakFilterDesign);
