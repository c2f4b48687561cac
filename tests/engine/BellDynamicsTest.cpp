#include <gtest/gtest.h>

#include "engine/BellDynamics.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float rate = 48000.0f;

int samplesFor (double ms, double fs = rate)
{
    return (int) std::lround (ms * 0.001 * fs);
}

double dbToGain (double db)
{
    return std::pow (10.0, db / 20.0);
}

/** What the processor's constructor does to every detector. */
void configure (BellDynamics& d)
{
    d.setKnee (4.0f);
    d.setRatio (4.0f);
    d.setRange (6.0f);
    d.peekFraction = 0.05f;
}

/** Configured, prepared and loaded the way prepareToPlay leaves a detector. */
void configureAndPrepare (BellDynamics& d, float attackMs, float releaseMs, float fs = rate)
{
    configure (d);
    d.prepare (fs);
    d.setAttack (attackMs);
    d.setRelease (releaseMs);
    d.setPeakDecay (650.0f);
}

/** A sine tone whose phase carries over between calls, so segments join without a click. */
struct Tone
{
    double frequencyHz = 1000.0;
    double fs = rate;
    long long n = 0;

    float next (double levelDb)
    {
        const auto v = dbToGain (levelDb) * std::sin (2.0 * pi * frequencyHz * (double) n / fs);
        ++n;
        return (float) v;
    }
};

/** Runs the detector on the tone for the given time and returns the last gain change. */
float runTone (BellDynamics& d, Tone& tone, double levelDb, double ms)
{
    float g = d.gainChangeDb;
    for (int i = 0, n = samplesFor (ms, tone.fs); i < n; ++i)
        g = d.processSample (tone.next (levelDb));
    return g;
}

float runSilence (BellDynamics& d, double ms, double fs = rate)
{
    float g = d.gainChangeDb;
    for (int i = 0, n = samplesFor (ms, fs); i < n; ++i)
        g = d.processSample (0.0f);
    return g;
}

/** One-pole factor computed independently in double precision. */
double referenceCoeff (double timeMs, double fs)
{
    return 1.0 - std::exp (-1.0 / (fs * 0.001 * timeMs));
}
} // namespace

//==============================================================================
TEST (BellDynamics, ConfiguredDetectorStartsOnRaisedFloorWithNoGainChange)
{
    BellDynamics d;
    configure (d);

    // Range 7.5 -> 6 dB lifts both floors from -75 by 1.5 dB; cap = (1 - 1/4) * 6.
    EXPECT_FLOAT_EQ (d.floorDb.load(), -73.5f);
    EXPECT_FLOAT_EQ (d.smoothedFloorDb, -73.5f);
    EXPECT_FLOAT_EQ (d.maxGainChangeDb, 4.5f);
    EXPECT_FLOAT_EQ (d.gainChangeDb, 0.0f);
    EXPECT_FLOAT_EQ (d.peakDb, -100.0f);
}

TEST (BellDynamics, SteadyToneSettlesFloorBelowPeakAndEngagesBand)
{
    BellDynamics d;
    configureAndPrepare (d, 50.0f, 55.0f);
    Tone tone;

    int firstFullBlend = -1;
    for (int i = 0; i < samplesFor (1000.0); ++i)
    {
        const auto g = d.processSample (tone.next (-12.0));
        ASSERT_GE (g, 0.0f);
        ASSERT_LE (g, d.maxGainChangeDb);
        if (firstFullBlend < 0 && g >= 1.5f)
            firstFullBlend = i;
    }

    // The floor is set by the crest (-12 dB) less the range; the held peak sags between crests
    // by at most half a period of decay (24 samples x 650/48000 dB).
    EXPECT_NEAR (d.floorDb.load(), -18.0f, 0.02f);
    EXPECT_GE (d.floorDb.load(), d.peakDb - 6.0f - 0.001f);
    EXPECT_LE (d.floorDb.load(), d.peakDb - 6.0f + 0.33f);

    EXPECT_NEAR (d.gainChangeDb, 4.39f, 0.05f);
    EXPECT_NEAR (firstFullBlend * 1000.0 / rate, 18.0, 1.0);
}

