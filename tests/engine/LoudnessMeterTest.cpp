/*
 * Checks the loudness readings of LoudnessMeter by synthesising tones, streaming them through the
 * meter in chosen host block sizes and comparing getLoudness with a slow double-precision
 * calculation of the same quantity. That calculation filters each channel from sample 0 with its
 * own weighting filter and sums the energy of the newest 599 complete meter blocks, so it needs
 * the whole signal, while the meter sees it piece by piece. Each meter must be prepared before it
 * is fed, and the pieces must follow one another without gap or overlap, since filter state and
 * block position carry over between calls. The remaining tests use exact floor readings,
 * differences between readings or expected levels in dB where no reference is needed.
 */
#include <gtest/gtest.h>

#include "engine/LoudnessMeter.h"

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
// Silence is compared with this value by EXPECT_EQ, so the meter has to return exactly -200, not
// merely something very quiet. The reference clamps to the same constant.
constexpr float floorDb = -200.0f;
// One more than the window length: once 600 blocks are complete, the first of them no longer
// counts. Tests that need an expired block must therefore run past 600 blocks, not 599.
constexpr int ringBlocks = 600;
constexpr int windowBlocks = ringBlocks - 1;

// Float meter against the double reference differs by well under 1e-4 dB; this is tight enough to
// tell a 600-block divisor (10 log10 (600 / 599) = 0.0072 dB) from the 599-block one.
constexpr double toleranceDb = 0.002;

// The cast binds before the division, so this is an integer division that rounds down: 48000 gives
// 240 samples and 44100 gives 220, not 220.5. At 44.1 kHz a block is thus slightly shorter than 5
// ms, and expected block boundaries have to be counted in these whole samples.
int meterBlockLength (double sampleRateHz) { return (int) sampleRateHz / 200; }

/** One tone per channel: channel c has amplitudes[c] and a phase of 0.3 c rad. */
juce::AudioBuffer<float> makeTone (double sampleRateHz, double frequencyHz, int numSamples,
                                   const std::vector<double>& amplitudes)
{
    juce::AudioBuffer<float> buffer ((int) amplitudes.size(), numSamples);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, (float) (amplitudes[(size_t) c]
                                             * std::sin (2.0 * pi * frequencyHz * i / sampleRateHz + 0.3 * c)));

    return buffer;
}

/** Different levels per channel, so that a channel mix-up changes the reading. */
std::vector<double> testAmplitudes (int channels)
{
    // With amplitude 0.5 the second channel carries a quarter of the first one's energy, so
    // dropping it, or counting the first twice, moves the sum by far more than the tolerance.
    return channels == 1 ? std::vector<double> { 1.0 } : std::vector<double> { 1.0, 0.5 };
}

// Passes a section of the signal to the meter without copying: the view points into the signal's
// own samples, so the signal must outlive the call and hold startSample + numSamples samples.
// Asking for write pointers also removes JUCE's "cleared" flag from the signal, so a silent buffer
// sent through here arrives as ordinary zeros.
void feed (LoudnessMeter& meter, juce::AudioBuffer<float>& signal, int startSample, int numSamples)
{
    const juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), signal.getNumChannels(),
                                         startSample, numSamples);
    meter.process (view);
}

/** Feeds [0, numSamples) in host blocks of the given sizes, cycling through them. */
void feedInBlocks (LoudnessMeter& meter, juce::AudioBuffer<float>& signal, int numSamples,
                   const std::vector<int>& hostBlockSizes)
{
    // Starts at sample 0 on each call, so a test that continues a stream afterwards has to call
    // feed with the next position itself. The size list must not be empty and needs at least one
    // positive entry, or the loop would never advance.
    size_t next = 0;

    for (int start = 0; start < numSamples;)
    {
        // The last piece is cut to what remains. A size of 0 is allowed among others: it sends an
        // empty block and leaves start where it was, while the cycle still moves on.
        const int n = std::min (hostBlockSizes[next], numSamples - start);
        feed (meter, signal, start, n);
        start += n;
        next = (next + 1) % hostBlockSizes.size();
    }
}

