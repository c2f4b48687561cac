/*
 * Checks the built bundle from the host's side, from its description to the samples it produces.
 * Most tests create their own instance through the fixture, so no parameter change or layout
 * carries over to another test. Expected names, ranges and defaults come from the tables in the
 * header, whose order is also the index order of the instance's parameters. The host interface
 * takes positions from 0 to 1, so plain values go through normalisedPosition first and are usually
 * checked by the text they produce. The last test compares processed audio with samples stored in
 * a file.
 */
#include "HostedBundle.h"

namespace
{
//==============================================================================
TEST_F (HostedBundle, DescriptionNamesTheProductMakerVersionAndCategory)
{
    // These fields were filled in by the scan in SetUp, so this test creates no instance of its
    // own.
    EXPECT_EQ (description.name, "Kavella EQ");
    EXPECT_EQ (description.manufacturerName, "Dorvane Labs");
    EXPECT_EQ (description.version, "1.0.3");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    // Each word is looked for separately, so the order and the separators within the category
    // string do not matter.
    for (auto* word : { "Fx", "Dynamics", "EQ" })
        EXPECT_TRUE (description.category.contains (word)) << "category: " << description.category;
}

TEST_F (HostedBundle, InstanceIsAnEffectWithoutMidiOrTail)
{
    auto instance = createInstance();
    // createInstance only records a failure and still returns the null pointer, so each test has
    // to stop here before dereferencing it.
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "Kavella EQ");
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (instance->hasEditor());
}

//==============================================================================
TEST_F (HostedBundle, ParametersAppearInOrderWithTheirNamesAndDefaults)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const auto& params = instance->getParameters();

    // The plug-in's own "Bypass" is the host's bypass switch, so the wrapper adds none.
    ASSERT_EQ (params.size(), numPluginParameters);
    // Compares pointers, not names: the host's bypass must be the very parameter at index 43,
    // which is 23 continuous parameters plus position 20 among the switches.
    EXPECT_EQ (instance->getBypassParameter(), params[indexOfName ("Bypass")]);

    for (int i = 0; i < numContinuous; ++i)
    {
        const auto& expected = continuousParameters[i];
        SCOPED_TRACE (juce::String (i + 1) + ". " + expected.name);
        auto* p = params[i];

        EXPECT_EQ (p->getName (128), expected.name);
        // The unit is already part of the value text, as in "43Hz", so a label as well would make
        // a host that appends it show the unit twice.
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_NEAR (p->getDefaultValue(), normalisedPosition (expected, expected.defaultValue), 1.0e-5f);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 128), expected.defaultText);
        // The line above formats the default position, this one the current value; both giving the
        // same text shows that a new instance starts at its defaults.
        EXPECT_EQ (p->getCurrentValueAsText(), expected.defaultText);
    }

    for (int i = 0; i < (int) std::size (switchParameters); ++i)
    {
        const auto& expected = switchParameters[i];
        SCOPED_TRACE (juce::String (numContinuous + i + 1) + ". " + expected.name);
        auto* p = params[numContinuous + i];

        EXPECT_EQ (p->getName (128), expected.name);
        EXPECT_TRUE (p->isAutomatable());
        // Exact comparison works here because 0 and 1 pass through float without rounding.
        EXPECT_EQ (p->getDefaultValue(), expected.defaultOn ? 1.0f : 0.0f);
        EXPECT_EQ (p->getCurrentValueAsText(), expected.defaultOn ? "On" : "Off");
    }
}

TEST_F (HostedBundle, DefaultPositionsFollowTheSkewedRanges)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // Positions worked out by hand from ((v - start) / (end - start))^skew.
    const struct
    {
        const char* name;
        float position;
    } cases[] = {
        { "Bell 1 Frequency", 0.2286f },
        { "Bell 4 Frequency", 0.7762f },
        { "Look-ahead", 0.8747f },
        { "Bell 2 Gain", 0.6667f },
    };

    // These fixed numbers do not depend on normalisedPosition, so an error in that helper cannot
    // hide itself. For Bell 1 Frequency, (80 - 20) / 21980 = 0.00273, and its fourth root is
    // 0.2286.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (parameter (*instance, c.name)->getDefaultValue(), c.position, 1.0e-4f);
    }
}