TEST (BellDynamics, GainChangeRisesWithAttackTimeConstant)
{
    BellDynamics d;
    configureAndPrepare (d, 50.0f, 55.0f);
    Tone tone;
    runTone (d, tone, -12.0, 5.0); // past the first few ms in which the smoothed floor catches up

    // From here the gain change is a one-pole rise toward its steady value with 95 % of the
    // attack time; compare with that curve computed here.
    const double g0 = d.gainChangeDb;
    const double steady = 4.39;
    const double tau = 0.95 * 50.0;
    double elapsed = 0.0;
    for (double ms : { 10.0, 25.0, 50.0, 100.0, 200.0 })
    {
        SCOPED_TRACE (ms);
        const double g = runTone (d, tone, -12.0, ms - elapsed);
        elapsed = ms;
        const double expected = steady + (g0 - steady) * std::exp (-ms / tau);
        EXPECT_NEAR (g, expected, 0.06);
    }
}

TEST (BellDynamics, SilenceAfterToneReleasesGainChange)
{
    BellDynamics d;
    configureAndPrepare (d, 50.0f, 55.0f);
    Tone tone;
    runTone (d, tone, -12.0, 1000.0);
    const auto peak0 = d.peakDb;
    const auto floor0 = d.floorDb.load();

    struct Case
    {
        double ms;
        float peakFall, floorFall, minGain, maxGain;
    };
    // The peak falls 650 dB/s and the floor 2 dB/s, so the target drops to 0 within ~12 ms
    // and the gain change decays with the release time.
    const Case cases[] = {
        { 10.0, 6.5f, 0.02f, 3.7f, 4.1f },
        { 50.0, 32.5f, 0.1f, 1.8f, 2.0f },
        { 200.0, 130.0f, 0.4f, 0.1f, 0.13f },
    };
    const auto g0 = d.gainChangeDb;

    double elapsed = 0.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ms);
        const auto g = runSilence (d, c.ms - elapsed);
        elapsed = c.ms;
        EXPECT_NEAR (peak0 - d.peakDb, c.peakFall, 0.05f);
        // Thousands of single-precision steps of 2/48000 dB near -18 dB drift by about 1 %.
        EXPECT_NEAR (floor0 - d.floorDb.load(), c.floorFall, 0.02f * c.floorFall);
        EXPECT_GE (g, c.minGain);
        // No faster than a pure release from the steady value, which a zero target would give.
        EXPECT_GE (g, g0 * std::exp (-c.ms / 55.0));
        EXPECT_LE (g, c.maxGain);
    }
}

TEST (BellDynamics, LevelStepMovesFloorWithPeakButKeepsGainChange)
{
    BellDynamics d;
    configureAndPrepare (d, 50.0f, 55.0f);
    Tone tone;
    const auto steady = runTone (d, tone, -40.0, 1000.0);
    EXPECT_NEAR (d.floorDb.load(), -46.0f, 0.02f);

    // The first crest at the new level arrives within a quarter period.
    runTone (d, tone, -20.0, 0.5);
    EXPECT_NEAR (d.floorDb.load(), -26.0f, 0.05f);

    float lowest = d.gainChangeDb, highest = d.gainChangeDb;
    for (int i = 0; i < samplesFor (300.0); ++i)
    {
        const auto g = d.processSample (tone.next (-20.0));
        lowest = std::min (lowest, g);
        highest = std::max (highest, g);
    }
    EXPECT_NEAR (lowest, steady, 0.15f);
    EXPECT_NEAR (highest, steady, 0.15f);
}

TEST (BellDynamics, CapPullsGainChangeBackAfterInstantAttack)
{
    // With an instant attack a 20 dB jump overshoots the 4.5 dB cap for a moment; the cap removes
    // 2205/fs of the excess per sample and pushes the reference floor up.
    BellDynamics d;
    configureAndPrepare (d, 0.0f, 55.0f);
    Tone tone;
    runTone (d, tone, -40.0, 1000.0);

    float highest = 0.0f;
    for (int i = 0; i < samplesFor (2.0); ++i)
        highest = std::max (highest, d.processSample (tone.next (-20.0)));
    EXPECT_GT (highest, 10.0f);

    const auto g = runTone (d, tone, -20.0, 20.0);
    EXPECT_GE (g, 0.0f);
    EXPECT_LE (g, d.maxGainChangeDb + 0.01f);
}