/** Weighting in double precision, derived from the analogue prototypes by the bilinear transform. */
class ReferenceWeighting
{
public:
    // Computes the coefficients of a 60 Hz first-order high-pass followed by a 1500 Hz high shelf
    // with Q 0.707. An instance holds the history of one signal, so each channel needs a fresh
    // one.
    explicit ReferenceWeighting (double sampleRateHz)
    {
        // High-pass s / (s + wc), prewarped at 60 Hz: k = tan (pi fc / fs).
        const double k = std::tan (pi * 60.0 / sampleRateHz);
        // Equal and opposite feed-forward coefficients put a zero at z = 1, which removes DC
        // completely. At 48 kHz k is about 0.00393, giving hpB0 = 0.9961 and hpA1 = -0.9922.
        hpB0 = 1.0 / (1.0 + k);
        hpB1 = -hpB0;
        hpA1 = (k - 1.0) / (k + 1.0);

        // Cookbook high shelf: A = 10^(4 / 40), i.e. the square root of the linear gain 1.585.
        const double a = std::sqrt (1.585);
        const double w0 = 2.0 * pi * 1500.0 / sampleRateHz;
        const double cosW = std::cos (w0);
        const double alpha = std::sin (w0) / (2.0 * 0.707);
        const double twoRootAAlpha = 2.0 * std::sqrt (a) * alpha;
        // Dividing the other coefficients by a0 makes the leading feedback coefficient 1, so
        // process needs no division. The feedback terms keep the sign of the denominator and are
        // therefore subtracted there.
        const double a0 = (a + 1.0) - (a - 1.0) * cosW + twoRootAAlpha;
        shB0 = a * ((a + 1.0) + (a - 1.0) * cosW + twoRootAAlpha) / a0;
        shB1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cosW) / a0;
        shB2 = a * ((a + 1.0) + (a - 1.0) * cosW - twoRootAAlpha) / a0;
        shA1 = 2.0 * ((a - 1.0) - (a + 1.0) * cosW) / a0;
        shA2 = ((a + 1.0) - (a - 1.0) * cosW - twoRootAAlpha) / a0;
    }

    // Filters one sample through both stages in direct form I. Samples must come in stream order,
    // because the result depends on the inputs and outputs remembered from earlier calls.
    double process (double x)
    {
        const double h = hpB0 * x + hpB1 * hpX1 - hpA1 * hpY1;
        hpX1 = x;
        hpY1 = h;

        const double y = shB0 * h + shB1 * shX1 + shB2 * shX2 - shA1 * shY1 - shA2 * shY2;
        // The older value has to be shifted before the newer one is overwritten; in the other
        // order both delays would hold the same sample.
        shX2 = shX1;
        shX1 = h;
        shY2 = shY1;
        shY1 = y;
        return y;
    }

private:
    // Zero history means the signal is treated as preceded by silence, so the onset of a tone
    // includes the filter's transient.
    double hpB0 = 0, hpB1 = 0, hpA1 = 0, hpX1 = 0, hpY1 = 0;
    double shB0 = 0, shB1 = 0, shB2 = 0, shA1 = 0, shA2 = 0, shX1 = 0, shX2 = 0, shY1 = 0, shY2 = 0;
};

/** Loudness of the first numSamples of a signal from the definition: mean square of the weighted
    signal over the last 599 complete 5 ms blocks per channel, summed over the channels, -0.621 dB. */