TEST_F (HostedBundle, ValueTextsShowUnitsAndFixedDecimals)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // Frequencies show a decimal only when they are not whole, times and gains show one and Q
    // shows two. Several cases sit on the ends of their ranges, where rounding could push a text
    // past the limit.
    const struct
    {
        const char* name;
        float plainValue;
        const char* text;
    } cases[] = {
        { "Low Freq", 10600.0f, "10600Hz" },
        { "Low Freq", 21.0f, "21Hz" },
        { "Bell 1 Frequency", 20.0f, "20Hz" },
        { "Bell 1 Frequency", 80.1f, "80.1Hz" },
        { "Bell 2 Frequency", 12345.6f, "12345.6Hz" },
        { "Bell 3 Frequency", 21999.9f, "21999.9Hz" },
        { "Bell 4 Frequency", 22000.0f, "22000Hz" },
        { "Look-ahead", 0.0f, "0.0ms" },
        { "Look-ahead", 10.0f, "10.0ms" },
        { "Attack 1", 0.0f, "0.0ms" },
        { "Release 4", 300.0f, "300.0ms" },
        { "Bell 1 Gain", -6.0f, "-6.0dB" },
        { "Bell 2 Gain", 2.5f, "2.5dB" },
        { "Bell 3 Gain", 3.0f, "3.0dB" },
        { "Bell 1 Q", 0.1f, "0.10" },
        { "Bell 4 Q", 10.0f, "10.00" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (c.plainValue));
        // The index is used without a check, so the cases may name continuous parameters only; a
        // switch's name would give an index of 23 or more, past the end of this table.
        const auto& range = continuousParameters[indexOfName (c.name)];
        // The text must survive the trip through a float position. Just below 1 one float step
        // moves a bell frequency by about 0.005 Hz, fine enough for 21999.9 to keep its tenth.
        EXPECT_EQ (parameter (*instance, c.name)->getText (normalisedPosition (range, c.plainValue), 128), c.text);
    }

    for (const auto& s : switchParameters)
    {
        SCOPED_TRACE (s.name);
        auto* p = parameter (*instance, s.name);
        // getText formats the position it is given, so both texts can be checked without switching
        // the parameter.
        EXPECT_EQ (p->getText (1.0f, 128), "On");
        EXPECT_EQ (p->getText (0.0f, 128), "Off");
    }
}

TEST_F (HostedBundle, HighFreqTextsAreWholeHertzAnywhereInTheRange)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    auto* highFreq = parameter (*instance, "High Freq");

    // Most of these positions fall between whole hertz. Position 0.5 gives 42 + 21158 * 0.5^2.5,
    // about 3782.2 Hz, which still has to appear without a decimal point or an exponent.
    for (int step = 0; step <= 100; ++step)
    {
        const auto position = (float) step / 100.0f;
        const auto text = highFreq->getText (position, 128);
        SCOPED_TRACE ("position " + juce::String (position) + " shows " + text);
        EXPECT_TRUE (text.endsWith ("Hz"));
        EXPECT_FALSE (text.containsChar ('.'));
        EXPECT_FALSE (text.containsChar ('e'));
    }
}

TEST_F (HostedBundle, TypedTextIsParsedAsAPlainValue)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const struct
    {
        const char* name;
        const char* typed;
        const char* shown;
    } cases[] = {
        { "Bell 1 Frequency", "1000", "1000Hz" },
        { "Bell 2 Gain", "-2.5", "-2.5dB" },
        { "Bell 3 Q", "4.5", "4.50" },
        { "Look-ahead", "3", "3.0ms" },
        { "Bell 4 On", "On", "On" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " typed " + c.typed);
        auto* p = parameter (*instance, c.name);
        // getValueForText returns a position and getText turns it back into text, so the parameter
        // itself is never changed. "-2.5" becomes (-2.5 + 6) / 9 = 0.389, which reads "-2.5dB".
        EXPECT_EQ (p->getText (p->getValueForText (c.typed), 128), c.shown);
    }
}

