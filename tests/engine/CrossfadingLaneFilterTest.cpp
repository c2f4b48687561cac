#include <gtest/gtest.h>

#include "engine/CrossfadingLaneFilter.h"
#include "engine/MatchedPeakFilter.h"
#include "support/ListeningMeasures.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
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

namespace
{
/** The four designs whose filters carry their state over a step: the bands' matched peak, the
    detector's band-pass and the shared range's two edges (at Q 0.707), as the processor makes them. */
enum class Kind
{
    peak,
    bandPass,
    highPass,
    lowPass
};

BiquadCoefficients designOf (Kind kind, double rate, const Setting& s)
{
    // The processor holds every design just below Nyquist.
    const double f = std::min ((double) s.frequencyHz, 0.9995 * 0.5 * rate);
    using Maker = juce::dsp::IIR::ArrayCoefficients<double>;
    std::array<double, 6> c {};
    switch (kind)
    {
        case Kind::peak:
            return designMatchedPeakFilter (rate, f, s.q, std::exp ((double) s.gainDb * 0.11512925464970229));
        case Kind::bandPass:
            c = Maker::makeBandPass (rate, f, s.q);
            break;
        case Kind::highPass:
            c = Maker::makeHighPass (rate, f, 0.707);
            break;
        case Kind::lowPass:
            c = Maker::makeLowPass (rate, f, 0.707);
            break;
    }
    return { c[0] / c[3], c[1] / c[3], c[2] / c[3], c[4] / c[3], c[5] / c[3] };
}

/** The largest gain the design has at any frequency when it stands still: the peak's is its band
    gain or 1 (its gain at 0 Hz), the others' is 1. */
double steadyPeakGain (Kind kind, const Setting& s)
{
    return kind == Kind::peak ? std::max (1.0, std::exp ((double) s.gainDb * 0.11512925464970229)) : 1.0;
}

/** Runs input on both lanes through a filter that moves through settings, in blocks from
    nextBlock; before every blocksPerStep-th block it takes the next setting from nextSetting.
    Fails if a move is a jump (every move here must carry the state). Returns lane 0. */
std::vector<float> runMoving (Kind kind, double rate, const std::vector<float>& input, const std::function<int()>& nextBlock,
                              const std::function<bool (size_t)>& stepHere, const std::function<Setting()>& nextSetting,
                              double& largestSteadyGain)
{
    CrossfadingLaneFilter f;
    f.prepare (rate);
    auto setting = nextSetting();
    f.setDesign (setting, [&] { return designOf (kind, rate, setting); });
    largestSteadyGain = steadyPeakGain (kind, setting);

    std::vector<float> out0 (input.size()), out1 (input.size());
    size_t blockIndex = 0;
    for (size_t pos = 0; pos < input.size(); ++blockIndex)
    {
        if (pos > 0 && stepHere (blockIndex))
        {
            const auto next = nextSetting();
            EXPECT_FALSE (CrossfadingLaneFilter::isJump (setting, next));
            setting = next;
            f.setDesign (setting, [&] { return designOf (kind, rate, setting); });
            largestSteadyGain = std::max (largestSteadyGain, steadyPeakGain (kind, setting));
        }
        const int n = (int) std::min ((size_t) nextBlock(), input.size() - pos);
        const float* in[2] = { input.data() + pos, input.data() + pos };
        float* out[2] = { out0.data() + pos, out1.data() + pos };
        f.process (in, out, n);
        pos += (size_t) n;
    }
    EXPECT_EQ (out0, out1) << "both lanes run the same filter";
    return out0;
}

/** The largest magnitude of all of x. */
double peakMagnitude (const std::vector<float>& x)
{
    return listening::peakOf (x, 0, x.size());
}

using listening::allFinite;
} // namespace

