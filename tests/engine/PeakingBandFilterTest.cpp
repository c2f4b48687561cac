#include <gtest/gtest.h>

#include "engine/PeakingBandFilter.h"
#include "engine/MatchedPeakFilter.h"
#include "support/ListeningMeasures.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
struct Band
{
    float frequencyHz, q, gainDb;
};

std::vector<float> noise (size_t n, juce::int64 seed, float amplitude)
{
    juce::Random random (seed);
    std::vector<float> v (n);
    for (auto& x : v)
        x = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return v;
}

BiquadCoefficients design (double fs, const Band& b)
{
    return designMatchedPeakFilter (fs, b.frequencyHz, b.q, std::exp ((double) b.gainDb * 0.11512925464970229));
}

float peakOf (const std::vector<float>& x, size_t from, size_t to)
{
    float m = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
}

/** Both lanes of x in place through the band, in blocks of blockSize; beforeBlock may change the band. */
void runBand (PeakingBandFilter& f, std::vector<float>& mid, std::vector<float>& side, int blockSize,
              const std::function<void (size_t)>& beforeBlock = {})
{
    const float* const full[2] = {};
    for (size_t pos = 0; pos < mid.size(); pos += (size_t) blockSize)
    {
        if (beforeBlock)
            beforeBlock (pos);
        const int n = (int) std::min ((size_t) blockSize, mid.size() - pos);
        float* lanes[2] = { mid.data() + pos, side.data() + pos };
        f.process (lanes, full, n);
    }
}
} // namespace

// A drag or smooth automation: each step keeps the running state, exactly as one filter whose
// coefficients glide from block to block would.
TEST (PeakingBandFilter, SmallStepsCarryOnWithTheRunningStateExactly)
{
    const double fs = 48000.0;
    const int block = 256;
    const auto input = noise (48000, 1, 0.3f);

    // A drag from 2 kHz down to 30 Hz over a second, with Q and gain moving as well.
    const auto bandAt = [] (size_t pos)
    {
        const float t = (float) pos / 48000.0f;
        return Band { 2000.0f * std::pow (30.0f / 2000.0f, t), 1.0f + 6.0f * t, -6.0f + 8.0f * t };
    };

    PeakingBandFilter band;
    band.prepare (fs);
    std::vector<float> mid = input, side = input;
    runBand (band, mid, side, block, [&] (size_t pos)
    {
        const auto b = bandAt (pos);
        band.setBand (b.frequencyHz, b.q, b.gainDb);
        EXPECT_FALSE (band.isCrossfading()) << pos;
    });

    // The first setting applies at once, before any audio; each later one glides over 5 ms.
    LaneBiquad reference;
    std::vector<float> expected = input;
    for (size_t pos = 0; pos < expected.size(); pos += block)
    {
        if (pos == 0)
            reference.setCoefficients (design (fs, bandAt (pos)));
        else
            reference.glideTo (design (fs, bandAt (pos)), 240);
        float* lanes[2] = { expected.data() + pos, nullptr };
        reference.process (lanes, lanes, (int) std::min ((size_t) block, expected.size() - pos));
    }

    EXPECT_EQ (mid, expected);
    EXPECT_EQ (side, expected);
}