TEST (BellDynamics, CapRemovesPartOfExcessAndLiftsReferenceFloor)
{
    struct Case
    {
        float ratio, floorLiftPerExcessDb;
    };
    // The floor moves by excess / slope, so the next target shrinks by the excess removed; a
    // slope of 0.1 or less would move it too far and is replaced by a factor of 10.
    const Case cases[] = {
        { 4.0f, 1.0f / 0.75f },
        { 2.0f, 1.0f / 0.5f },
        { 1.05f, 10.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ratio);
        BellDynamics d;
        configure (d);
        d.setRatio (c.ratio);
        d.prepare (44100.0f);    // 2205/44100: 5 % of the excess per sample
        d.setAttack (1.0e9f);    // both coefficients 0 in single precision:
        d.setRelease (1.0e9f);   // only the cap moves the gain change
        d.setPeakDecay (0.0f);
        for (int i = 0; i < 1000; ++i)
            d.processSample (0.5f);
        const auto floorBefore = d.smoothedFloorDb;
        ASSERT_NEAR (floorBefore, d.floorDb.load(), 1.0e-4f);

        d.gainChangeDb = d.maxGainChangeDb + 10.0f;
        const auto g = d.processSample (0.5f);

        EXPECT_NEAR (g, d.maxGainChangeDb + 9.5f, 1.0e-4f);
        EXPECT_NEAR (d.smoothedFloorDb - floorBefore, 0.5f * c.floorLiftPerExcessDb, 1.0e-4f);
    }
}

//==============================================================================
TEST (BellDynamics, CoefficientsMatchOnePoleTimeConstants)
{
    struct Case
    {
        float fs, attackMs, releaseMs;
    };
    const Case cases[] = {
        { 48000.0f, 50.0f, 55.0f },
        { 44100.0f, 1.0f, 500.0f },
        { 96000.0f, 200.0f, 10.0f },
        { 192000.0f, 0.5f, 2000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fs << " Hz, " << c.attackMs << " / " << c.releaseMs << " ms");
        BellDynamics d;
        configureAndPrepare (d, c.attackMs, c.releaseMs, c.fs);
        // The attack smoothing uses 95 % of the attack time.
        const auto attack = referenceCoeff (0.95 * c.attackMs, c.fs);
        const auto release = referenceCoeff (c.releaseMs, c.fs);
        // 1 - exp in single precision resolves to about one step of float near 1 (1.2e-7).
        EXPECT_NEAR (d.attackCoeff.load(), attack, attack * 1.0e-3 + 1.2e-7);
        EXPECT_NEAR (d.releaseCoeff.load(), release, release * 1.0e-3 + 1.2e-7);
        EXPECT_FLOAT_EQ (d.attackMs.load(), c.attackMs);
        EXPECT_FLOAT_EQ (d.releaseMs.load(), c.releaseMs);
        EXPECT_NEAR (d.peakDecayPerSample, 650.0 / c.fs, 1.0e-7);
    }

    BellDynamics d;
    configureAndPrepare (d, 50.0f, 55.0f);
    EXPECT_NEAR (d.attackCoeff.load(), 0.000439f, 0.000001f);
    EXPECT_NEAR (d.releaseCoeff.load(), 0.000379f, 0.000001f);
}

TEST (BellDynamics, ZeroTimesFollowAtOnce)
{
    BellDynamics d;
    configureAndPrepare (d, 0.0f, 0.0f);
    EXPECT_EQ (d.attackCoeff.load(), 1.0f);
    EXPECT_EQ (d.releaseCoeff.load(), 1.0f);

    // With coefficient 1 the gain change equals its target on every sample.
    Tone tone;
    for (int i = 0; i < 200; ++i)
    {
        const auto g = d.processSample (tone.next (-12.0));
        if (g <= d.maxGainChangeDb)
        {
            ASSERT_FLOAT_EQ (g, d.targetGainChangeDb);
        }
    }
}