double referenceLoudnessDb (const juce::AudioBuffer<float>& signal, int numSamples, double sampleRateHz,
                            int channels = -1)
{
    // A negative count means all channels of the signal; the mismatch test passes a smaller number
    // to leave the surplus channels out.
    if (channels < 0)
        channels = signal.getNumChannels();

    const int blockLength = meterBlockLength (sampleRateHz);
    // Samples after the last complete block are ignored. With 1024 samples and 220-sample blocks,
    // 4 blocks count and the last 144 samples do not.
    const int completeBlocks = numSamples / blockLength;
    // Stays at 0 until more than 599 blocks are complete. With 700 blocks it is 101, so blocks 101
    // to 699 are summed.
    const int firstCounted = std::max (0, completeBlocks - windowBlocks);
    double total = 0.0;

    for (int c = 0; c < channels; ++c)
    {
        ReferenceWeighting weighting (sampleRateHz);
        double energy = 0.0;

        // The filter runs over the blocks before the window as well, although their energy is not
        // added, because its state at the first counted sample depends on them.
        for (int i = 0; i < completeBlocks * blockLength; ++i)
        {
            const double y = weighting.process (signal.getSample (c, i));

            if (i / blockLength >= firstCounted)
                energy += y * y;
        }

        // The weight goes by channel index alone, so it applies only when the signal has at least
        // five channels.
        const double channelWeight = (c == 4 || c == 5) ? 1.4 : 1.0;
        // The divisor is the full 599-block window even while fewer blocks exist, so a steady tone
        // climbs towards its final reading: 260 blocks read 10 log10 (260 / 599) = -3.6 dB below
        // it. The lower limit of 1e-21 keeps the logarithm finite for silence. Even six silent
        // channels sum to 6.8e-21, or -202.3 dB after the offset, which the clamp below still
        // turns into -200.
        total += channelWeight * std::max (energy / ((double) windowBlocks * blockLength), 1.0e-21);
    }

    return std::max (10.0 * std::log10 (total) - 0.621, (double) floorDb);
}

// Measures the first numSamples with a new meter prepared for exactly the host block size it is
// then fed, so no block exceeds the prepared size.
float readingAfter (double sampleRateHz, juce::AudioBuffer<float>& signal, int numSamples, int hostBlock)
{
    LoudnessMeter meter;
    meter.prepare (signal.getNumChannels(), sampleRateHz, hostBlock);
    feedInBlocks (meter, signal, numSamples, { hostBlock });
    return meter.getLoudness();
}
} // namespace

//==============================================================================
using ToneCase = std::tuple<double, int, double, int>; // sample rate, channels, tone Hz, host block

class LoudnessMeterTone : public ::testing::TestWithParam<ToneCase>
{
};

// Builds names such as 44100Hz_1ch_100HzTone_512Block. GoogleTest accepts only letters, digits and
// underscores here and needs each name to be unique, so rates and tones that differ only after the
// decimal point would clash once cast to int.
std::string toneCaseName (const ::testing::TestParamInfo<ToneCase>& caseInfo)
{
    const auto [fs, channels, hz, block] = caseInfo.param;
    return std::to_string ((int) fs) + "Hz_" + std::to_string (channels) + "ch_" + std::to_string ((int) hz)
           + "HzTone_" + std::to_string (block) + "Block";
}

TEST_P (LoudnessMeterTone, MatchesDoublePrecisionReferenceOnceTheWindowHasFilled)
{
    const auto [sampleRateHz, channels, frequencyHz, hostBlock] = GetParam();
    const int numSamples = (int) (3.5 * sampleRateHz); // more than the 600-block ring: it has wrapped
    auto signal = makeTone (sampleRateHz, frequencyHz, numSamples, testAmplitudes (channels));

    EXPECT_NEAR (readingAfter (sampleRateHz, signal, numSamples, hostBlock),
                 referenceLoudnessDb (signal, numSamples, sampleRateHz), toleranceDb);
}

TEST_P (LoudnessMeterTone, MatchesReferenceWhileTheWindowIsStillFilling)
{
    const auto [sampleRateHz, channels, frequencyHz, hostBlock] = GetParam();
    // 1.3 s completes 260 blocks at either rate, less than half the window, so this case depends
    // on the fixed 599-block divisor.
    const int numSamples = (int) (1.3 * sampleRateHz);
    auto signal = makeTone (sampleRateHz, frequencyHz, numSamples, testAmplitudes (channels));

    EXPECT_NEAR (readingAfter (sampleRateHz, signal, numSamples, hostBlock),
                 referenceLoudnessDb (signal, numSamples, sampleRateHz), toleranceDb);
}

