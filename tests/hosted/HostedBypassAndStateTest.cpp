/*
 * Sets up hosted plug-in instances by parameter name and compares what comes back with an
 * independent expectation: the delayed input, a second instance's parameters, or a second
 * instance's render. Audio comes from a seeded noise source and passes through render in blocks;
 * render does not prepare the instance, so prepareToPlay has to come first. For state tests, the
 * component's bytes are taken out of the host's XML, altered in a copy, wrapped again and
 * restored. The state fixture saves one configured source instance before each test, and the
 * restored instance is measured against that source.
 */
#include "HostedBundle.h"
#include "../support/ListeningMeasures.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

// The host's bypass switch, damaged saved states and bad input samples, as a host meets them.

namespace
{
using Channels = std::vector<std::vector<float>>;

// One generator fills the channels in turn, so the same arguments give the same samples while the
// channels differ from each other. Values run from -0.5 up to 0.5.
Channels noiseChannels (int numChannels, int length, juce::int64 seed)
{
    juce::Random random (seed);
    Channels channels ((size_t) numChannels, std::vector<float> ((size_t) length));
    for (auto& channel : channels)
        for (auto& x : channel)
            x = 0.5f * (random.nextFloat() * 2.0f - 1.0f);
    return channels;
}

/** Runs the host buffer's channels through the instance in blocks; returns the output channels. */
Channels render (juce::AudioPluginInstance& instance, const Channels& input, int blockSize, const std::function<void (int)>& beforeBlock = {})
{
    // The input needs at least one channel, and each must be as long as the first, whose length
    // sets the number of blocks.
    const int numChannels = (int) input.size();
    const int length = (int) input[0].size();
    const int numOutputs = instance.getTotalNumOutputChannels();
    Channels output ((size_t) numOutputs, std::vector<float> ((size_t) length));
    // processBlock works in place, so the buffer needs room for whichever is larger, the input or
    // the output channel count.
    juce::AudioBuffer<float> buffer (juce::jmax (numChannels, numOutputs), blockSize);
    juce::MidiBuffer midi;

    // The last block may be short: 48000 samples in blocks of 512 make 93 full blocks and one of
    // 384.
    for (int pos = 0, block = 0; pos < length; pos += blockSize, ++block)
    {
        const int n = juce::jmin (blockSize, length - pos);
        // The callback runs before the block is filled and processed, so a parameter it sets is in
        // place for that block's first sample.
        if (beforeBlock)
            beforeBlock (block);
        // The final true keeps the existing allocation when the last block shrinks. Contents need
        // not survive, as they are rewritten below.
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        // The buffer still holds the previous block's output. Without this, channels the input
        // doesn't cover would feed that back in.
        buffer.clear();
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, input[(size_t) ch].data() + pos, n);
        instance.processBlock (buffer, midi);
        for (int ch = 0; ch < numOutputs; ++ch)
            std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, output[(size_t) ch].begin() + pos);
    }
    return output;
}

/** The plug-in tells the host its latency through a restart request on the message thread. */
int waitForLatency (juce::AudioPluginInstance& instance, int expected)
{
    // Gives up after 100 turns of 20 ms, about two seconds, and returns whatever is reported then,
    // so a timeout shows up in the caller's comparison.
    for (int i = 0; i < 100 && instance.getLatencySamples() != expected; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return instance.getLatencySamples();
}

testing::AssertionResult parametersFiniteAndInRange (juce::AudioPluginInstance& instance)
{
    for (auto* p : instance.getParameters())
    {
        const auto v = p->getValue();
        // NaN compares false with both limits, so the finite check is what catches it.
        if (! std::isfinite (v) || v < 0.0f || v > 1.0f)
            return testing::AssertionFailure() << p->getName (64) << " at " << v;
    }
    return testing::AssertionSuccess();
}

// Pairs parameters by index, so both instances must come from the same plug-in. Values are
// normalised to 0..1, and differences up to 0.00001 pass as rounding.
testing::AssertionResult sameParameters (juce::AudioPluginInstance& a, juce::AudioPluginInstance& b)
{
    for (int i = 0; i < a.getParameters().size(); ++i)
    {
        auto* pa = a.getParameters()[i];
        auto* pb = b.getParameters()[i];
        if (std::abs (pa->getValue() - pb->getValue()) > 1.0e-5f)
            return testing::AssertionFailure() << pa->getName (64) << ": " << pa->getValue() << " against " << pb->getValue();
    }
    return testing::AssertionSuccess();
}

//==============================================================================
// The host keeps its own wrapper around the plug-in's state: an XML element whose "IComponent"
// child holds, in base64, the bytes the plug-in's VST3 component saved.
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState)
{
    // Stays empty if the state isn't the host's XML or has no such child; the fixture's size check
    // turns that into a failure.
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}