// A small step, alone or as part of a drag, glides: no edge for a click, and no swell, whether it
// moves the frequency, the gain or the Q. Taken at once into the running state, a step that
// changes the damping (Q or gain) clicked up to 0.009 on this 0.5 tone and swelled 4.5 dB; a
// drag of Q or gain zippered at 0.001.
TEST (PeakingBandFilter, SmallStepsAndDragsGlideWithoutAClickOrASwell)
{
    struct Move
    {
        const char* what;
        Band from, to;
        double overMs; // 0: one step
        int blockSize;
    };
    const Move moves[] = {
        { "one octave down at Q 10", { 100, 10, 3 }, { 50, 10, 3 }, 0, 64 },
        { "one octave up at Q 10", { 50, 10, 3 }, { 100, 10, 3 }, 0, 64 },
        { "Q 10 to 2.5, +3 dB", { 100, 10, 3 }, { 100, 2.5f, 3 }, 0, 64 },
        { "Q 2.5 to 10, +3 dB", { 100, 2.5f, 3 }, { 100, 10, 3 }, 0, 64 },
        { "Q 10 to 2.5, -6 dB", { 100, 10, -6 }, { 100, 2.5f, -6 }, 0, 64 },
        { "Q 2.5 to 10, -6 dB", { 100, 2.5f, -6 }, { 100, 10, -6 }, 0, 64 },
        { "gain -6 to -3 dB at Q 10", { 100, 10, -6 }, { 100, 10, -3 }, 0, 64 },
        { "gain +3 to +0.1 dB at Q 10", { 100, 10, 3 }, { 100, 10, 0.1f }, 0, 64 },
        { "drag 200 to 50 Hz over 50 ms", { 200, 10, 3 }, { 50, 10, 3 }, 50, 48 },
        { "drag 200 to 50 Hz over 200 ms, blocks of 512", { 200, 10, 3 }, { 50, 10, 3 }, 200, 512 },
        { "drag Q 2.5 to 10 over 200 ms, -6 dB", { 100, 2.5f, -6 }, { 100, 10, -6 }, 200, 48 },
        { "drag Q 10 to 2.5 over 200 ms, +3 dB", { 100, 10, 3 }, { 100, 2.5f, 3 }, 200, 48 },
        { "drag gain -6 to +3 dB over 200 ms", { 100, 10, -6 }, { 100, 10, 3 }, 200, 48 },
    };

    for (double fs : { 48000.0, 96000.0 })
        for (const auto& m : moves)
        {
            SCOPED_TRACE (testing::Message() << fs << " Hz: " << m.what);
            const auto at = (size_t) fs, moving = (size_t) (m.overMs * 0.001 * fs), length = at + moving + (size_t) fs;
            std::vector<float> tone (length);
            for (size_t i = 0; i < length; ++i)
                tone[i] = 0.5f * (float) std::sin (2.0 * 3.141592653589793 * 100.0 * (double) i / fs);

            PeakingBandFilter band;
            band.prepare (fs);
            band.setBand (m.from.frequencyHz, m.from.q, m.from.gainDb);
            const auto bandAt = [&m] (float t)
            {
                return Band { m.from.frequencyHz * std::pow (m.to.frequencyHz / m.from.frequencyHz, t), m.from.q * std::pow (m.to.q / m.from.q, t),
                              m.from.gainDb + (m.to.gainDb - m.from.gainDb) * t };
            };
            std::vector<float> mid = tone, side = tone;
            runBand (band, mid, side, m.blockSize, [&] (size_t pos)
            {
                if (pos < at || pos > at + moving)
                    return;
                const auto b = bandAt (moving == 0 ? 1.0f : (float) (pos - at) / (float) moving);
                band.setBand (b.frequencyHz, b.q, b.gainDb);
                EXPECT_FALSE (band.isCrossfading());
            });

            // The loudest the tone gets from any setting on the way, or the tone itself: a cut
            // whose Q rises lets the tone through a little while its resonance builds.
            double loudest = 0.5;
            for (float t = 0.0f; t <= 1.0f; t += 0.01f)
                loudest = std::max (loudest, 0.5 * design (fs, bandAt (t)).getMagnitudeForFrequency (100.0, fs));
            const auto during = at + moving + (size_t) (0.1 * fs);
            EXPECT_LE (peakOf (mid, at, during), 1.1 * loudest);
            EXPECT_LE (listening::clickContent (mid, at, during, fs), 5.0e-4);
        }
}

