#pragma once

#include <gtest/gtest.h>

#include "ProcessorHarness.h"

namespace harness
{
/** A processor from make runs over in, with change applied before the block that starts at
    changeAt, in blocks of 1, 7, 4096 and varying sizes, each against blocks of 512. Blocks are cut
    at changeAt, so every partition applies the change at the same sample: the output must be the
    same whatever the blocks around it. */
inline void expectChangeGivesTheSameOutputForAnyPartition (const std::function<std::unique_ptr<KavellaEQAudioProcessor>()>& make,
                                                           const Signals& in,
                                                           int changeAt,
                                                           const std::function<void (KavellaEQAudioProcessor&)>& change)
{
    const auto runWith = [&] (std::function<int()> blocks)
    {
        auto p = make();
        int pos = 0;
        const auto cut = [&pos, &blocks, changeAt]
        {
            int n = blocks();
            if (pos < changeAt && pos + n > changeAt)
                n = changeAt - pos;
            pos += n;
            return n;
        };
        return process (*p, in, cut, [&] (int at)
        {
            if (at == changeAt)
                change (*p);
        });
    };

    const auto reference = runWith (fixedBlocks (512));
    juce::Random random (5);
    const std::pair<const char*, std::function<int()>> partitions[] = {
        { "1", fixedBlocks (1) },
        { "7", fixedBlocks (7) },
        { "4096", fixedBlocks (4096) },
        { "varying", [&random] { return random.nextInt ({ 1, 4097 }); } },
    };
    for (const auto& [name, blocks] : partitions)
    {
        const auto out = runWith (blocks);
        for (size_t ch = 0; ch < out.size(); ++ch)
            EXPECT_EQ (maxDifference (out[ch], reference[ch]), 0.0f) << "blocks " << name << ", channel " << ch;
    }
}
} // namespace harness