TEST (BellDynamics, CoefficientsStayWithinUnitRangeForAnyTime)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float times[] = { 0.0f, 1.0e-6f, 0.0001f, 0.01f, 1.0f, 1.0e6f, 3.0e38f, inf, -1.0f, -inf,
                            std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::quiet_NaN() };

    for (bool prepared : { false, true })
    {
        for (auto ms : times)
        {
            SCOPED_TRACE (testing::Message() << (prepared ? "prepared, " : "unprepared, ") << ms << " ms");
            BellDynamics d;
            configure (d);
            if (prepared)
                d.prepare (rate);
            d.setAttack (ms);
            d.setRelease (ms);
            for (auto coeff : { d.attackCoeff.load(), d.releaseCoeff.load() })
            {
                EXPECT_GE (coeff, 0.0f);
                EXPECT_LE (coeff, 1.0f);
            }
        }
    }
}

TEST (BellDynamics, PrepareKeepsLevelsAndGainChange)
{
    BellDynamics d;
    configureAndPrepare (d, 50.0f, 55.0f);
    Tone tone;
    runTone (d, tone, -12.0, 100.0);
    const auto peak = d.peakDb;
    const auto floor = d.floorDb.load();
    const auto smoothedFloor = d.smoothedFloorDb;
    const auto gain = d.gainChangeDb;

    d.prepare (96000.0f);
    EXPECT_EQ (d.peakDb, peak);
    EXPECT_EQ (d.floorDb.load(), floor);
    EXPECT_EQ (d.smoothedFloorDb, smoothedFloor);
    EXPECT_EQ (d.gainChangeDb, gain);
    EXPECT_FLOAT_EQ (d.floorFallPerSample, 2.0f / 96000.0f);
    EXPECT_FLOAT_EQ (d.capRate, 2205.0f / 96000.0f);
}

//==============================================================================
TEST (BellDynamics, RangeChangeMovesFloorsAndRescalesGainChange)
{
    struct Case
    {
        float fromDb, toDb, factor;
    };
    const Case cases[] = {
        { 7.5f, 6.0f, 7.0f / 8.5f }, // the processor's own configuration
        { 6.0f, 3.0f, 4.0f / 7.0f },
        { 6.0f, 9.0f, 10.0f / 7.0f },
        { 6.0f, 20.0f, 1.5f },       // capped
        { 0.0f, 12.0f, 1.5f },       // capped
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fromDb << " -> " << c.toDb << " dB");
        BellDynamics d;
        d.setRange (c.fromDb);
        d.prepare (rate);
        d.setAttack (10.0f);
        d.setRelease (55.0f);
        d.setPeakDecay (650.0f);
        Tone tone;
        const auto g = runTone (d, tone, -12.0, 30.0);
        ASSERT_GT (g, 0.0f);
        const auto floor = d.floorDb.load();
        const auto smoothed = d.smoothedFloorDb;

        d.setRange (c.toDb);

        EXPECT_NEAR (d.gainChangeDb, g * c.factor, 1.0e-5f);
        EXPECT_NEAR (d.floorDb.load(), floor - (c.toDb - c.fromDb), 1.0e-4f);
        EXPECT_NEAR (d.smoothedFloorDb, smoothed - (c.toDb - c.fromDb), 1.0e-4f);
        EXPECT_FLOAT_EQ (d.maxGainChangeDb, 0.75f * c.toDb);
    }
}

TEST (BellDynamics, RatioChangeRescalesGainChangeToNewSlope)
{
    struct Case
    {
        float fromRatio, toRatio, factor, capDb;
    };
    // Gain change = (1 - 1/ratio) x distance, so the factor is the ratio of the two slopes.
    const Case cases[] = {
        { 4.0f, 2.0f, (0.5f / 0.75f), 3.0f },
        { 4.0f, 8.0f, (0.875f / 0.75f), 5.25f },
        { 2.0f, 100.0f, 1.5f, 5.94f },  // slope 0.5 -> 0.99, capped
        { 1.0f, 4.0f, 1.0f, 4.5f },     // no slope to scale from: unscaled
        { 1.0005f, 4.0f, 1.0f, 4.5f },  // below 1.001: unscaled
        { 4.0f, 1.0f, 0.0f, 0.0f },     // no slope left
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fromRatio << " -> " << c.toRatio);
        BellDynamics d;
        configure (d);
        d.setRatio (c.fromRatio);
        d.gainChangeDb = 3.0f;

        d.setRatio (c.toRatio);

        EXPECT_NEAR (d.gainChangeDb, 3.0f * c.factor, 1.0e-5f);
        EXPECT_NEAR (d.maxGainChangeDb, c.capDb, 1.0e-5f);
        EXPECT_FLOAT_EQ (d.floorDb.load(), -73.5f);
    }
}

