/*
 * Each block is cut into pieces of at most chunk samples, and each piece takes the same steps: all
 * channels are copied into their rings, the delayed samples are read back over the caller's
 * buffers, and writePos moves past the piece. The reads take writePos as the piece's first sample,
 * so it must not advance before they finish. prepare has to run first, as it sets the ring and
 * piece sizes the loops depend on. The gliding delay itself is held by the caller, who passes it
 * in and takes the new value back.
 */
#include "BlockDelayLine.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The least number of samples written before any is read: longer blocks go through in pieces.
constexpr int minimumChunk = 1024;
} // namespace

BlockDelayLine::Taps::Taps (float delay) noexcept
{
    whole = (int) std::floor (delay);
    float fraction = delay - (float) whole;

    // A delay of 10.25 starts as 10 and 0.25 and becomes 9 and 1.25, so alpha is -0.25 / 2.25 =
    // -0.111. A delay of 220 becomes 219 and 1, so alpha is 0 and only the older tap counts. Below
    // one sample the shift would need a tap that is not written yet, so the fraction stays.
    if (fraction < 0.618f && whole >= 1)
    {
        fraction += 1.0f;
        --whole;
    }

    alpha = (1.0f - fraction) / (1.0f + fraction);
    // True only for a delay of 0: a zero fraction with whole >= 1 has become 1 above.
    exact = fraction == 0.0f;
}

void BlockDelayLine::prepare (int channels, int maxDelaySamples)
{
    jassert (channels >= 0 && maxDelaySamples >= 0);
    numChannels = juce::jmax (0, channels);
    maxDelay = juce::jmax (0, maxDelaySamples);
    // With a maxDelay of 480 the sum 1505 rounds up to 2048 and chunk becomes 1567. A chunk plus
    // the longest delay is one less than the ring, so writing a piece never overwrites a sample it
    // still has to read.
    size = juce::nextPowerOfTwo (maxDelay + 1 + minimumChunk);
    mask = size - 1;
    chunk = size - maxDelay - 1;

    storage.assign ((size_t) numChannels * (size_t) size, 0.0f);
    allpassState.assign ((size_t) numChannels, 0.0f);
    pieces.assign ((size_t) numChannels, nullptr);
    writePos = 0;
}

void BlockDelayLine::reset() noexcept
{
    std::fill (storage.begin(), storage.end(), 0.0f);
    std::fill (allpassState.begin(), allpassState.end(), 0.0f);
    writePos = 0;
}

void BlockDelayLine::write (float* const* channels, int channelCount, int numSamples) noexcept
{
    const int first = juce::jmin (numSamples, size - writePos);
    for (int c = 0; c < channelCount; ++c)
    {
        std::memcpy (ring (c) + writePos, channels[c], sizeof (float) * (size_t) first);
        std::memcpy (ring (c), channels[c] + first, sizeof (float) * (size_t) (numSamples - first));
    }
}

void BlockDelayLine::readWhole (int channel, float* out, int numSamples, int delay) const noexcept
{
    // The mask also wraps a negative start: with writePos 100, delay 220 and a ring of 2048, -120
    // becomes 1928, and up to 120 samples are copied before the rest comes from index 0.
    const int start = (writePos - delay) & mask;
    const int first = juce::jmin (numSamples, size - start);
    std::memcpy (out, ring (channel) + start, sizeof (float) * (size_t) first);
    std::memcpy (out + first, ring (channel), sizeof (float) * (size_t) (numSamples - first));
}

void BlockDelayLine::processWhole (float* const* channels, int channelCount, int numSamples, int delaySamples) noexcept
{
    jassert (channelCount <= numChannels);
    channelCount = juce::jmin (channelCount, numChannels);
    const int delay = juce::jlimit (0, maxDelay, delaySamples);

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = juce::jmin (chunk, numSamples - start);
        for (int c = 0; c < channelCount; ++c)
            pieces[(size_t) c] = channels[c] + start;

        // Written before reading because the read overwrites these same buffers, and a delay
        // shorter than the piece reaches into the piece itself.
        write (pieces.data(), channelCount, n);
        // At delay 0 the buffers already hold the output, but the ring is filled all the same, so
        // a later, longer delay finds its history.
        if (delay > 0)
            for (int c = 0; c < channelCount; ++c)
                readWhole (c, pieces[(size_t) c], n, delay);
        writePos = (writePos + n) & mask;
    }
}

double BlockDelayLine::processGliding (float* const* channels, int channelCount, int numSamples,
                                       double delay, double target, float smoothing) noexcept
{
    jassert (channelCount <= numChannels);
    channelCount = juce::jmin (channelCount, numChannels);
    const auto step = (double) smoothing;

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = juce::jmin (chunk, numSamples - start);
        for (int c = 0; c < channelCount; ++c)
            pieces[(size_t) c] = channels[c] + start;

        write (pieces.data(), channelCount, n);

        // Once a step no longer moves the delay it never will again: the glide has settled, and the
        // whole piece is read at one delay.
        if (delay + (target - delay) * step == delay)
            readStatic (pieces.data(), channelCount, n, (float) delay);
        else
            delay = readGliding (pieces.data(), channelCount, n, delay, target, step);

        writePos = (writePos + n) & mask;
    }
    return delay;
}

void BlockDelayLine::readStatic (float* const* channels, int channelCount, int numSamples, float delay) noexcept
{
    const Taps taps (juce::jlimit (0.0f, (float) maxDelay, delay));

    for (int c = 0; c < channelCount; ++c)
    {
        float* out = channels[c];

        if (taps.exact || taps.alpha == 0.0f)
        {
            // A whole delay: the all-pass passes one tap through unchanged.
            readWhole (c, out, numSamples, taps.exact ? taps.whole : taps.whole + 1);
            // The state the recursion would have left, so a fractional delay that follows carries
            // on from the last output.
            allpassState[(size_t) c] = out[numSamples - 1];
            continue;
        }

        const float* r = ring (c);
        float v = allpassState[(size_t) c];
        for (int i = 0; i < numSamples; ++i)
        {
            const int newer = (writePos + i - taps.whole) & mask;
            const int older = (newer - 1) & mask;
            v = r[older] + taps.alpha * (r[newer] - v);
            out[i] = v;
        }
        allpassState[(size_t) c] = v;
    }
}

double BlockDelayLine::readGliding (float* const* channels, int channelCount, int numSamples,
                                    double delay, double target, double smoothing) noexcept
{
    const auto limit = (float) maxDelay;
    double reached = delay;

    for (int c = 0; c < channelCount; ++c)
    {
        const float* r = ring (c);
        float* out = channels[c];
        float v = allpassState[(size_t) c];
        double d = delay;
        // Outside the range of delays, so the first sample derives its taps.
        float inUse = -1.0f;
        Taps taps (0.0f);

        for (int i = 0; i < numSamples; ++i)
        {
            d += (target - d) * smoothing;
            // Re-derive the taps only when the delay in single precision moves.
            const auto now = (float) d;
            if (now != inUse)
            {
                taps = Taps (juce::jlimit (0.0f, limit, now));
                inUse = now;
            }

            const int newer = (writePos + i - taps.whole) & mask;
            // At a delay of 0 alpha is 1, which would put the pole on the unit circle and keep an
            // old v ringing, so the newer tap is taken as it is.
            v = taps.exact ? r[newer] : r[(newer - 1) & mask] + taps.alpha * (r[newer] - v);
            out[i] = v;
        }

        allpassState[(size_t) c] = v;
        reached = d;
    }
    return reached;
}
