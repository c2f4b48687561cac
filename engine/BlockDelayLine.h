#pragma once

#include <cstddef>
#include <vector>

/** A delay line of several channels on a ring sized to a power of two, written and read a block at a
    time, so no sample pays for a modulo.

    It is read in one of two ways, one per line: a whole number of samples (the dry path), or the
    look-ahead's gliding fractional delay, interpolated by a first-order Thiran all-pass between the
    two nearest samples with the arithmetic of juce::dsp::DelayLine's Thiran interpolation, so both
    give the framework's samples exactly.

    prepare allocates; reset and the two reads never do, and are safe on the audio thread. */
class BlockDelayLine
{
public:
    /** Rings for delays of up to maxDelaySamples on numChannels channels, emptied. */
    void prepare (int numChannels, int maxDelaySamples);
    /** Empties the rings and the all-pass states. */
    void reset() noexcept;

    int getMaximumDelay() const noexcept { return maxDelay; }
    int getNumChannels() const noexcept { return numChannels; }

    /** Delays the channels in place by delaySamples, limited to 0 .. getMaximumDelay(). */
    void processWhole (float* const* channels, int channelCount, int numSamples, int delaySamples) noexcept;

    /** Delays the channels in place by a delay that glides towards target: before each sample,
        delay += (target - delay) * smoothing in double precision, and the sample is read at that
        delay rounded to single precision (limited to 0 .. getMaximumDelay()). Every channel follows
        the same path from the same start. Returns the delay reached after the last sample. */
    double processGliding (float* const* channels, int channelCount, int numSamples,
                           double delay, double target, float smoothing) noexcept;

private:
    /** The all-pass taps for one delay: the framework moves fractions below 0.618 up by a sample so
        that the coefficient stays away from the all-pass's pole at -1. */
    struct Taps
    {
        int whole = 0; // delay of the newer tap
        float alpha = 1.0f; // (1 - fraction) / (1 + fraction)
        bool exact = true; // a delay of 0: the newer tap as it is

        explicit Taps (float delay) noexcept;
    };

    void write (float* const* channels, int channelCount, int numSamples) noexcept;
    /** Copies numSamples of one channel's ring, starting delay samples behind the block's start. */
    void readWhole (int channel, float* out, int numSamples, int delay) const noexcept;
    void readStatic (float* const* channels, int channelCount, int numSamples, float delay) noexcept;
    double readGliding (float* const* channels, int channelCount, int numSamples,
                        double delay, double target, double smoothing) noexcept;

    float* ring (int channel) noexcept { return storage.data() + (std::size_t) channel * (std::size_t) size; }
    const float* ring (int channel) const noexcept { return storage.data() + (std::size_t) channel * (std::size_t) size; }

    std::vector<float> storage;
    std::vector<float> allpassState; // the all-pass's last output per channel
    std::vector<float*> pieces; // the channels' pointers into the piece being processed
    int numChannels = 0;
    int maxDelay = 0;
    int size = 1;
    int mask = 0;
    int chunk = 0; // the most samples written before they are read: size - maxDelay - 1
    int writePos = 0; // where the next block's first sample goes
};