//==============================================================================
TEST_F (HostedBundle, BusesAreInputOutputAndADisabledSidechain)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // The bool selects the direction in all these bus calls: true for inputs, false for outputs.
    // Input bus 0 is the main one and input bus 1 the side-chain.
    ASSERT_EQ (instance->getBusCount (true), 2);
    ASSERT_EQ (instance->getBusCount (false), 1);

    EXPECT_EQ (instance->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getBus (true, 1)->getName(), "Sidechain");

    EXPECT_EQ (instance->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (instance->getBus (true, 1)->isEnabled());
    // The remembered arrangement matters even while the bus is off: it is why a new instance
    // refuses mono with the side-chain disabled in a single request.
    EXPECT_EQ (instance->getBus (true, 1)->getLastEnabledLayout(), juce::AudioChannelSet::stereo());
}

TEST_F (HostedBundle, HostCanSetOnlyTheSupportedLayouts)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto none = juce::AudioChannelSet::disabled();

    // The accepted rows have equal main input and output. A stereo main takes a side-chain that is
    // off, mono or stereo, while a mono main takes a mono one.
    const struct
    {
        juce::AudioChannelSet mainIn, sidechain, mainOut;
        bool accepted;
    } cases[] = {
        { stereo, none, stereo, true },
        { mono, mono, mono, true },
        { stereo, mono, stereo, true },
        { stereo, stereo, stereo, true },
        { mono, stereo, mono, false },
        { mono, none, stereo, false },
        { mono, mono, stereo, false },
        { stereo, none, mono, false },
        // A VST3 host hands the plug-in the disabled side-chain's last arrangement too, stereo
        // by default, and mono main with a stereo side-chain is refused; see the next test.
        { mono, none, mono, false },
    };

    for (const auto& c : cases)
    {
        const auto layout = makeLayout (c.mainIn, c.sidechain, c.mainOut);
        SCOPED_TRACE (describe (layout));

        // A fresh instance per case, so a refused request cannot depend on an earlier one.
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        const auto before = instance->getBusesLayout();

        // The query and the actual request must give the same answer, and the query comes first so
        // that it is asked of the untouched layout.
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted);
        EXPECT_EQ (instance->setBusesLayout (layout), c.accepted);

        const auto after = instance->getBusesLayout();
        if (c.accepted)
        {
            EXPECT_EQ (after.getMainInputChannelSet(), c.mainIn);
            EXPECT_EQ (after.getMainOutputChannelSet(), c.mainOut);
            EXPECT_EQ (after.getChannelSet (true, 1), c.sidechain);
        }
        else
        {
            // A refused request must change nothing, not even the buses that would have been
            // acceptable by themselves.
            EXPECT_TRUE (after == before) << "now " << describe (after);
        }
    }
}

TEST_F (HostedBundle, MonoWithoutSidechainIsReachedThroughAMonoSidechainArrangement)
{
    const auto mono = juce::AudioChannelSet::mono();
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    ASSERT_TRUE (setMonoWithoutSidechain (*instance));

    const auto layout = instance->getBusesLayout();
    EXPECT_EQ (layout.getMainInputChannelSet(), mono);
    EXPECT_EQ (layout.getMainOutputChannelSet(), mono);
    EXPECT_TRUE (layout.getChannelSet (true, 1).isDisabled());
    // A disabled side-chain adds no channels to the total; if the second step of the helper had
    // not taken effect, this would be 2.
    EXPECT_EQ (instance->getTotalNumInputChannels(), 1);
}