// A host LFO or square-wave automation moves a filter back and forth by steps within the limits
// that carry the state over, every few blocks. Each design alone is stable, but a structure that
// switches between them need not be: a direct form pumped itself up here to 1e15 and beyond.
// The output must stay within twice the input's peak times the largest steady gain of the two.
TEST (CrossfadingLaneFilter, AutomationSteppingBackAndForthStaysBounded)
{
    struct Automation
    {
        const char* what;
        Kind kind;
        Setting a, b;
        int blockSize, blocksPerStep;
    };
    const Automation rows[] = {
        { "peak +3 dB, 30 <-> 60 Hz every block of 256, Q 10", Kind::peak, { 30, 10, 3 }, { 60, 10, 3 }, 256, 1 },
        { "peak +3 dB, 30 <-> 60 Hz every block of 256, Q 3", Kind::peak, { 30, 3, 3 }, { 60, 3, 3 }, 256, 1 },
        { "peak +3 dB, 30 <-> 60 Hz every block of 512, Q 10", Kind::peak, { 30, 10, 3 }, { 60, 10, 3 }, 512, 1 },
        { "peak +3 dB, 30 <-> 60 Hz every 2nd block of 256, Q 10", Kind::peak, { 30, 10, 3 }, { 60, 10, 3 }, 256, 2 },
        { "peak +3 dB, 30 <-> 60 Hz every 4th block of 64, Q 10", Kind::peak, { 30, 10, 3 }, { 60, 10, 3 }, 64, 4 },
        { "peak +3 dB, 60 <-> 120 Hz every 2nd block of 64, Q 10", Kind::peak, { 60, 10, 3 }, { 120, 10, 3 }, 64, 2 },
        { "peak +3 dB, 20 <-> 28 Hz every 2nd block of 256, Q 10", Kind::peak, { 20, 10, 3 }, { 28, 10, 3 }, 256, 2 },
        { "peak -6 dB, 30 <-> 60 Hz every block of 256, Q 10", Kind::peak, { 30, 10, -6 }, { 60, 10, -6 }, 256, 1 },
        { "peak -6 dB, 30 <-> 60 Hz every block of 256, Q 0.1", Kind::peak, { 30, 0.1f, -6 }, { 60, 0.1f, -6 }, 256, 1 },
        { "peak at 40 Hz, Q 10, -6 <-> -3 dB every block of 64", Kind::peak, { 40, 10, -6 }, { 40, 10, -3 }, 64, 1 },
        { "peak at 40 Hz, +3 dB, Q 2.5 <-> 10 every block of 64", Kind::peak, { 40, 2.5f, 3 }, { 40, 10, 3 }, 64, 1 },
        { "peak at 8 kHz, +3 dB, 8 <-> 16 kHz every block of 64, Q 10", Kind::peak, { 8000, 10, 3 }, { 16000, 10, 3 }, 64, 1 },
        { "band-pass 40 <-> 20 Hz every 3rd block of 256, Q 10", Kind::bandPass, { 40, 10, 0 }, { 20, 10, 0 }, 256, 3 },
        { "band-pass 30 <-> 60 Hz every block of 256, Q 10", Kind::bandPass, { 30, 10, 0 }, { 60, 10, 0 }, 256, 1 },
        { "band-pass 60 <-> 120 Hz every 2nd block of 64, Q 10", Kind::bandPass, { 60, 10, 0 }, { 120, 10, 0 }, 64, 2 },
        { "band-pass 30 <-> 60 Hz every block of 256, Q 0.1", Kind::bandPass, { 30, 0.1f, 0 }, { 60, 0.1f, 0 }, 256, 1 },
        { "band-pass at 40 Hz, Q 2.5 <-> 10 every block of 64", Kind::bandPass, { 40, 2.5f, 0 }, { 40, 10, 0 }, 64, 1 },
        { "high-pass 30 <-> 60 Hz every block of 256", Kind::highPass, { 30, 0.707f, 0 }, { 60, 0.707f, 0 }, 256, 1 },
        { "high-pass 21 <-> 42 Hz every block of 64", Kind::highPass, { 21, 0.707f, 0 }, { 42, 0.707f, 0 }, 64, 1 },
        { "high-pass 2 <-> 4 kHz every block of 64", Kind::highPass, { 2000, 0.707f, 0 }, { 4000, 0.707f, 0 }, 64, 1 },
        { "low-pass 30 <-> 60 Hz every block of 256", Kind::lowPass, { 30, 0.707f, 0 }, { 60, 0.707f, 0 }, 256, 1 },
        { "low-pass 42 <-> 84 Hz every block of 64", Kind::lowPass, { 42, 0.707f, 0 }, { 84, 0.707f, 0 }, 64, 1 },
        { "low-pass 2 <-> 4 kHz every block of 64", Kind::lowPass, { 2000, 0.707f, 0 }, { 4000, 0.707f, 0 }, 64, 1 },
    };

    for (double rate : { 48000.0, 96000.0 })
        for (const auto& row : rows)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << row.what);
            // A 0.5 sine between the two frequencies, for 0.9 s.
            const double toneHz = std::sqrt ((double) row.a.frequencyHz * (double) row.b.frequencyHz);
            std::vector<float> input ((size_t) (0.9 * rate));
            for (size_t i = 0; i < input.size(); ++i)
                input[i] = 0.5f * (float) std::sin (2.0 * 3.141592653589793 * toneHz * (double) i / rate);

            bool atA = false;
            double largest = 0.0;
            const auto out = runMoving (
                row.kind, rate, input, [&] { return row.blockSize; }, [&] (size_t block) { return block % (size_t) row.blocksPerStep == 0; },
                [&]
                {
                    atA = ! atA;
                    return atA ? row.a : row.b;
                },
                largest);

            ASSERT_TRUE (allFinite (out));
            EXPECT_LE (peakMagnitude (out), 2.0 * 0.5 * largest);
        }
}

