#include <gtest/gtest.h>

#include "engine/CrossfadingLaneFilter.h"
#include "engine/MatchedPeakFilter.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace
{
using Setting = CrossfadingLaneFilter::Setting;

constexpr double fs = 48000.0;
constexpr size_t fade = 240; // 5 ms at 48 kHz

BiquadCoefficients design (const Setting& s)
{
    return designMatchedPeakFilter (fs, s.frequencyHz, s.q, std::exp ((double) s.gainDb * 0.11512925464970229));
}

void setTo (CrossfadingLaneFilter& f, const Setting& s)
{
    f.setDesign (s, [&] { return design (s); });
}

std::vector<float> noise (size_t n, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> v (n);
    for (auto& x : v)
        x = 0.2f * (2.0f * random.nextFloat() - 1.0f);
    return v;
}

/** One lane of input through a plain section with the given coefficients, from a silent state,
    over [from, to) of the input; the result is indexed from `from`. */
std::vector<float> alone (const std::vector<float>& input, const BiquadCoefficients& c, size_t from, size_t to)
{
    std::vector<float> y (input.begin() + (long) from, input.begin() + (long) to);
    LaneBiquad plain;
    plain.setCoefficients (c);
    float* lanes[2] = { y.data(), nullptr };
    plain.process (lanes, lanes, (int) y.size());
    return y;
}

/** input through f on lane 0, out of place, in blocks of blockSize that are cut at every sample
    where changes has something to do. */
std::vector<float> run (CrossfadingLaneFilter& f, const std::vector<float>& input, size_t blockSize,
                        const std::vector<size_t>& cuts, const std::function<void (size_t)>& changes)
{
    std::vector<float> out (input.size());
    for (size_t pos = 0; pos < input.size();)
    {
        changes (pos);
        size_t end = std::min (pos + blockSize, input.size());
        for (auto c : cuts)
            if (pos < c && c < end)
                end = c;
        const float* in[2] = { input.data() + pos, nullptr };
        float* o[2] = { out.data() + pos, nullptr };
        f.process (in, o, (int) (end - pos));
        pos = end;
    }
    return out;
}

std::vector<float> slice (const std::vector<float>& x, size_t from, size_t to)
{
    return { x.begin() + (long) from, x.begin() + (long) to };
}
} // namespace

// A jump while a fade runs waits for it: the running fade goes on as if nothing had come, and
// where it ends the next fade starts, from the filter it faded to, towards the latest design,
// which starts from silence there. Exactly so for any block size.
TEST (CrossfadingLaneFilter, AJumpDuringAFadeWaitsForItThenFadesOnToTheLatest)
{
    const Setting a { 15000.0f, 4.0f, -6.0f }, b { 60.0f, 4.0f, 3.0f }, c { 2000.0f, 0.5f, -6.0f };
    const Setting cNudged { 2200.0f, 0.5f, -5.5f }; // a small step from c while c still waits
    const auto input = noise (12000, 1);
    const size_t first = 4096, second = first + 100, nudge = first + 180, next = first + fade;

    std::vector<float> reference;
    for (size_t block : { 1, 37, 64, 512 })
    {
        SCOPED_TRACE (block);
        CrossfadingLaneFilter f;
        f.prepare (fs);
        setTo (f, a);
        bool fadingAtNext = false;
        const auto out = run (f, input, block, { first, second, nudge, next }, [&] (size_t pos)
        {
            if (pos == first)
                setTo (f, b);
            if (pos == second)
            {
                setTo (f, c);
                EXPECT_TRUE (f.getCoefficients() == design (c)) << "the latest design is what the filter settles on";
            }
            if (pos == nudge)
                setTo (f, cNudged);
            if (pos == next)
                fadingAtNext = f.isCrossfading();
        });
        EXPECT_TRUE (fadingAtNext);

        // Over the first fade: a to b alone, as if the later jumps had not come.
        CrossfadingLaneFilter single;
        single.prepare (fs);
        setTo (single, a);
        const auto firstOnly = run (single, input, 512, { first }, [&] (size_t pos)
        {
            if (pos == first)
                setTo (single, b);
        });
        EXPECT_EQ (slice (out, 0, next), slice (firstOnly, 0, next));

        // After both fades: the latest design alone, from silence where the second fade began.
        EXPECT_EQ (slice (out, next + fade, out.size()), slice (alone (input, design (cNudged), next, input.size()), fade, input.size() - next));

        // Every block size gives the same samples.
        if (reference.empty())
            reference = out;
        else
            EXPECT_EQ (out, reference);
    }
}

// The filter writes only its output: out of place it leaves the input alone and gives the same
// samples as in place, also while fading, and an idle lane keeps its state.
TEST (CrossfadingLaneFilter, OutOfPlaceGivesTheInPlaceSamplesAndIdleLanesWait)
{
    const auto input = noise (4000, 2), other = noise (4000, 3);
    const Setting from { 100.0f, 1.0f, 3.0f }, to { 9000.0f, 8.0f, -6.0f };

    CrossfadingLaneFilter inPlace, outOfPlace;
    for (auto* f : { &inPlace, &outOfPlace })
    {
        f->prepare (fs);
        setTo (*f, from);
    }

    std::vector<float> x = input, y = other, out0 (input.size()), out1 (input.size());
    for (size_t pos = 0; pos < input.size(); pos += 100)
    {
        if (pos == 1000)
            for (auto* f : { &inPlace, &outOfPlace })
                setTo (*f, to);
        // Lane 1 idles for a stretch in the middle of the fade.
        const bool lane1 = pos < 1100 || pos >= 1200;
        float* lanes[2] = { x.data() + pos, lane1 ? y.data() + pos : nullptr };
        inPlace.process (lanes, lanes, 100);
        const float* in[2] = { input.data() + pos, lane1 ? other.data() + pos : nullptr };
        float* out[2] = { out0.data() + pos, lane1 ? out1.data() + pos : nullptr };
        outOfPlace.process (in, out, 100);
    }

    EXPECT_EQ (x, out0);
    for (size_t i = 0; i < input.size(); ++i)
    {
        const bool idle = i >= 1100 && i < 1200;
        ASSERT_TRUE (idle || y[i] == out1[i]) << i;
    }
    EXPECT_EQ (input, noise (4000, 2));
}