TEST (BellDynamics, KneeRoundsTheOnsetOfGainChange)
{
    struct Case
    {
        float kneeDb, overDb, targetDb;
    };
    // Steady distance peak - floor set through the range; the knee quadratic joins 0 and the
    // 0.75 slope at +-half the knee.
    const Case cases[] = {
        { 4.0f, 1.0f, 9.0f * 0.75f / 8.0f }, // inside the knee
        { 4.0f, 2.5f, 0.75f * 2.5f },        // above it
        { 0.0f, 1.0f, 0.75f },               // knee floored at 0.01 dB: a hard corner
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.kneeDb << " dB knee, " << c.overDb << " dB over");
        BellDynamics d;
        configure (d);
        d.setKnee (c.kneeDb);
        d.setRange (c.overDb);
        d.prepare (rate);
        d.setPeakDecay (0.0f);   // hold the peak so the distance is exact
        d.setAttack (1.0e6f);    // and keep the gain change near 0, far from the cap
        for (int i = 0; i < 400; ++i)
            d.processSample (0.5f);
        EXPECT_NEAR (d.targetGainChangeDb, c.targetDb, 1.0e-3f);
    }
}

//==============================================================================
TEST (BellDynamics, FloorNeverFallsBelowMinimum)
{
    struct Case
    {
        bool prepared;
        double fs;
        float minimumDb;
    };
    const Case cases[] = {
        { false, 44100.0, -75.0f },
        { true, 48000.0, -150.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.minimumDb);
        BellDynamics d;
        configure (d);
        if (c.prepared)
            d.prepare ((float) c.fs);
        d.setPeakDecay (650.0f);

        // 2 dB per second from -73.5 dB: 38 s reach -149.5, 45 s are well past the minimum.
        float lowest = d.floorDb.load();
        for (int i = 0, n = samplesFor (45000.0, c.fs); i < n; ++i)
        {
            d.processSample (0.0f);
            lowest = std::min (lowest, d.floorDb.load());
        }
        EXPECT_FLOAT_EQ (lowest, c.minimumDb);
        EXPECT_FLOAT_EQ (d.floorDb.load(), c.minimumDb);
        EXPECT_GE (d.gainChangeDb, 0.0f);
    }
}

TEST (BellDynamics, HighFloorFallsFiveTimesFaster)
{
    struct Case
    {
        bool prepared;
        float startDb, fallAfterHalfSecondDb;
    };
    // 10 dB/s above the threshold (5 dB unprepared, 10 dB prepared), 2 dB/s below it.
    const Case cases[] = {
        { true, 30.0f, 5.0f },
        { true, 9.0f, 1.0f },
        { false, 30.0f, 5.0f },
        { false, 7.0f, 2.0f + 0.6f }, // 0.2 s at 10 dB/s down to 5 dB, then 0.3 s at 2 dB/s
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.prepared ? "prepared, " : "unprepared, ") << c.startDb << " dB");
        BellDynamics d;
        configure (d);
        if (c.prepared)
            d.prepare (44100.0f);
        d.setPeakDecay (650.0f);
        d.floorDb = c.startDb; // as the editor writes it
        runSilence (d, 500.0, 44100.0);
        EXPECT_NEAR (c.startDb - d.floorDb.load(), c.fallAfterHalfSecondDb, 0.01f);
    }
}

TEST (BellDynamics, NonFiniteSamplesCountAsSilence)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), inf, -inf })
    {
        SCOPED_TRACE (bad);
        BellDynamics d, silent;
        configureAndPrepare (d, 50.0f, 55.0f);
        configureAndPrepare (silent, 50.0f, 55.0f);
        Tone tone, sameTone;
        runTone (d, tone, -12.0, 500.0);
        runTone (silent, sameTone, -12.0, 500.0);

        for (int i = 0; i < 100; ++i)
        {
            const auto g = d.processSample (bad);
            ASSERT_FLOAT_EQ (g, silent.processSample (0.0f));
        }
        EXPECT_TRUE (std::isfinite (d.peakDb));
        EXPECT_TRUE (std::isfinite (d.smoothedFloorDb));
        EXPECT_TRUE (std::isfinite (d.floorDb.load()));
    }
}