// Host blocks of 512 and 97 straddle the 220- and 240-sample meter blocks.
INSTANTIATE_TEST_SUITE_P (Tones, LoudnessMeterTone,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0),
                                              ::testing::Values (1, 2),
                                              ::testing::Values (100.0, 1000.0, 5000.0),
                                              ::testing::Values (512, 97)),
                          toneCaseName);

//==============================================================================
TEST (LoudnessMeter, ReadsTheFloorWhenUnpreparedFreshlyPreparedOrSilent)
{
    constexpr double fs = 48000.0;
    auto tone = makeTone (fs, 1000.0, 4 * 48000, { 1.0, 1.0 });
    juce::AudioBuffer<float> silence (2, 4 * 48000);
    // JUCE leaves the samples of a newly sized buffer uninitialised, so the clear is what makes
    // this silence.
    silence.clear();

    {
        SCOPED_TRACE ("unprepared meter ignores a loud block");
        LoudnessMeter meter;
        EXPECT_EQ (meter.getLoudness(), floorDb);
        feed (meter, tone, 0, tone.getNumSamples());
        EXPECT_EQ (meter.getLoudness(), floorDb);
    }
    {
        SCOPED_TRACE ("freshly prepared, then silence");
        LoudnessMeter meter;
        meter.prepare (2, fs, 512);
        EXPECT_EQ (meter.getLoudness(), floorDb);
        feedInBlocks (meter, silence, silence.getNumSamples(), { 512 });
        EXPECT_EQ (meter.getLoudness(), floorDb);
    }
    {
        SCOPED_TRACE ("preparing again restarts the measurement");
        LoudnessMeter meter;
        meter.prepare (2, fs, 512);
        feedInBlocks (meter, tone, tone.getNumSamples(), { 512 });
        // Guards the check that follows: unless the meter has really measured the tone, reading
        // the floor after the second prepare would prove nothing.
        ASSERT_GT (meter.getLoudness(), -10.0f);
        meter.prepare (2, fs, 512);
        EXPECT_EQ (meter.getLoudness(), floorDb);
    }
    {
        SCOPED_TRACE ("host buffers flagged as cleared count as silence once the tone has left the window");
        LoudnessMeter meter;
        meter.prepare (2, fs, 512);
        feedInBlocks (meter, tone, tone.getNumSamples(), { 512 });
        juce::AudioBuffer<float> cleared (2, 512);
        cleared.clear();

        // The buffer goes straight to process because the view made by feed would not carry the
        // cleared flag. 375 blocks of 512 samples are 800 meter blocks, enough to push the whole
        // tone out of the 599-block window.
        for (int i = 0; i < 4 * 48000 / 512; ++i)
            meter.process (cleared);

        EXPECT_EQ (meter.getLoudness(), floorDb);
    }
    {
        SCOPED_TRACE ("six silent channels stay at the floor");
        LoudnessMeter meter;
        meter.prepare (6, fs, 512);
        juce::AudioBuffer<float> silent6 (6, 48000);
        silent6.clear();
        feedInBlocks (meter, silent6, silent6.getNumSamples(), { 512 });
        EXPECT_EQ (meter.getLoudness(), floorDb);
    }
}