// Counterpart of componentStateOf. The host state must hold the XML with its IComponent child,
// which the fixture's size check has already established.
juce::MemoryBlock hostStateWith (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* child = xml->getChildByName ("IComponent");
    // addTextElement appends, so the old text must go first or a reader would get both encodings
    // joined together.
    child->deleteAllTextElements();
    // MemoryBlock's own base-64 form, the one fromBase64Encoding reads; it begins with the byte
    // count and is not the standard encoding.
    child->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

// The VST3 wrapper ends every component state with a record of its own: a 64-bit zero, its
// private data (none while the plug-in declares its bypass), the 64-bit size of that data and
// the 15-character marker.
constexpr size_t markerLength = 15;
// 31 bytes, which holds only while the private data is empty; with data present the record is
// longer by that amount.
constexpr size_t trailerLength = 8 + 8 + markerLength;

void restore (juce::AudioPluginInstance& instance, const juce::MemoryBlock& hostState)
{
    instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

// Suites of their own: the shared fixture is file-local, so each file names its own suites.
class HostedBypass : public HostedBundle
{
};

class HostedInput : public HostedBundle
{
};

class HostedState : public HostedBundle
{
protected:
    // A fatal assertion here also keeps the test body from running, so the tests can use both
    // instances and the component bytes unchecked.
    void SetUp() override
    {
        HostedBundle::SetUp();
        source = createInstance();
        target = createInstance();
        ASSERT_NE (source, nullptr);
        ASSERT_NE (target, nullptr);

        // Away from the defaults, so a restore shows.
        parameter (*source, "Low Freq")->setValueNotifyingHost (normalisedPosition (continuousParameters[0], 1000.0f));
        parameter (*source, "Bell 2 On")->setValueNotifyingHost (1.0f);
        parameter (*source, "Bell 4 Gain")->setValueNotifyingHost (normalisedPosition (continuousParameters[indexOfName ("Bell 4 Gain")], -3.5f));
        parameter (*source, "Bell 1 Dynamic")->setValueNotifyingHost (0.0f);
        source->getStateInformation (hostState);
        component = componentStateOf (hostState);
        // The bit-flip test starts 64 bytes before the end; with fewer bytes that unsigned
        // subtraction would wrap.
        ASSERT_GT (component.getSize(), 64u);
    }

    std::unique_ptr<juce::AudioPluginInstance> source, target;
    juce::MemoryBlock hostState, component;
};
} // namespace

//==============================================================================
TEST_F (HostedBypass, HostBypassOutputsTheInputDelayedByTheReportedLatencySampleExact)
{
    // Latency is 0.008 times the rate, rounded to whole samples: 44100 gives 352.8, so 353. The
    // last case switches at block 40, sample 20480, after the plug-in has been processing
    // normally.
    const struct
    {
        double rate;
        int expectedLatency; // the default 8 ms look-ahead
        int switchOnAtBlock; // 0: bypassed from the first sample
    } cases[] = {
        { 48000.0, 384, 0 },
        { 44100.0, 353, 0 },
        { 96000.0, 768, 0 },
        { 48000.0, 384, 40 },
    };
    constexpr int blockSize = 512;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, switched on at block " << c.switchOnAtBlock);
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        auto* hostBypass = instance->getBypassParameter();
        ASSERT_NE (hostBypass, nullptr);

        // A band the dry path must not carry.
        parameter (*instance, "Bell 1 Gain")->setValueNotifyingHost (0.0f);
        parameter (*instance, "Bell 1 Dynamic")->setValueNotifyingHost (0.0f);
        instance->prepareToPlay (c.rate, blockSize);
        // Asked for only after prepareToPlay, because the latency in samples depends on the rate.
        const int latency = waitForLatency (*instance, c.expectedLatency);
        EXPECT_EQ (latency, c.expectedLatency);

        const auto input = noiseChannels (2, (int) c.rate, 5);
        const auto switchOn = [&] (int block)
        {
            if (block == c.switchOnAtBlock)
                hostBypass->setValueNotifyingHost (1.0f);
        };
        const auto output = render (*instance, input, blockSize, switchOn);

        // The host's switch must have moved the plug-in's own parameter, not just changed the
        // sound.
        EXPECT_EQ (parameter (*instance, "Bypass")->getCurrentValueAsText(), "On");
        // Checking starts at the first sample of the switching block, which leaves no room for a
        // fade.
        const auto from = (size_t) (c.switchOnAtBlock * blockSize);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            // Counting gives one failure per channel instead of one for each wrong sample.
            size_t mismatches = 0;
            // Before the latency has passed, the output must be exact zeros; at 48 kHz, output 384
            // must equal input 0. In the late-switch case, output 20480 must equal input 20096,
            // which arrived before the switch, so the dry delay has to be filled while the plug-in
            // is not bypassed.
            for (size_t i = from; i < output[ch].size(); ++i)
                if (output[ch][i] != (i >= (size_t) latency ? input[ch][i - (size_t) latency] : 0.0f))
                    ++mismatches;
            EXPECT_EQ (mismatches, 0u) << "channel " << ch;
        }
        instance->releaseResources();
    }
}

