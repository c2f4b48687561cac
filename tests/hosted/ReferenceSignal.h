#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

/** What the hosted bundle and the in-process processor are both given, so that their outputs can
    be compared sample for sample: the same settings, the same input, the same blocks. */
namespace reference
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numBlocks = 120;
constexpr int numChannels = 2;

/** Look-ahead stays at its default of 8 ms: the latency a host is told after preparation. */
constexpr int expectedLatencySamples = 384;

/** Normalised values by parameter index, in the order hosts list the parameters. */
inline std::vector<std::pair<int, float>> settings()
{
    const auto gain = [] (float db) { return (db + 6.0f) / 9.0f; };
    return {
        { 4, gain (-4.5f) }, { 9, gain (2.0f) }, { 14, gain (-3.0f) }, { 19, gain (1.5f) }, // gains
        { 30, 1.0f }, { 34, 1.0f }, { 38, 1.0f },                                           // bands 2-4 on
        { 28, 0.0f },                                                                       // band 2 static
    };
}

/** Tones under a swelling envelope with a little noise, so the detectors and the make-up move. */
inline float input (int channel, int sample)
{
    std::uint32_t state = 2654435761u * (std::uint32_t) (sample * 2 + channel + 1);
    state ^= state >> 13;
    state *= 0x5bd1e995u;
    state ^= state >> 15;
    const float noise = (float) (state & 0xffffu) / 65535.0f - 0.5f;
    const double t = sample / sampleRate;
    const double envelope = 0.2 + 0.8 * std::abs (std::sin (2.0 * 3.141592653589793 * 1.5 * t));
    const double tones = 0.3 * std::sin (2.0 * 3.141592653589793 * 90.0 * t) + 0.2 * std::sin (2.0 * 3.141592653589793 * (2000.0 + 300.0 * channel) * t);
    return (float) (envelope * tones) + 0.05f * noise;
}
} // namespace reference