// The faults a jump made: the old state rang through the new coefficients far above the signal.
// Every jump here, with steady bands of at most +3 dB before and after, must keep the output's
// peak around it within twice the input's.
TEST (PeakingBandFilter, JumpsStayWithinTwiceTheInputPeak)
{
    struct Jump
    {
        const char* what;
        Band from, to;
    };
    const Jump jumps[] = {
        { "20 kHz to 20 Hz at Q 10, -6 dB", { 20000.0f, 10.0f, -6.0f }, { 20.0f, 10.0f, -6.0f } },
        { "12 kHz to 40 Hz at Q 6, +3 dB", { 12000.0f, 6.0f, 3.0f }, { 40.0f, 6.0f, 3.0f } },
        { "20 Hz to 20 kHz at Q 10", { 20.0f, 10.0f, 3.0f }, { 20000.0f, 10.0f, 3.0f } },
        { "5 kHz to 25 Hz at Q 10, +3 dB", { 5000.0f, 10.0f, 3.0f }, { 25.0f, 10.0f, 3.0f } },
        { "gain -6 to +3 dB at 30 Hz, Q 10", { 30.0f, 10.0f, -6.0f }, { 30.0f, 10.0f, 3.0f } },
        { "gain +3 to -6 dB at 30 Hz, Q 10", { 30.0f, 10.0f, 3.0f }, { 30.0f, 10.0f, -6.0f } },
        { "Q 0.1 to 10 at 30 Hz", { 30.0f, 0.1f, 3.0f }, { 30.0f, 10.0f, 3.0f } },
        { "Q 10 to 0.1 at 30 Hz", { 30.0f, 10.0f, -6.0f }, { 30.0f, 0.1f, -6.0f } },
        { "everything at once", { 22000.0f, 0.1f, -6.0f }, { 20.0f, 10.0f, 3.0f } },
    };

    for (double fs : { 48000.0, 96000.0, 192000.0 })
        for (const auto& j : jumps)
        {
            SCOPED_TRACE (testing::Message() << fs << " Hz: " << j.what);
            const auto jumpAt = (size_t) fs;
            const auto input = noise (jumpAt + (size_t) (0.3 * fs), 2, 0.1f);

            PeakingBandFilter band;
            band.prepare (fs);
            band.setBand (j.from.frequencyHz, j.from.q, j.from.gainDb);
            std::vector<float> mid = input, side = input;
            runBand (band, mid, side, 64, [&] (size_t pos)
            {
                if (pos == jumpAt)
                {
                    band.setBand (j.to.frequencyHz, j.to.q, j.to.gainDb);
                    EXPECT_EQ (band.isCrossfading(), std::abs (std::log2 (j.to.frequencyHz / j.from.frequencyHz)) > 1.0f
                                                         || std::abs (j.to.gainDb - j.from.gainDb) > 3.0f
                                                         || std::abs (std::log2 (j.to.q / j.from.q)) > 2.0f);
                }
            });

            const auto around = [&] (const std::vector<float>& x) { return peakOf (x, jumpAt - (size_t) (0.01 * fs), x.size()); };
            EXPECT_LE (around (mid), 2.0f * around (input));
            EXPECT_EQ (mid, side);
        }
}