//==============================================================================
TEST_F (HostedState, EveryBitFlipInTheLast64BytesNeitherCrashesNorLeavesAParameterOutOfRange)
{
    // The damage reaches the end of the plug-in's own text and all of the wrapper's record.
    const auto* bytes = static_cast<const char*> (component.getData());
    // Confirms that the record really ends the component bytes; otherwise the flips below would
    // land somewhere other than intended.
    ASSERT_EQ (juce::String (bytes + component.getSize() - markerLength, markerLength), "JUCEPrivateData");

    // The range covers the 31-byte record and the 33 bytes before it. All 512 restores go into the
    // same instance, so each one also meets whatever the previous ones left behind.
    for (size_t byte = component.getSize() - 64; byte < component.getSize(); ++byte)
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            // A new copy for each flip, so exactly one bit differs from the saved state.
            auto damaged = component;
            static_cast<juce::uint8*> (damaged.getData())[byte] ^= (juce::uint8) (1u << bit);
            // The flip is made before encoding, so the base-64 text and the host's XML stay valid
            // and the damage gets through to the component.
            restore (*target, hostStateWith (hostState, damaged));
            ASSERT_TRUE (parametersFiniteAndInRange (*target)) << "byte " << byte << " bit " << bit;
        }
    }

    // The instance is still whole: an undamaged state restores and the audio is finite.
    restore (*target, hostState);
    EXPECT_TRUE (sameParameters (*target, *source));
    target->prepareToPlay (48000.0, 512);
    const auto output = render (*target, noiseChannels (2, 4096, 9), 512);
    for (const auto& channel : output)
        EXPECT_TRUE (listening::allFinite (channel));
    target->releaseResources();
}

