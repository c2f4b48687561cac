#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

#include "BellDynamics.h"
#include "BlockDelayLine.h"
#include "CrossfadingLaneFilter.h"
#include "LoudnessMeter.h"
#include "PeakingBandFilter.h"
#include "SpectrumAnalyzer.h"

/** The plug-in's processor: four dynamic peaking bands in mid/side with look-ahead, side-chain,
    automatic make-up and two spectrum analysers.

    Values shared between the audio thread, the message thread and the host's threads are atomics.
    A value handed to the audio thread is stored before its pending flag (release); the audio thread
    takes the flag by exchange (acquire) and only then reads the value, so no change is lost or torn. */
class KavellaEQAudioProcessor : public juce::AudioProcessor,
                                public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numBands = 4;
    static constexpr int numResponsePoints = 250;

    /** The ID of a band's parameter: prefix, the band's number from 1, suffix ("gain2", "bell3on"). */
    static juce::String bandParameterID (const char* prefix, int band, const char* suffix = "");

    KavellaEQAudioProcessor();
    ~KavellaEQAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double newSampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    /** The plug-in's own "bypass", handed to the host as its bypass switch. */
    juce::AudioProcessorParameter* getBypassParameter() const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The 46 parameters in the order hosts list them. */
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Full resync of the engine from the parameter tree. */
    void loadAllParameters();
    /** Applies pending band frequency, gain and Q: new filters, curve and detector band-pass. */
    void applyPendingBandChanges();
    void updateDetectorBandPass (int band);
    /** After a preset load: copies the band values the editor shows from the tree (display only). */
    void syncParametersFromState();

    /** The preset name, handed between the message and host threads whole. */
    juce::String getPresetName() const;
    void setPresetName (const juce::String& newName);

    //==============================================================================
    // Members in construction order. b = band 0..3, c = channel group (0 mid, 1 side); per band
    // and group objects are indexed b + 4c, except the filters, which run both groups as lanes.
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> mainChannels { 2 };
    std::atomic<int> detectorChannels { 0 };
    std::atomic<int> sidechainActive { 0 };
    std::atomic<int> sidechainAvailable { 0 };
    std::atomic<int> layoutChanged { 0 };
    std::atomic<int> bandParamsPending { 0 };
    std::atomic<int> gainPending[numBands] {};
    std::atomic<float> pendingGainDb[numBands] {};
    std::atomic<int> freqPending[numBands] {};
    std::atomic<float> pendingFreq[numBands] { { 100.0f }, { 0.0f }, { 0.0f }, { 0.0f } };
    std::atomic<int> qPending[numBands] {};
    std::atomic<float> pendingQ[numBands] { { 1.0f }, { 0.0f }, { 0.0f }, { 0.0f } };
    PeakingBandFilter peakFilter[numBands];      // lane c = channel group
    CrossfadingLaneFilter detectorHighPass;      // lane = detector channel
    CrossfadingLaneFilter detectorLowPass;
    CrossfadingLaneFilter detectorBandPass[numBands];
    double responseFreqHz[numResponsePoints] {};
    float responseX[numResponsePoints] {};
    double bandMagnitude[numBands][numResponsePoints] { { 1.0 } };
    std::atomic<float> bandResponseDb[numBands][numResponsePoints] {};
    std::atomic<int> listenOn { 0 };
    std::atomic<int> bellMidOn[numBands] { { 1 }, { 0 }, { 0 }, { 0 } };
    std::atomic<int> bellSideOn[numBands] {};
    std::atomic<int> customFreqs { 1 };
    std::atomic<int> selectedBell { 0 };
    std::atomic<int> stateRestored { 0 };
    std::atomic<int> uiWidth { 780 };
    std::atomic<int> uiHeight { 450 };
    std::atomic<int> resyncRequest { 0 };
    LoudnessMeter inputMeter;
    LoudnessMeter outputMeter;
    int processedChannels = -1;
    std::atomic<float> lowFreqCurrent { 20.0f };
    std::atomic<float> highFreqCurrent { 22050.0f };
    std::atomic<float> bellFreq[numBands] { { 1000.0f }, { 0.0f }, { 0.0f }, { 0.0f } };
    std::atomic<float> bellGainDb[numBands] {};
    std::atomic<float> bellQ[numBands] { { 1.0f }, { 0.0f }, { 0.0f }, { 0.0f } };
    std::atomic<int> bellOn[numBands] { { 1 }, { 0 }, { 0 }, { 0 } };
    std::atomic<int> bellDynamic[numBands] { { 1 }, { 0 }, { 0 }, { 0 } };
    std::atomic<float> midBlend[numBands] {};
    std::atomic<float> sideBlend[numBands] {};
    BellDynamics bellDynamics[2 * numBands];
    std::atomic<int> bypassOn { 0 };
    std::atomic<int> latencySamples { 0 };
    double targetDelay = 0.0;
    double currentDelay = 0.0;
    std::atomic<float> lookaheadMs { 0.0f };
    std::atomic<int> lookaheadPending { 0 };
    std::atomic<int> lowFreqPending { 0 };
    std::atomic<int> highFreqPending { 0 };
    std::atomic<float> lowFreqHz { 10.0f };
    std::atomic<float> highFreqHz { 20000.0f };
    std::atomic<float> loudnessIn { -20.0f };
    std::atomic<float> loudnessOut { -20.0f };
    float makeupDb = 0.0f;
    float makeupLinear = 1.0f;
    std::atomic<int> makeupOn { 1 };
    juce::AudioBuffer<float> detectorBuffer;
    juce::AudioBuffer<float> mainBuffer;
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> bandBuffer[numBands];
    double lastLatencyReportMs = 0.0;
    int latencyReportPending = 1;
    float delaySmoothing = 0.0001f;
    juce::String presetName { "0. Initialize" };
    SpectrumAnalyzer mainAnalyzer;
    SpectrumAnalyzer sidechainAnalyzer;
    // Both sized by prepareToPlay for the longest look-ahead at the prepared rate.
    BlockDelayLine dryDelay;
    BlockDelayLine mainDelay;
    int firstBlockDone = 0;
    std::atomic<int> blockSize { 4096 };
    juce::AudioProcessorValueTreeState parameters;

    /** One automatic make-up update: the next make-up gain in dB, limited to -6 .. +6.
        offsetDb stands in for the gain when it was not applied; a block of no samples changes nothing. */
    static float nextMakeupDb (float makeupDb, float inputDb, float outputDb, float offsetDb, int numSamples, double sampleRate);