// The filter's state is the band and low signals, which no coefficient set can make grow: even
// carried straight through the farthest jump, from 20 kHz to 20 Hz at Q 10, the output stays
// near the input instead of ringing up. The fade above is what makes such a jump smooth.
TEST (PeakingBandFilter, CarryingTheStateThroughAFarJumpStaysNearTheInput)
{
    for (double fs : { 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (fs);
        const auto jumpAt = (size_t) fs;
        const auto input = noise (jumpAt + (size_t) (0.25 * fs), 2, 0.1f);
        LaneBiquad plain;
        plain.setCoefficients (design (fs, { 20000.0f, 10.0f, -6.0f }));
        std::vector<float> x = input;
        float* lanes[2] = { x.data(), nullptr };
        plain.process (lanes, lanes, (int) jumpAt);
        plain.setCoefficients (design (fs, { 20.0f, 10.0f, -6.0f }));
        lanes[0] = x.data() + jumpAt;
        plain.process (lanes, lanes, (int) (x.size() - jumpAt));

        EXPECT_LE (peakOf (x, jumpAt, x.size()), 2.0f * peakOf (input, jumpAt, input.size()));
    }
}

// After a jump the old filter fades out over 5 ms, whatever the block size; then the band is the
// new filter alone, as if it had started from silence at the jump.
TEST (PeakingBandFilter, AJumpFadesOverFiveMillisecondsThenRunsTheNewFilterAlone)
{
    const double fs = 48000.0;
    const size_t fade = 240;
    const Band from { 15000.0f, 4.0f, -6.0f }, to { 60.0f, 4.0f, 3.0f };
    const auto input = noise (20000, 3, 0.2f);
    const size_t jumpAt = 8192;

    std::vector<float> newAlone (input.begin() + (long) jumpAt, input.end());
    {
        LaneBiquad fresh;
        fresh.setCoefficients (design (fs, to));
        float* lanes[2] = { newAlone.data(), nullptr };
        fresh.process (lanes, lanes, (int) newAlone.size());
    }

    std::vector<float> reference;
    for (int block : { 1, 37, 64, 512 })
    {
        SCOPED_TRACE (block);
        PeakingBandFilter band;
        band.prepare (fs);
        band.setBand (from.frequencyHz, from.q, from.gainDb);
        std::vector<float> mid = input, side = input;
        size_t fadeEnded = 0;
        const float* const full[2] = {};
        for (size_t pos = 0; pos < mid.size();)
        {
            if (pos == jumpAt)
                band.setBand (to.frequencyHz, to.q, to.gainDb);
            // Blocks are cut at the jump so that every block size sees it at the same sample.
            const size_t end = std::min ({ pos + (size_t) block, mid.size(), pos < jumpAt ? jumpAt : mid.size() });
            float* lanes[2] = { mid.data() + pos, side.data() + pos };
            band.process (lanes, full, (int) (end - pos));
            pos = end;
            if (fadeEnded == 0 && pos > jumpAt && ! band.isCrossfading())
                fadeEnded = pos;
        }

        EXPECT_GE (fadeEnded, jumpAt + fade);
        EXPECT_LT (fadeEnded, jumpAt + fade + (size_t) block);
        EXPECT_EQ (std::vector<float> (mid.begin() + (long) (jumpAt + fade), mid.end()),
                   std::vector<float> (newAlone.begin() + (long) fade, newAlone.end()));
        // Within the fade the output lies between the two filters' samples.
        EXPECT_NE (mid[jumpAt + fade / 2], newAlone[fade / 2]);
        if (reference.empty())
            reference = mid;
        else
            EXPECT_EQ (mid, reference);
    }
}

// Stepped automation storms: a new far setting every 32 samples. A jump during a fade waits for
// it to end; nothing rings up, nothing turns non-finite.
TEST (PeakingBandFilter, AStormOfJumpsNeverRingsUp)
{
    for (double fs : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (fs);
        const auto input = noise ((size_t) fs, 4, 0.1f);
        PeakingBandFilter band;
        band.prepare (fs);
        band.setBand (1000.0f, 1.0f, 3.0f);
        juce::Random random (9);
        std::vector<float> mid = input, side = input;
        runBand (band, mid, side, 32, [&] (size_t pos)
        {
            if (pos > 4800)
                band.setBand (20.0f * std::pow (1100.0f, random.nextFloat()), 0.1f * std::pow (100.0f, random.nextFloat()), -6.0f + 9.0f * random.nextFloat());
        });

        for (auto x : mid)
            ASSERT_TRUE (std::isfinite (x));
        EXPECT_LE (peakOf (mid, 0, mid.size()), 2.0f * peakOf (input, 0, input.size()));
    }
}

TEST (PeakingBandFilter, SettingsBeforeAnyAudioApplyAtOnce)
{
    PeakingBandFilter band;
    band.prepare (48000.0);
    band.setBand (20000.0f, 10.0f, -6.0f);
    band.setBand (20.0f, 10.0f, 3.0f); // no audio has run: nothing to fade from
    EXPECT_FALSE (band.isCrossfading());
    EXPECT_TRUE (band.getCoefficients() == design (48000.0, { 20.0f, 10.0f, 3.0f }));

    std::vector<float> x (64, 0.1f), y = x;
    runBand (band, x, y, 64);
    band.setBand (20000.0f, 10.0f, -6.0f);
    EXPECT_TRUE (band.isCrossfading());

    band.prepare (48000.0); // a preparation ends the fade and clears the state
    EXPECT_FALSE (band.isCrossfading());
    band.setBand (20.0f, 10.0f, 3.0f);
    EXPECT_FALSE (band.isCrossfading());
}

// Per-lane blend: each sample becomes x + (y - x) g; an idle lane is left alone.
TEST (PeakingBandFilter, BlendMixesEachLaneAndAnIdleLaneIsUntouched)
{
    const double fs = 48000.0;
    const auto input = noise (1024, 5, 0.3f);
    std::vector<float> gains (input.size());
    for (size_t i = 0; i < gains.size(); ++i)
        gains[i] = (float) i / (float) gains.size();

    PeakingBandFilter band;
    band.prepare (fs);
    band.setBand (500.0f, 2.0f, -6.0f);
    std::vector<float> mid = input, side = input;
    float* lanes[2] = { mid.data(), nullptr };
    const float* blend[2] = { gains.data(), nullptr };
    band.process (lanes, blend, (int) mid.size());

    LaneBiquad reference;
    reference.setCoefficients (design (fs, { 500.0f, 2.0f, -6.0f }));
    std::vector<float> wet = input;
    float* refLanes[2] = { wet.data(), nullptr };
    reference.process (refLanes, refLanes, (int) wet.size());

    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (mid[i], input[i] + (wet[i] - input[i]) * gains[i]) << i;
    EXPECT_EQ (side, input);
}