TEST (LoudnessMeter, UnusableSetupsLeaveTheMeterReadingTheFloorWithoutCrashing)
{
    struct Case
    {
        const char* name;
        int channels;
        double sampleRateHz;
    };

    // NaN has its own entry because it compares false with every number, so a test such as "rate
    // <= 0" does not catch it.
    const Case cases[] = {
        { "zero sample rate", 2, 0.0 },
        { "negative sample rate", 2, -48000.0 },
        { "rate below the shelf's Nyquist limit", 2, 2000.0 },
        { "NaN sample rate", 2, std::numeric_limits<double>::quiet_NaN() },
        { "infinite sample rate", 2, std::numeric_limits<double>::infinity() },
        { "no channels", 0, 48000.0 },
        { "negative channel count", -3, 48000.0 },
    };

    // One second completes 200 blocks, so a meter still running on the earlier usable setup would
    // read about -4.8 dB and could not pass for the floor.
    auto tone = makeTone (48000.0, 1000.0, 48000, { 1.0, 1.0 });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoudnessMeter meter;
        meter.prepare (2, 48000.0, 512); // a usable setup first: the bad one must replace it
        meter.prepare (c.channels, c.sampleRateHz, 512);
        feedInBlocks (meter, tone, tone.getNumSamples(), { 512 });
        EXPECT_EQ (meter.getLoudness(), floorDb);
    }
}

TEST (LoudnessMeter, DocumentedReadingsOfSteadyTones)
{
    constexpr double fs = 48000.0;
    const int numSamples = 4 * 48000;

    auto reading = [&] (double frequencyHz, const std::vector<double>& amplitudes)
    {
        auto signal = makeTone (fs, frequencyHz, numSamples, amplitudes);
        return readingAfter (fs, signal, numSamples, 512);
    };

    // The documented readings are rounded to one decimal.
    const float stereo1k = reading (1000.0, { 1.0, 1.0 });
    // Each full-scale sine has a mean square of 0.5, so two channels sum to 1, or 0 dB, and the
    // -0.621 dB offset cancels the weighting's gain at 1 kHz. A single channel has half the
    // energy, hence -3 dB.
    EXPECT_NEAR (stereo1k, 0.0f, 0.05f);
    EXPECT_NEAR (reading (1000.0, { 1.0 }), -3.0f, 0.05f);
    EXPECT_NEAR (reading (5000.0, { 1.0, 1.0 }) - stereo1k, 3.3f, 0.05f);
    // The high-pass takes 1.3 dB from a 100 Hz tone, 10 log10 (1 / (1 + 0.6^2)), and the 0.6 dB of
    // gain present at 1 kHz is missing there, which makes about -2.0 dB.
    EXPECT_NEAR (reading (100.0, { 1.0, 1.0 }) - stereo1k, -2.0f, 0.05f);
}

TEST (LoudnessMeter, SteadyToneReachesItsFinalReadingAfter599CompleteBlocks)
{
    for (const double fs : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (fs);
        const int blockLength = meterBlockLength (fs);
        auto signal = makeTone (fs, 1000.0, 1000 * blockLength, { 1.0, 1.0 });

        LoudnessMeter meter;
        meter.prepare (2, fs, 512);
        // Read at increasing points of one continuous stream, each mid-way into the next block.
        const int checkpoints[] = { 300, 598, 599, 999 };
        std::vector<float> readings;
        int fed = 0;

        for (const int blocks : checkpoints)
        {
            // Stopping half a block late shows that the unfinished block adds nothing, and keeps
            // the number of complete blocks clear of a boundary. The highest target is 999.5
            // blocks, inside the 1000-block signal.
            const int target = blocks * blockLength + blockLength / 2;
            for (int start = fed; start < target; start += 512)
                feed (meter, signal, start, std::min (512, target - start));
            fed = target;
            readings.push_back (meter.getLoudness());
        }

        const float finalDb = readings[3];
        EXPECT_NEAR (readings[0], finalDb + 10.0f * std::log10 (300.0f / 599.0f), 0.05f); // about -3 dB
        // A window of 600 blocks would still be 0.0072 dB short here and fail the 0.002 dB limit.
        EXPECT_NEAR (readings[2], finalDb, 0.002f);
        const float lastBlockDb = readings[2] - readings[1]; // 10 log10 (599 / 598) = 0.0073 dB
        // A window that was already full at 598 blocks would show no rise at all, so the lower
        // bound rejects it.
        EXPECT_GT (lastBlockDb, 0.004f);
        EXPECT_LT (lastBlockDb, 0.011f);
    }
}

