/*
 * Checks what the processor tells a host before any audio runs: the bus layouts it accepts, the
 * buses it declares, its fixed answers and the values a new instance holds. The layout test walks
 * a table of cases and puts each one to the same processor; the other tests build fresh processors
 * and query them directly. None of them calls prepareToPlay, so the expected state is that of an
 * unprepared instance.
 */
#include <gtest/gtest.h>

#include "engine/KavellaEQAudioProcessor.h"

namespace
{
using Set = juce::AudioChannelSet;

// One layout a host might propose, with the answer expected for it.
struct LayoutCase
{
    const char* what;
    Set mainIn, mainOut, sidechain;
    // False leaves the side-chain out of the layout altogether, which differs from a bus that is
    // there but disabled; the sidechain field is then ignored.
    bool hasSidechainBus;
    bool accepted;
};

// Has as many channels as stereo but is a different channel set, so its two rows fail if a layout
// is judged by channel count alone.
const Set two = Set::discreteChannels (2);

const LayoutCase layoutCases[] = {
    { "mono, no side-chain", Set::mono(), Set::mono(), Set::disabled(), true, true },
    { "stereo, no side-chain", Set::stereo(), Set::stereo(), Set::disabled(), true, true },
    { "stereo, side-chain bus absent", Set::stereo(), Set::stereo(), Set::disabled(), false, true },
    { "mono with mono side-chain", Set::mono(), Set::mono(), Set::mono(), true, true },
    { "stereo with mono side-chain", Set::stereo(), Set::stereo(), Set::mono(), true, true },
    { "stereo with stereo side-chain", Set::stereo(), Set::stereo(), Set::stereo(), true, true },
    { "mono with stereo side-chain", Set::mono(), Set::mono(), Set::stereo(), true, false },
    { "mono in, stereo out", Set::mono(), Set::stereo(), Set::disabled(), true, false },
    { "stereo in, mono out", Set::stereo(), Set::mono(), Set::disabled(), true, false },
    { "main output disabled", Set::disabled(), Set::disabled(), Set::disabled(), true, false },
    { "three-channel side-chain", Set::stereo(), Set::stereo(), Set::createLCR(), true, false },
    { "LCR main", Set::createLCR(), Set::createLCR(), Set::disabled(), true, false },
    { "5.1 main", Set::create5point1(), Set::create5point1(), Set::disabled(), true, false },
    { "two discrete channels main", two, two, Set::disabled(), true, false },
    { "two discrete channels side-chain", Set::stereo(), Set::stereo(), two, true, false },
};
} // namespace

TEST (BusLayout, AcceptsMonoOrStereoWithAMatchingOrMonoSidechainOnly)
{
    KavellaEQAudioProcessor processor;
    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE (c.what);
        juce::AudioProcessor::BusesLayout layout;
        // Position decides the role: the main input is bus 0, the side-chain bus 1.
        layout.inputBuses.add (c.mainIn);
        if (c.hasSidechainBus)
            layout.inputBuses.add (c.sidechain);
        layout.outputBuses.add (c.mainOut);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted);
        if (c.hasSidechainBus)
        {
            // JUCE's own check also compares the number of buses with the processor's two inputs
            // and one output, so a layout lacking the side-chain bus would be refused here
            // although isBusesLayoutSupported accepts it.
            EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted);
        }
    }
}

TEST (BusLayout, DeclaresInputOutputAndADisabledStereoSidechain)
{
    KavellaEQAudioProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 2);
    ASSERT_EQ (processor.getBusCount (false), 1);

    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 1)->getName(), "Sidechain");
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabled());
    EXPECT_EQ (processor.getBus (true, 1)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), Set::stereo());
}

TEST (BusLayout, HostCanEnableTheSidechain)
{
    KavellaEQAudioProcessor processor;
    EXPECT_TRUE (processor.enableAllBuses());
    // Two main channels plus the side-chain's default stereo: 2 + 2 = 4.
    EXPECT_EQ (processor.getTotalNumInputChannels(), 4);
    EXPECT_EQ (processor.getChannelCountOfBus (true, 1), 2);
}

TEST (ProcessorAnswers, FixedAnswersToTheHost)
{
    KavellaEQAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Kavella EQ");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    // Index 5 lies past the single program and gets an empty name; selecting index 3 below leaves
    // program 0 current.
    EXPECT_EQ (processor.getProgramName (5), "");
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Compares pointers: the host must get the very parameter object the tree holds.
    EXPECT_EQ (processor.getBypassParameter(), processor.parameters.getParameter ("bypass"));
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
}

TEST (ProcessorAnswers, FreshInstanceHoldsItsInitialModel)
{
    KavellaEQAudioProcessor p;
    EXPECT_EQ (p.sampleRate.load(), 44100.0);
    EXPECT_EQ (p.mainChannels.load(), 2);
    EXPECT_EQ (p.detectorChannels.load(), 0);
    EXPECT_EQ (p.sidechainActive.load(), 0);
    EXPECT_EQ (p.uiWidth.load(), 780);
    EXPECT_EQ (p.uiHeight.load(), 450);
    EXPECT_EQ (p.selectedBell.load(), 0);
    EXPECT_EQ (p.getPresetName(), "0. Initialize");
    EXPECT_EQ (p.customFreqs.load(), 1);
    EXPECT_EQ (p.makeupOn.load(), 1);
    EXPECT_EQ (p.loudnessIn.load(), -20.0f);
    EXPECT_EQ (p.loudnessOut.load(), -20.0f);
    EXPECT_EQ (p.latencySamples.load(), 0);
    EXPECT_EQ (p.getLatencySamples(), 0);

    EXPECT_NEAR (p.responseFreqHz[0], 20.0, 1e-4);
    // The last point sits at half the initial rate: 44100 / 2 = 22050 Hz.
    EXPECT_NEAR (p.responseFreqHz[249], 22050.0, 0.05);
    EXPECT_NEAR (p.responseX[0], 0.0f, 1e-6f);
    EXPECT_NEAR (p.responseX[249], 1.0f, 1e-5f);
    // Neighbouring points keep a constant ratio: 249 steps from 20 to 22050 Hz give (22050 /
    // 20)^(1/249), about 1.02853.
    for (int i = 1; i < 250; ++i)
        EXPECT_NEAR (p.responseFreqHz[i] / p.responseFreqHz[i - 1], 1.02853, 1e-4);
}

TEST (ProcessorAnswers, DeletingWithOrWithoutAnEditorReleasesEverything)
{
    {
        KavellaEQAudioProcessor neverPrepared;
    }
    {
        KavellaEQAudioProcessor withEditor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (withEditor.createEditor());
        ASSERT_NE (editor, nullptr);
        // The editor has to go before the processor that created it, which is destroyed at the end
        // of this scope.
        editor.reset();
    }
    SUCCEED();
}
