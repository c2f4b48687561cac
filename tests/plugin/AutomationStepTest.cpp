#include <gtest/gtest.h>

#include "support/ListeningMeasures.h"
#include "support/PartitionCheck.h"
#include "support/ProcessorHarness.h"

using namespace harness;

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

void apply (KavellaEQAudioProcessor& p, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        setParameter (p, id, value);
}

/** Block-accurate automation that moves between two settings: a step every blocksPerStep blocks
    of blockSize, for 0.9 s, with a 0.5 sine at toneHz on both channels. */
struct Automation
{
    const char* what;
    Settings common, a, b;
    int blockSize, blocksPerStep;
    double toneHz;
    float bound; // 2 x the input's peak x the largest steady gain of the two settings
};

const Settings staticBand { { "bell1dyn", 0 }, { "gain1", 3 } };
const Settings dynamicBand { { "bell1dyn", 1 }, { "gain1", 3 } };
const Settings listenBand { { "bell1dyn", 1 }, { "gain1", 3 }, { "listen", 1 } };
const Settings listenRange { { "customfreqs", 1 }, { "listen", 1 } };
constexpr float boosted = 2.0f * 0.5f * 1.4125376f; // +3 dB
constexpr float unity = 2.0f * 0.5f;

const Automation automations[] = {
    { "30 <-> 60 Hz every block of 256, Q 10", staticBand, { { "freq1", 30 }, { "q1", 10 } }, { { "freq1", 60 } }, 256, 1, 42.4, boosted },
    { "30 <-> 60 Hz every block of 256, Q 3", staticBand, { { "freq1", 30 }, { "q1", 3 } }, { { "freq1", 60 } }, 256, 1, 42.4, boosted },
    { "30 <-> 60 Hz every block of 512, Q 10", staticBand, { { "freq1", 30 }, { "q1", 10 } }, { { "freq1", 60 } }, 512, 1, 42.4, boosted },
    { "30 <-> 60 Hz every 2nd block of 256, Q 10", staticBand, { { "freq1", 30 }, { "q1", 10 } }, { { "freq1", 60 } }, 256, 2, 42.4, boosted },
    { "30 <-> 60 Hz every 4th block of 64, Q 10", staticBand, { { "freq1", 30 }, { "q1", 10 } }, { { "freq1", 60 } }, 64, 4, 42.4, boosted },
    { "60 <-> 120 Hz every 2nd block of 64, Q 10", staticBand, { { "freq1", 60 }, { "q1", 10 } }, { { "freq1", 120 } }, 64, 2, 84.9, boosted },
    { "20 <-> 28 Hz every 2nd block of 256, Q 10", staticBand, { { "freq1", 20 }, { "q1", 10 } }, { { "freq1", 28 } }, 256, 2, 23.7, boosted },
    { "-6 <-> -3 dB at 40 Hz every block of 64, Q 10", { { "bell1dyn", 0 } }, { { "freq1", 40 }, { "q1", 10 }, { "gain1", -6 } }, { { "gain1", -3 } }, 64, 1, 40.0, unity },
    { "dynamic, 40 <-> 20 Hz every 3rd block of 256, Q 10", dynamicBand, { { "freq1", 40 }, { "q1", 10 } }, { { "freq1", 20 } }, 256, 3, 28.3, boosted },
    { "listened band-pass, 40 <-> 20 Hz every 3rd block of 256, Q 10", listenBand, { { "freq1", 40 }, { "q1", 10 } }, { { "freq1", 20 } }, 256, 3, 28.3, unity },
    { "listened band-pass, Q 0.1 <-> 0.4 at 60 Hz every block of 64", listenBand, { { "freq1", 60 }, { "q1", 0.1f } }, { { "q1", 0.4f } }, 64, 1, 60.0, unity },
    { "listened range, low edge 30 <-> 60 Hz every block of 256", listenRange, { { "lowfreq", 30 }, { "highfreq", 21200 } }, { { "lowfreq", 60 } }, 256, 1, 42.4, unity },
    { "listened range, high edge 42 <-> 84 Hz every block of 64", listenRange, { { "lowfreq", 21 }, { "highfreq", 42 } }, { { "highfreq", 84 } }, 64, 1, 59.4, unity },
};
} // namespace

// Stepped or square-wave automation of a band, every few blocks, by steps small enough to carry
// the filters' state over: a direct form switching between two stable designs pumped itself up
// to 1e15 and beyond on the main output, and to 87 on the listened detector. Through the whole
// chain (no look-ahead or make-up) the output now stays within twice the input's peak times the
// larger steady gain of the two settings.
TEST (AutomationSteps, RepeatedSmallStepsStayWithinTheSteadyLevels)
{
    for (double rate : { 48000.0, 96000.0 })
        for (const auto& row : automations)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << row.what);
            auto p = makeProcessor();
            ASSERT_TRUE (setLayout (*p, 2, 0));
            apply (*p, { { "lookahead", 0 }, { "makeup", 0 } });
            apply (*p, row.common);
            apply (*p, row.a);
            p->selectedBell = 0;
            p->prepareToPlay (rate, row.blockSize);

            const int length = (int) (0.9 * rate);
            const auto tone = sine (length, row.toneHz, rate);
            bool atB = false;
            int block = 0;
            const auto out = process (*p, { { tone, tone }, {} }, fixedBlocks (row.blockSize), [&] (int pos)
            {
                if (pos > 0 && block % row.blocksPerStep == 0)
                {
                    atB = ! atB;
                    apply (*p, atB ? row.b : row.a);
                }
                ++block;
            });

            for (const auto& channel : out)
            {
                ASSERT_TRUE (listening::allFinite (channel));
                EXPECT_LE (listening::peakOf (channel, 0, channel.size()), row.bound);
            }
        }
}

// A small step glides over 5 ms, across the blocks that follow it: a step at the same sample gives
// the same output whatever the blocks, for a band, its detector's band-pass and the range edges.
TEST (AutomationSteps, ABlockAlignedSmallStepGivesTheSameOutputForAnyPartition)
{
    struct Step
    {
        const char* what;
        Settings common, step;
    };
    const Step steps[] = {
        { "a dynamic band", { { "gain1", 3 }, { "freq1", 100 }, { "q1", 4 } }, { { "freq1", 150 }, { "q1", 8 }, { "gain1", 1 } } },
        { "its listened band-pass", { { "gain1", 3 }, { "freq1", 100 }, { "q1", 4 }, { "listen", 1 } }, { { "freq1", 150 }, { "q1", 8 } } },
        { "the listened range", { { "customfreqs", 1 }, { "listen", 1 }, { "lowfreq", 100 }, { "highfreq", 3000 } }, { { "lowfreq", 150 }, { "highfreq", 4000 } } },
    };
    const double rate = 48000.0;
    const int length = (int) rate;
    const int stepAt = 7 * 512 * 5; // a block boundary of every partition
    const Signals in { { noise (length, 21, 0.2f), noise (length, 22, 0.2f) }, {} };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        expectChangeGivesTheSameOutputForAnyPartition (
            [&]
            {
                auto p = makeProcessor();
                EXPECT_TRUE (setLayout (*p, 2, 0));
                apply (*p, { { "lookahead", 0 }, { "makeup", 0 } });
                apply (*p, s.common);
                p->selectedBell = 0;
                p->prepareToPlay (rate, 512);
                return p;
            },
            in, stepAt, [&] (KavellaEQAudioProcessor& p) { apply (p, s.step); });
    }
}