private:
    enum ParameterIndex
    {
        pLowFreq, pHighFreq, pLookahead,
        pBandFirst, // freq, gain, q, attack, release for each band
        pSwitchFirst = pBandFirst + 5 * numBands, // m, s, dyn, on for each band
        pMakeup = pSwitchFirst + 4 * numBands, pCustomFreqs, pSameAsBell, pListen, pBypass, pSidechain, pScDisableVst,
        numParameterIndices
    };

    float parameterValue (int index) const;
    float bandValue (int band, int kind) const { return parameterValue (pBandFirst + 5 * band + kind); }
    int bandSwitch (int band, int kind) const { return (int) parameterValue (pSwitchFirst + 4 * band + kind); }
    void applyLookahead (float lookaheadMilliseconds);
    /** A look-ahead in whole samples at a rate, as the latency is reported. */
    static int lookaheadSamples (double rate, float lookaheadMilliseconds);
    /** The shared detector range's edges: the value shown, and the filter designed for it. */
    void setDetectorLowCut (float frequencyHz);
    void setDetectorHighCut (float frequencyHz);
    static float belowNyquist (float frequencyHz, double rate);
    void runBandCascade (const juce::AudioBuffer<float>& detector, int numSamples, int detectorGroups, bool sharedRange);
    void handleSidechainParameter (bool isAudioUnitSwitch, int value);
    /** Replaces every NaN and infinity on the input channels (main and side-chain) by silence. */
    void silenceNonFiniteInput (juce::AudioBuffer<float>& buffer) const noexcept;

    // Channels the detector path is sized for: the larger of the main and side-chain counts.
    int detectorCapacity = 1;

    // The parameters' current plain values, looked up once so the audio thread never searches by name.
    std::atomic<float>* rawValues[numParameterIndices] {};

    // Guards presetName only; the audio thread never touches it.
    mutable juce::SpinLock presetNameLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KavellaEQAudioProcessor)
};