//==============================================================================
TEST_F (HostedBundle, StateSavedFromOneInstanceRestoresIntoAnother)
{
    auto source = createInstance();
    auto target = createInstance();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    // Plain values on each parameter's grid, so the plug-in keeps exactly what the host sent.
    const struct
    {
        const char* name;
        float plainValue;
    } continuousChanges[] = {
        { "Low Freq", 1000.0f },
        { "Look-ahead", 3.0f },
        { "Bell 1 Gain", -4.5f },
        { "Bell 3 Q", 4.5f },
        { "Release 4", 120.0f },
    };
    // Switches are given as positions directly, since 0 and 1 need no range mapping.
    const struct
    {
        const char* name;
        float position;
    } switchChanges[] = {
        { "Bell 2 On", 1.0f },
        { "Bell 1 Dynamic", 0.0f },
        { "Bypass", 1.0f },
    };

    // Each plain value is mapped through its own range: -4.5 dB on Bell 1 Gain becomes (-4.5 + 6)
    // / 9 = 0.1667.
    for (const auto& c : continuousChanges)
        parameter (*source, c.name)->setValueNotifyingHost (normalisedPosition (continuousParameters[indexOfName (c.name)], c.plainValue));
    for (const auto& c : switchChanges)
        parameter (*source, c.name)->setValueNotifyingHost (c.position);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    target->setStateInformation (state.getData(), (int) state.getSize());

    const auto& sourceParams = source->getParameters();
    const auto& targetParams = target->getParameters();
    // Covers all 46 parameters, so one that was left at its default in the source must also arrive
    // unchanged. Positions may differ by rounding, but the texts must match exactly.
    for (int i = 0; i < numPluginParameters; ++i)
    {
        SCOPED_TRACE (sourceParams[i]->getName (128));
        EXPECT_NEAR (targetParams[i]->getValue(), sourceParams[i]->getValue(), 1.0e-5f);
        EXPECT_EQ (targetParams[i]->getCurrentValueAsText(), sourceParams[i]->getCurrentValueAsText());
    }

    // The restore carried the changes, not just the defaults both instances started with.
    EXPECT_EQ (parameter (*target, "Low Freq")->getCurrentValueAsText(), "1000Hz");
    EXPECT_EQ (parameter (*target, "Look-ahead")->getCurrentValueAsText(), "3.0ms");
    EXPECT_EQ (parameter (*target, "Bell 1 Gain")->getCurrentValueAsText(), "-4.5dB");
    EXPECT_EQ (parameter (*target, "Bell 3 Q")->getCurrentValueAsText(), "4.50");
    EXPECT_EQ (parameter (*target, "Release 4")->getCurrentValueAsText(), "120.0ms");
    EXPECT_EQ (parameter (*target, "Bell 2 On")->getCurrentValueAsText(), "On");
    EXPECT_EQ (parameter (*target, "Bell 1 Dynamic")->getCurrentValueAsText(), "Off");
    EXPECT_EQ (parameter (*target, "Bypass")->getCurrentValueAsText(), "On");
}

TEST_F (HostedBundle, UnreadableStateLeavesTheParametersAlone)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    // Bell 4 On is off by default, so turning it on makes a fall back to defaults visible. Low
    // Freq is left alone to show that the bytes were not taken as values.
    parameter (*instance, "Bell 4 On")->setValueNotifyingHost (1.0f);

    // The fixed seed produces the same 300 bytes on each run, so a failure can be repeated.
    juce::Random random (42);
    juce::MemoryBlock garbage (300);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());
    instance->setStateInformation (garbage.getData(), (int) garbage.getSize());

    EXPECT_EQ (parameter (*instance, "Bell 4 On")->getCurrentValueAsText(), "On");
    EXPECT_EQ (parameter (*instance, "Low Freq")->getCurrentValueAsText(), "43Hz");
}

//==============================================================================
TEST_F (HostedBundle, ProcessesBlocksWithFiniteOutputInEachLayout)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto none = juce::AudioChannelSet::disabled();

    const struct
    {
        juce::AudioChannelSet mainIn, sidechain, mainOut;
    } cases[] = {
        { stereo, none, stereo },
        { mono, none, mono },
        { stereo, stereo, stereo },
        { mono, mono, mono },
    };

    constexpr double sampleRate = 48000.0;
    constexpr int maxBlock = 512;

    for (const auto& c : cases)
    {
        const auto layout = makeLayout (c.mainIn, c.sidechain, c.mainOut);
        SCOPED_TRACE (describe (layout));

        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        const auto monoWithoutSidechain = c.mainIn == mono && c.sidechain.isDisabled();
        // Mono without a side-chain is refused as a single request on a new instance, so that case
        // has to take the two-step route.
        ASSERT_TRUE (monoWithoutSidechain ? setMonoWithoutSidechain (*instance) : instance->setBusesLayout (layout));
        // This is a host position, not decibels: 0 is the bottom of the range, -6 dB. With Bell 2
        // switched on below, two bells are on, one of them with a gain other than 0 dB.
        parameter (*instance, "Bell 1 Gain")->setValueNotifyingHost (0.0f);
        parameter (*instance, "Bell 2 On")->setValueNotifyingHost (1.0f);
        instance->prepareToPlay (sampleRate, maxBlock);

        // processBlock reads its input from and writes its output to the same buffer, so the
        // buffer needs the larger of the two counts. Stereo with a stereo side-chain has 4 inputs
        // and 2 outputs, which makes 4 channels.
        const auto numChannels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
        ASSERT_EQ (instance->getTotalNumInputChannels(), c.mainIn.size() + c.sidechain.size());
        juce::AudioBuffer<float> buffer (numChannels, maxBlock);
        juce::MidiBuffer midi;
        double phase = 0.0;

        // Full blocks, then ragged smaller ones as hosts send around loop points.
        for (const auto blockSize : { maxBlock, maxBlock, maxBlock, 100, 1, 511, maxBlock, 64 })
        {
            // The last argument keeps the existing allocation when the size shrinks. No block may
            // be longer than maxBlock, the size promised to prepareToPlay.
            buffer.setSize (numChannels, blockSize, false, false, true);
            for (int i = 0; i < blockSize; ++i)
            {
                // 440 Hz at -6 dBFS; 2 pi 440 / 48000 rad per sample.
                const auto sample = (float) (0.5 * std::sin (phase));
                // The phase runs on from block to block, so the changes of block size put no jump
                // into the input.
                phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / sampleRate;
                for (int ch = 0; ch < numChannels; ++ch)
                    buffer.setSample (ch, i, sample);
            }

            instance->processBlock (buffer, midi);

            // Only the output channels are checked; channels beyond them carried side-chain input
            // and hold no result.
            for (int ch = 0; ch < instance->getTotalNumOutputChannels(); ++ch)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "channel " << ch << " sample " << i;
        }

        instance->releaseResources();
    }
}
} // namespace