// Any sequence of steps within the limits, in blocks of any size from 1 to 4096 at any host rate
// from 8 to 768 kHz, stays within twice the input's peak times the largest steady gain visited.
// Half of the runs step back and forth between two settings, which is what pumps a direct form.
TEST (CrossfadingLaneFilter, RandomStepsWithinTheLimitsStayBoundedAtAnyRateAndBlockSize)
{
    const double rates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0 };
    const Kind kinds[] = { Kind::peak, Kind::bandPass, Kind::highPass, Kind::lowPass };
    juce::Random random (17);
    const auto uniform = [&random] (double from, double to) { return from + (to - from) * random.nextDouble(); };
    const auto logUniform = [&] (double from, double to) { return from * std::pow (to / from, random.nextDouble()); };

    for (int run = 0; run < 160; ++run)
    {
        const double rate = rates[random.nextInt (8)];
        const Kind kind = kinds[random.nextInt (4)];
        const bool backAndForth = run % 2 == 0;
        SCOPED_TRACE (testing::Message() << "run " << run << ", " << rate << " Hz, kind " << (int) kind << (backAndForth ? ", back and forth" : ", wandering"));

        // A step of at most one octave, 3 dB and two octaves of Q, within the parameters' ranges.
        const auto stepFrom = [&] (const Setting& s)
        {
            Setting n = s;
            n.frequencyHz = (float) juce::jlimit (20.0, 20000.0, s.frequencyHz * std::exp2 (uniform (-0.99, 0.99)));
            if (kind == Kind::peak)
                n.gainDb = (float) juce::jlimit (-6.0, 3.0, s.gainDb + uniform (-2.99, 2.99));
            if (kind == Kind::peak || kind == Kind::bandPass)
                n.q = (float) juce::jlimit (0.1, 10.0, s.q * std::exp2 (uniform (-1.99, 1.99)));
            return n;
        };
        Setting a { (float) logUniform (20.0, 20000.0), kind == Kind::peak || kind == Kind::bandPass ? (float) logUniform (0.1, 10.0) : 0.707f,
                    kind == Kind::peak ? (float) uniform (-6.0, 3.0) : 0.0f };
        const Setting b = stepFrom (a);
        Setting wandering = a;
        bool atA = true;
        const int stepEvery = 1 + random.nextInt (4);
        const int maxBlock = random.nextBool() ? 4096 : 64;

        // Noise of 0.5 peak with a tone at the first setting's frequency under it.
        const auto length = (size_t) juce::jlimit (20000.0, 120000.0, 0.25 * rate);
        const double toneHz = std::min ((double) a.frequencyHz, 0.45 * rate);
        std::vector<float> input (length);
        for (size_t i = 0; i < length; ++i)
            input[i] = 0.25f * (float) std::sin (2.0 * 3.141592653589793 * toneHz * (double) i / rate) + 0.25f * (2.0f * random.nextFloat() - 1.0f);

        double largest = 0.0;
        const auto out = runMoving (
            kind, rate, input, [&] { return 1 + random.nextInt (maxBlock); }, [&] (size_t block) { return block % (size_t) stepEvery == 0; },
            [&]
            {
                if (backAndForth)
                {
                    atA = ! atA;
                    return atA ? b : a;
                }
                const auto current = wandering;
                wandering = stepFrom (wandering);
                return current;
            },
            largest);

        ASSERT_TRUE (allFinite (out));
        EXPECT_LE (peakMagnitude (out), 2.0 * peakMagnitude (input) * largest) << "from " << a.frequencyHz << " Hz, Q " << a.q << ", " << a.gainDb << " dB, a step every " << stepEvery << " blocks of up to " << maxBlock;
    }
}