TEST (LoudnessMeter, WindowHoldsTheLast599CompleteBlocks)
{
    // A tone in the first block only, then silence: that block leaves the window when the 600th completes.
    for (const double fs : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (fs);
        const int blockLength = meterBlockLength (fs);
        const int numSamples = (ringBlocks + 2) * blockLength;
        auto signal = makeTone (fs, 1000.0, numSamples, { 1.0, 0.5 });

        for (int c = 0; c < 2; ++c)
            signal.clear (c, blockLength, numSamples - blockLength);

        LoudnessMeter meter;
        meter.prepare (2, fs, 512);
        // One sample short of 600 blocks: at 48 kHz that is 143999 samples, with blocks 0 to 598
        // complete and the tone in block 0 still counted. The single sample fed next completes
        // block 599 and moves the window to blocks 1 to 599.
        const int lastWithBurst = ringBlocks * blockLength - 1;
        feedInBlocks (meter, signal, lastWithBurst, { 512 });
        const float withBurst = meter.getLoudness();
        feed (meter, signal, lastWithBurst, 1);
        const float withoutBurst = meter.getLoudness();

        EXPECT_NEAR (withBurst, referenceLoudnessDb (signal, lastWithBurst, fs), toleranceDb);
        // Compared with the reference, not the floor, because the high-pass rings on after the
        // tone with a time constant of 1 / (2 pi 60) = 2.65 ms and leaves a tail in the next
        // block.
        EXPECT_NEAR (withoutBurst, referenceLoudnessDb (signal, lastWithBurst + 1, fs), toleranceDb);
        EXPECT_GT (withBurst - withoutBurst, 10.0f);
    }
}

TEST (LoudnessMeter, MeterBlocksContinueAcrossHostBlocks)
{
    // At 44.1 kHz a meter block is 220 samples: a 512-sample host block completes two and leaves 72.
    constexpr double fs = 44100.0;
    juce::AudioBuffer<float> signal (1, 1024);
    signal.clear();
    auto burst = makeTone (fs, 1000.0, 72, { 1.0 });
    signal.copyFrom (0, 440, burst, 0, 0, 72); // the 72 samples left over in the third meter block

    LoudnessMeter meter;
    meter.prepare (1, fs, 512);

    feed (meter, signal, 0, 512);
    EXPECT_EQ (meter.getLoudness(), floorDb) << "the burst lies in the block still being filled";

    // 512 + 147 = 659 samples, one less than the 660 that three blocks of 220 need.
    feed (meter, signal, 512, 147);
    EXPECT_EQ (meter.getLoudness(), floorDb) << "the third block still lacks one sample";

    feed (meter, signal, 659, 1);
    const float completed = meter.getLoudness();
    // A coarse check that the burst was kept across the calls: its 72 samples, averaged over 599
    // blocks of 220, give roughly -36 dB.
    EXPECT_GT (completed, -100.0f);
    EXPECT_NEAR (completed, referenceLoudnessDb (signal, 660, fs), toleranceDb);

    // Brings the total to 1024 samples, completing a fourth block that contains just the filter's
    // tail and leaving 144 samples pending.
    feed (meter, signal, 660, 364);
    EXPECT_NEAR (meter.getLoudness(), referenceLoudnessDb (signal, 1024, fs), toleranceDb);
}