TEST_F (HostedState, DamagedSizeInTheWrappersRecordStillRestoresThePluginsOwnState)
{
    // Each size is far larger than the state. Read as signed, the first three are negative (the
    // third is -256); cut to 32 bits, the last becomes 0.
    const struct
    {
        const char* name;
        juce::uint64 size;
    } cases[] = {
        { "2^63", juce::uint64 (1) << 63 },
        { "2^64 - 1", ~juce::uint64 (0) },
        { "2^64 - 256", ~juce::uint64 (0) - 255 },
        { "2^32", juce::uint64 (1) << 32 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new instance for each case, so values from an earlier successful restore can't hide a
        // failed one.
        auto fresh = createInstance();
        ASSERT_NE (fresh, nullptr);
        auto damaged = component;
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (c.size);
        // The size field is the 8 bytes just before the marker, so it starts 23 bytes from the
        // end.
        std::memcpy (static_cast<char*> (damaged.getData()) + damaged.getSize() - markerLength - 8, &littleEndian, 8);

        restore (*fresh, hostStateWith (hostState, damaged));
        EXPECT_TRUE (parametersFiniteAndInRange (*fresh));
        EXPECT_TRUE (sameParameters (*fresh, *source));
    }
}

TEST_F (HostedState, StateWithTheWrappersEarlierBypassRecordStillRestores)
{
    // Saved while the wrapper kept a bypass switch of its own: its record then held a small
    // value tree with that switch.
    juce::MemoryOutputStream older;
    // Keeps the plug-in's own part and drops the current record, which is rebuilt below with
    // private data in it.
    older.write (component.getData(), component.getSize() - trailerLength);
    older.writeInt64 (0);
    // Written to its own stream first, because the record needs the data's length after the data.
    juce::MemoryOutputStream privateData;
    juce::ValueTree record ("JUCEPrivateData");
    record.setProperty ("Bypass", true, nullptr);
    record.writeToStream (privateData);
    older.write (privateData.getData(), privateData.getDataSize());
    older.writeInt64 ((juce::int64) privateData.getDataSize());
    // Writes the 15 characters without a terminating zero, as the marker has to end the state.
    older << "JUCEPrivateData";

    restore (*target, hostStateWith (hostState, older.getMemoryBlock()));
    EXPECT_TRUE (sameParameters (*target, *source));
    EXPECT_EQ (parameter (*target, "Low Freq")->getCurrentValueAsText(), "1000Hz");
    // The old record says bypassed, yet the plug-in's own parameter must keep the value saved in
    // its own state.
    EXPECT_EQ (parameter (*target, "Bypass")->getCurrentValueAsText(), "Off");
}

//==============================================================================
TEST_F (HostedInput, NonFiniteInputSampleIsTakenAsSilence)
{
    enum class Setting
    {
        defaults,
        makeupOff,
        everyBandOn,
        bypassed,
        sidechainKey
    };
    const struct
    {
        const char* name;
        Setting setting;
    } settings[] = {
        { "defaults", Setting::defaults },
        { "make-up off", Setting::makeupOff },
        { "every band on", Setting::everyBandOn },
        { "bypassed", Setting::bypassed },
        { "side-chain key", Setting::sidechainKey },
    };
    const struct
    {
        const char* name;
        float value;
    } badSamples[] = {
        { "NaN", std::numeric_limits<float>::quiet_NaN() },
        { "+inf", std::numeric_limits<float>::infinity() },
        { "-inf", -std::numeric_limits<float>::infinity() },
    };
    constexpr int blockSize = 512;
    // The first sample of the stream, the last of the first block, and sample 4808, well inside a
    // later block.
    constexpr int positions[] = { 0, blockSize - 1, 9 * blockSize + 200 };

    // Builds both the reference and the instance under test, so the two differ only in one input
    // sample. Returns null if creation fails, which the callers assert on.
    const auto prepared = [this] (Setting setting)
    {
        auto instance = createInstance();
        if (instance == nullptr)
            return instance;
        const auto stereo = juce::AudioChannelSet::stereo();
        // The bus layout is set before prepareToPlay, and the side-chain is enabled only for the
        // key setting. EXPECT is used because a fatal assertion can't return from a function that
        // returns a value.
        EXPECT_TRUE (instance->setBusesLayout (makeLayout (stereo, setting == Setting::sidechainKey ? stereo : juce::AudioChannelSet::disabled(), stereo)));
        if (setting == Setting::makeupOff)
            parameter (*instance, "Make-up gain")->setValueNotifyingHost (0.0f);
        if (setting == Setting::bypassed)
            instance->getBypassParameter()->setValueNotifyingHost (1.0f);
        // The bypassed and side-chain settings also get all four bells, so processing differs
        // clearly from a plain pass-through.
        if (setting != Setting::defaults && setting != Setting::makeupOff)
        {
            for (int b = 1; b <= 4; ++b)
            {
                const auto n = juce::String (b);
                parameter (*instance, ("Bell " + n + " On").toRawUTF8())->setValueNotifyingHost (1.0f);
                const auto gainName = "Bell " + n + " Gain";
                const auto& gain = continuousParameters[indexOfName (gainName.toRawUTF8())];
                parameter (*instance, gainName.toRawUTF8())->setValueNotifyingHost (normalisedPosition (gain, b == 3 ? 2.5f : -5.0f));
            }
        }
        instance->prepareToPlay (48000.0, blockSize);
        return instance;
    };

    for (const auto& s : settings)
    {
        SCOPED_TRACE (s.name);
        // With the side-chain on, channels 0 and 1 are the main input and 2 and 3 the key, so the
        // bad sample goes into the key; otherwise it goes into the second main channel.
        const int numChannels = s.setting == Setting::sidechainKey ? 4 : 2;
        const int badChannel = s.setting == Setting::sidechainKey ? 2 : 1;

        for (const auto position : positions)
        {
            SCOPED_TRACE (testing::Message() << "sample " << position);
            auto clean = noiseChannels (numChannels, 24000, 17);
            // A zero at this position defines what silence means for the reference render, which
            // is why a reference is needed for each position.
            clean[(size_t) badChannel][(size_t) position] = 0.0f;
            auto reference = prepared (s.setting);
            ASSERT_NE (reference, nullptr);
            const auto expected = render (*reference, clean, blockSize);

            for (const auto& bad : badSamples)
            {
                SCOPED_TRACE (bad.name);
                auto input = clean;
                input[(size_t) badChannel][(size_t) position] = bad.value;
                // A new instance per bad value, so nothing left in filters or detectors carries
                // over from the previous one.
                auto instance = prepared (s.setting);
                ASSERT_NE (instance, nullptr);
                const auto output = render (*instance, input, blockSize);

                for (size_t ch = 0; ch < 2; ++ch)
                {
                    // With no bad sample the search stops at the end, so the index equals the
                    // length; otherwise the failure message gives the first bad position.
                    const auto firstBad = std::find_if (output[ch].begin(), output[ch].end(), [] (float x) { return ! std::isfinite (x); }) - output[ch].begin();
                    EXPECT_EQ ((size_t) firstBad, output[ch].size()) << "first non-finite output sample, channel " << ch;
                    // Exact equality over the whole render also catches a finite after-effect,
                    // such as a disturbed filter or gain, long after the bad sample.
                    EXPECT_TRUE (output[ch] == expected[ch]) << "channel " << ch;
                }
                EXPECT_TRUE (parametersFiniteAndInRange (*instance));
            }
        }
    }
}