//==============================================================================
TEST_F (HostedBundle, ReportsTheLookaheadAsLatencyAndSoundsLikeTheInProcessProcessor)
{
    const juce::File referenceFile (KAVELLA_REFERENCE_OUTPUT);
    juce::MemoryBlock expected;
    ASSERT_TRUE (referenceFile.loadFileAsData (expected)) << referenceFile.getFullPathName();
    // The indexing into the raw samples further down relies on exactly this many floats, so a file
    // of another size has to end the test here.
    ASSERT_EQ (expected.getSize(), sizeof (float) * (size_t) (reference::numBlocks * reference::numChannels * reference::blockSize));

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (reference::sampleRate, reference::blockSize);

    // The plug-in learns its latency while it is being activated, after the host's first query,
    // and tells the host through a restart request that arrives on the message thread.
    for (int i = 0; i < 100 && instance->getLatencySamples() != reference::expectedLatencySamples; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (instance->getLatencySamples(), reference::expectedLatencySamples);
    // Each setting is a parameter index and a host position, so the stored indices depend on the
    // plug-in's parameter order staying the same.
    for (const auto& [index, value] : reference::settings())
        instance->getParameters()[index]->setValueNotifyingHost (value);

    juce::AudioBuffer<float> buffer (reference::numChannels, reference::blockSize);
    juce::MidiBuffer midi;
    const auto* expectedSamples = static_cast<const float*> (expected.getData());
    float worst = 0.0f;
    double energy = 0.0;
    for (int block = 0; block < reference::numBlocks; ++block)
    {
        for (int ch = 0; ch < reference::numChannels; ++ch)
            for (int i = 0; i < reference::blockSize; ++i)
                buffer.setSample (ch, i, reference::input (ch, block * reference::blockSize + i));
        instance->processBlock (buffer, midi);

        for (int ch = 0; ch < reference::numChannels; ++ch)
            for (int i = 0; i < reference::blockSize; ++i)
            {
                // The file holds block after block and, within each, one channel after the other.
                // With 2 channels of 512 samples, for example, block 1, channel 1 would start at
                // (1 * 2 + 1) * 512 = 1536.
                const auto want = expectedSamples[(block * reference::numChannels + ch) * reference::blockSize + i];
                // Output and file are compared at the same position with no shift for latency, so
                // the stored samples must include the look-ahead delay.
                worst = juce::jmax (worst, std::abs (buffer.getSample (ch, i) - want));
                energy += (double) want * want;
            }
    }
    EXPECT_GT (energy, 1.0); // the comparison is over real signal, not silence
    // The limit applies to the single worst sample and lies 120 dB below full scale, so rounding
    // differences pass but a changed setting or a delay off by one sample should not.
    EXPECT_LT (worst, 1e-6f);
    instance->releaseResources();
}
