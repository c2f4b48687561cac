/*
 * Counts heap allocations and lock calls while the processor runs, to show that steady processing
 * makes none. The processing tests prepare a processor, run a few blocks so that reloads and
 * filter designs are over, and then create the counters, which leave out what happened before.
 * Work that may allocate has to stay outside a counter's lifetime. Tests are skipped where a
 * sanitizer has taken over the calls being counted.
 */
#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/LockCounter.h"
#include "support/ProcessorHarness.h"

using namespace harness;

namespace
{
struct Setting
{
    const char* what;
    int mainChannels, sidechainChannels;
    // Applied after allBandsOn and before preparation, so an entry can override what that helper
    // set.
    std::vector<std::pair<const char*, float>> parameters;
};

// Odd bands are cut by 4 dB and even ones boosted by 2 dB, so that no band sits at 0 dB, where it
// would change nothing.
void allBandsOn (KavellaEQAudioProcessor& p)
{
    for (int b = 1; b <= 4; ++b)
    {
        const auto n = juce::String (b);
        setParameter (p, "bell" + n + "on", 1.0f);
        setParameter (p, "gain" + n, b % 2 == 0 ? 2.0f : -4.0f);
    }
}
} // namespace

TEST (Realtime, SteadyProcessingNeverAllocatesNorLocks)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "the allocator is the sanitizer's in this build";

    const Setting settings[] = {
        { "stereo, all bands dynamic, per-band detection", 2, 0, {} },
        { "stereo, all bands static", 2, 0, { { "bell1dyn", 0.0f }, { "bell2dyn", 0.0f }, { "bell3dyn", 0.0f }, { "bell4dyn", 0.0f } } },
        { "stereo, shared detector range", 2, 0, { { "customfreqs", 1.0f } } },
        { "mono", 1, 0, {} },
        { "stereo with stereo side-chain", 2, 2, {} },
        { "stereo with mono side-chain", 2, 1, {} },
        { "listen to a band", 2, 0, { { "listen", 1.0f } } },
        { "bypass", 2, 0, { { "bypass", 1.0f } } },
        { "no look-ahead, make-up off", 2, 0, { { "lookahead", 0.0f }, { "makeup", 0.0f } } },
    };

    for (const auto& s : settings)
    {
        SCOPED_TRACE (s.what);
        auto p = makeProcessor();
        ASSERT_TRUE (setLayout (*p, s.mainChannels, s.sidechainChannels));
        allBandsOn (*p);
        for (const auto& [id, value] : s.parameters)
            setParameter (*p, id, value);
        p->prepareToPlay (48000.0, 512);

        // Main and side-chain channels share one buffer: stereo with a mono side-chain makes 3.
        juce::AudioBuffer<float> buffer (p->getTotalNumInputChannels(), 512);
        juce::MidiBuffer midi;
        juce::Random random (3);
        // Refilled for each block, as processBlock overwrites the buffer. It also runs while the
        // counters do, so it must not allocate either.
        const auto fill = [&]
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        };

        for (int i = 0; i < 8; ++i) // warm-up: the first blocks reload and redesign
        {
            fill();
            p->processBlock (buffer, midi);
        }

        AllocationCounter counter;
        LockCounter lockCounter;
        for (int i = 0; i < 200; ++i)
        {
            fill();
            p->processBlock (buffer, midi);
        }
        EXPECT_EQ (counter.count(), 0u);
        // Checked apart from the allocator, so the allocation count still stands where locks
        // cannot be counted.
        if (LockCounter::available())
        {
            EXPECT_EQ (lockCounter.count(), 0u);
        }
    }
}

TEST (Realtime, OnlyAChangedSettingMayAllocate)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "the allocator is the sanitizer's in this build";

    auto p = makeProcessor();
    allBandsOn (*p);
    p->prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    for (int i = 0; i < 4; ++i)
        p->processBlock (buffer, midi);

    // Switches and times are handed over without allocating, on any thread.
    {
        // The IDs are made first: the parameter tree hands over strings it already holds.
        const juce::StringArray switches { "bypass", "listen", "bell2m", "customfreqs", "makeup", "SCdisableVST", "sameasbell" };
        const juce::String attack ("attack3"), freq ("freq2"), lookahead ("lookahead"), unknown ("nonsense9");
        AllocationCounter counter;
        for (const auto& id : switches)
            p->parameterChanged (id, 1.0f);
        p->parameterChanged (attack, 12.0f);
        p->parameterChanged (freq, 700.0f);
        p->parameterChanged (lookahead, 3.0f);
        p->parameterChanged (unknown, 3.0f);
        EXPECT_EQ (counter.count(), 0u);
    }

    // Runs between the two counters, because the new filter design may allocate.
    p->processBlock (buffer, midi); // the redesign of band 2
    AllocationCounter counter;
    for (int i = 0; i < 50; ++i)
        p->processBlock (buffer, midi);
    EXPECT_EQ (counter.count(), 0u);
}

// Shows that the counter notices a lock at all; without this, the zero expected above could come
// from a counter that sees nothing. Taking and releasing the mutex counts as one.
TEST (Realtime, TheLockCounterSeesAMutex)
{
    if (! LockCounter::available())
        GTEST_SKIP() << "the sanitizer intercepts the lock calls in this build";
    juce::CriticalSection mutex;
    LockCounter counter;
    {
        const juce::ScopedLock lock (mutex);
    }
    EXPECT_EQ (counter.count(), 1u);
}