TEST (BellDynamics, TimeChangesFromOtherThreadsKeepOutputValid)
{
    BellDynamics d;
    configureAndPrepare (d, 50.0f, 55.0f);
    std::atomic<bool> running { true };

    std::thread parameterThread ([&]
    {
        for (int i = 0; running.load(); ++i)
        {
            d.setAttack ((float) (i % 300));
            d.setRelease ((float) ((i * 7) % 500));
        }
    });
    std::thread editorThread ([&]
    {
        float captionSum = 0.0f;
        for (int i = 0; running.load(); ++i)
        {
            captionSum += d.attackMs.load (std::memory_order_relaxed) + d.releaseMs.load (std::memory_order_relaxed);
            if (i % 1000 == 0)
                d.floorDb.store (-75.0f, std::memory_order_relaxed);
        }
        EXPECT_GE (captionSum, 0.0f);
    });

    Tone tone;
    for (int i = 0; i < samplesFor (2000.0); ++i)
    {
        const auto g = d.processSample (tone.next (-12.0));
        ASSERT_TRUE (std::isfinite (g));
        ASSERT_GE (g, 0.0f);
    }
    running = false;
    parameterThread.join();
    editorThread.join();
}

// The block run keeps the state in registers and takes the logarithm only for samples that can
// reach the held peak; it must give exactly the samples of processSample, in any block sizes.
TEST (BellDynamics, BlockRunsGiveExactlyTheSamplesOfProcessSample)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* what;
        float attackMs, releaseMs, peakDecayDbPerSecond, ratio, fs;
    };
    const Case cases[] = {
        { "defaults", 55.0f, 62.0f, 650.0f, 4.0f, 48000.0f },
        { "instant times, 192 kHz", 0.0f, 0.0f, 650.0f, 4.0f, 192000.0f },
        { "no peak decay", 10.0f, 100.0f, 0.0f, 2.0f, 44100.0f },
        { "fast decay, ratio 1", 1.0f, 5.0f, 20000.0f, 1.0f, 22050.0f },
    };

    // Noise under a swing, silence long enough for the held peak to reach the silence floor, a
    // loud step, bad samples and denormal-sized ones.
    std::vector<float> x;
    juce::Random random (17);
    for (int i = 0; i < 30000; ++i)
        x.push_back ((0.5f + 0.49f * (float) std::sin (i * 0.0007)) * (random.nextFloat() - 0.5f));
    x.insert (x.end(), 60000, 0.0f);
    for (int i = 0; i < 5000; ++i)
        x.push_back (i % 97 == 0 ? nan : (i % 101 == 0 ? -inf : (i % 89 == 0 ? 1.0e-30f : 0.9f * (random.nextFloat() - 0.5f))));
    for (int i = 0; i < 5000; ++i)
        x.push_back (1.0e-3f * (float) std::sin (i * 0.3));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto setUp = [&c] (BellDynamics& d)
        {
            configureAndPrepare (d, c.attackMs, c.releaseMs, c.fs);
            d.setPeakDecay (c.peakDecayDbPerSecond);
            d.setRatio (c.ratio);
        };

        BellDynamics reference;
        setUp (reference);
        std::vector<float> expected (x.size());
        for (size_t i = 0; i < x.size(); ++i)
            expected[i] = reference.processSample (x[i]);

        for (int block : { 1, 31, 32, 33, 256, 4096 })
        {
            SCOPED_TRACE (block);
            BellDynamics single;
            setUp (single);
            std::vector<float> out (x.size());
            for (size_t pos = 0; pos < x.size(); pos += (size_t) block)
            {
                const int n = (int) std::min ((size_t) block, x.size() - pos);
                single.process (x.data() + pos, out.data() + pos, n);
            }
            EXPECT_EQ (out, expected);
            EXPECT_EQ (single.peakDb, reference.peakDb);
            EXPECT_EQ (single.floorDb.load(), reference.floorDb.load());
            EXPECT_EQ (single.smoothedFloorDb, reference.smoothedFloorDb);
            EXPECT_EQ (single.gainChangeDb, reference.gainChangeDb);
        }
    }
}