// The detector's band-passes read one input and run two at a time: the same samples as each
// alone, while both stand still, while one glides or fades, and on one lane or two.
TEST (CrossfadingLaneFilter, TwoFiltersOnOneInputRunTogetherAsEachAlone)
{
    const auto input = noise (30000, 9), other = noise (30000, 10);
    for (bool twoLanes : { true, false })
    {
        SCOPED_TRACE (twoLanes ? "two lanes" : "one lane");
        CrossfadingLaneFilter pairA, pairB, aloneA, aloneB;
        for (auto* f : { &pairA, &pairB, &aloneA, &aloneB })
            f->prepare (fs);
        const Setting a0 { 300.0f, 2.0f, -6.0f }, b0 { 1200.0f, 8.0f, 3.0f };
        for (auto* f : { &pairA, &aloneA })
            setTo (*f, a0);
        for (auto* f : { &pairB, &aloneB })
            setTo (*f, b0);

        std::vector<float> outPairA (input.size()), outPairB (input.size()), outAloneA (input.size()), outAloneB (input.size());
        std::vector<float> outPairA1 (input.size()), outPairB1 (input.size()), outAloneA1 (input.size()), outAloneB1 (input.size());
        juce::Random random (4);
        for (size_t pos = 0; pos < input.size();)
        {
            // A small step of one, then a jump of the other, then the first steps again.
            if (pos >= 8000 && pos < 8400)
                for (auto* f : { &pairA, &aloneA })
                    setTo (*f, { 400.0f, 3.0f, -4.0f });
            if (pos >= 15000 && pos < 15400)
                for (auto* f : { &pairB, &aloneB })
                    setTo (*f, { 60.0f, 8.0f, -6.0f });
            if (pos >= 15100 && pos < 15500)
                for (auto* f : { &pairA, &aloneA })
                    setTo (*f, { 500.0f, 3.0f, -3.0f });

            const int n = (int) std::min ((size_t) (1 + random.nextInt (600)), input.size() - pos);
            const float* in[2] = { input.data() + pos, twoLanes ? other.data() + pos : nullptr };
            float* oPA[2] = { outPairA.data() + pos, twoLanes ? outPairA1.data() + pos : nullptr };
            float* oPB[2] = { outPairB.data() + pos, twoLanes ? outPairB1.data() + pos : nullptr };
            float* oAA[2] = { outAloneA.data() + pos, twoLanes ? outAloneA1.data() + pos : nullptr };
            float* oAB[2] = { outAloneB.data() + pos, twoLanes ? outAloneB1.data() + pos : nullptr };
            CrossfadingLaneFilter::processPair (pairA, pairB, in, oPA, oPB, n);
            aloneA.process (in, oAA, n);
            aloneB.process (in, oAB, n);
            pos += (size_t) n;
        }

        EXPECT_EQ (outPairA, outAloneA);
        EXPECT_EQ (outPairB, outAloneB);
        EXPECT_EQ (outPairA1, outAloneA1);
        EXPECT_EQ (outPairB1, outAloneB1);
    }
}