TEST (LoudnessMeter, ReadingDoesNotDependOnHowTheHostSplitsTheStream)
{
    constexpr double fs = 48000.0;
    const int numSamples = (int) (3.2 * fs);
    auto signal = makeTone (fs, 1000.0, numSamples, { 1.0, 0.5 });

    // A level change part-way makes every block's position in the stream matter.
    signal.applyGainRamp (0, numSamples, 0.2f, 1.0f);

    LoudnessMeter split;
    split.prepare (2, fs, 2048);
    // The mix includes single samples, sizes smaller and larger than the 240-sample meter block,
    // one of 2048 that spans several, and an empty block that must change nothing. The sizes add
    // up to 3625, not a multiple of 240, so the cuts fall at different places in each cycle.
    feedInBlocks (split, signal, numSamples, { 512, 1, 7, 219, 220, 221, 333, 2048, 64, 0 });

    LoudnessMeter whole;
    whole.prepare (2, fs, numSamples);
    feed (whole, signal, 0, numSamples);

    EXPECT_NEAR (split.getLoudness(), whole.getLoudness(), 1.0e-3f);
    EXPECT_NEAR (whole.getLoudness(), referenceLoudnessDb (signal, numSamples, fs), toleranceDb);
}

TEST (LoudnessMeter, BlocksLongerThanThePreparedSizeAreMeasuredInFull)
{
    struct Case
    {
        const char* name;
        int preparedBlockSize;
    };

    const Case cases[] = {
        { "prepared for 256", 256 },
        { "prepared for 1", 1 },
        { "prepared with no block size", 0 },
        { "prepared with a negative block size", -5 },
    };

    constexpr double fs = 44100.0;
    const int numSamples = (int) (3.1 * fs);
    auto signal = makeTone (fs, 5000.0, numSamples, { 0.7, 0.3 });
    const double expectedDb = referenceLoudnessDb (signal, numSamples, fs);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoudnessMeter meter;
        meter.prepare (2, fs, c.preparedBlockSize);
        // The entire signal, over 600 meter blocks, arrives in one call, so measuring only the
        // prepared number of samples would leave the reading far too low.
        feed (meter, signal, 0, numSamples);
        EXPECT_NEAR (meter.getLoudness(), expectedDb, toleranceDb);
    }
}

TEST (LoudnessMeter, ChannelCountMismatchMeasuresOnlyTheChannelsBothHave)
{
    constexpr double fs = 48000.0;
    const int numSamples = (int) (3.2 * fs);

    struct Case
    {
        const char* name;
        int meterChannels;
        int blockChannels;
    };

    const Case cases[] = {
        { "mono block into a stereo meter", 2, 1 },
        { "three-channel block into a stereo meter", 2, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto signal = makeTone (fs, 1000.0, numSamples, std::vector<double> ((size_t) c.blockChannels, 0.8));
        // Only the channels present on both sides should count. With equal amplitudes, including
        // the third channel in the stereo meter would raise the reading by 10 log10 (3 / 2) = 1.8
        // dB.
        const int measured = std::min (c.meterChannels, c.blockChannels);

        LoudnessMeter meter;
        meter.prepare (c.meterChannels, fs, 512);
        feedInBlocks (meter, signal, numSamples, { 512 });
        EXPECT_NEAR (meter.getLoudness(), referenceLoudnessDb (signal, numSamples, fs, measured), toleranceDb);
    }
}

TEST (LoudnessMeter, SurroundChannelsOfASixChannelLayoutWeigh1Point4)
{
    constexpr double fs = 48000.0;
    const int numSamples = (int) (3.2 * fs);

    // Puts the tone in one of six channels and leaves the other five silent, so differences
    // between readings show the channel weights directly.
    auto readingWithToneIn = [&] (int channel)
    {
        std::vector<double> amplitudes (6, 0.0);
        amplitudes[(size_t) channel] = 1.0;
        auto signal = makeTone (fs, 1000.0, numSamples, amplitudes);
        return readingAfter (fs, signal, numSamples, 512);
    };

    const float front = readingWithToneIn (0);
    // Weights multiply energy, not amplitude, hence 10 log10 rather than 20 log10: 1.4 is 1.46 dB.
    const float weightDb = 10.0f * std::log10 (1.4f);

    EXPECT_NEAR (readingWithToneIn (2), front, 0.01f);
    EXPECT_NEAR (readingWithToneIn (4) - front, weightDb, 0.01f);
    EXPECT_NEAR (readingWithToneIn (5) - front, weightDb, 0.01f);
}
