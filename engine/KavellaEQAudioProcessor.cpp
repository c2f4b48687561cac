#include "KavellaEQAudioProcessor.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// Per-band parameter IDs in the order the processor registers itself as their listener.
const char* const bandParameterSuffixes[] = { "freq", "gain", "q", "attack", "release" };
const char* const bandSwitchSuffixes[] = { "m", "s", "dyn", "on" };

BiquadCoefficients toBiquad (const std::array<double, 6>& c)
{
    const double a0 = c[3];
    return { c[0] / a0, c[1] / a0, c[2] / a0, c[4] / a0, c[5] / a0 };
}
} // namespace

juce::String KavellaEQAudioProcessor::bandParameterID (const char* prefix, int band, const char* suffix)
{
    return juce::String (prefix) + juce::String (band + 1) + suffix;
}

KavellaEQAudioProcessor::KavellaEQAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                          .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    parameters.addParameterListener ("lookahead", this);
    for (int b = 0; b < numBands; ++b)
    {
        for (auto* suffix : bandParameterSuffixes)
            parameters.addParameterListener (bandParameterID (suffix, b), this);
        for (auto* suffix : bandSwitchSuffixes)
            parameters.addParameterListener (bandParameterID ("bell", b, suffix), this);
    }
    for (auto* id : { "makeup", "customfreqs", "sameasbell", "listen", "lowfreq", "highfreq", "bypass", "sidechain", "SCdisableVST" })
        parameters.addParameterListener (id, this);

    const auto& all = getParameters();
    jassert (all.size() == numParameterIndices);
    for (int i = 0; i < numParameterIndices; ++i)
        rawValues[i] = parameters.getRawParameterValue (static_cast<juce::RangedAudioParameter*> (all[i])->paramID);

    for (auto& detector : bellDynamics)
    {
        detector.setKnee (4.0f);
        detector.setRatio (4.0f);
        detector.setRange (6.0f);
        detector.peekFraction = 0.05f;
    }

    // Log grid from 20 Hz (ln 20 = 2.9957323) to 22050 Hz in 249 steps of ln(22050/20)/249.
    for (int i = 0; i < numResponsePoints; ++i)
    {
        const float l = 2.9957323f + (float) i * 0.028133878f;
        responseFreqHz[i] = (double) std::exp (l);
        responseX[i] = 0.14274833f * l - 0.42763576f;
    }
}

KavellaEQAudioProcessor::~KavellaEQAudioProcessor() = default;

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout KavellaEQAudioProcessor::createParameterLayout()
{
    using Attributes = juce::AudioParameterFloatAttributes;

    const auto hzText = [] (float v, int) { return juce::String (v, 0) + "Hz"; };
    const auto msText = [] (float v, int) { return juce::String (v, 1) + "ms"; };
    const auto dbText = [] (float v, int) { return juce::String (v, 1) + "dB"; };
    const auto qText = [] (float v, int) { return juce::String (v, 2); };

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;

    const auto addFloat = [&params] (const juce::String& id, const juce::String& name, float start, float end, float interval, float skew, float defaultValue, std::function<juce::String (float, int)> toText)
    {
        params.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 },
                                                                       name,
                                                                       juce::NormalisableRange<float> (start, end, interval, skew, false),
                                                                       defaultValue,
                                                                       Attributes()
                                                                           .withLabel ({})
                                                                           .withCategory (juce::AudioProcessorParameter::genericParameter)
                                                                           .withStringFromValueFunction (std::move (toText))));
    };
    const auto addBool = [&params] (const juce::String& id, const juce::String& name, bool defaultValue)
    {
        params.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, defaultValue));
    };

    addFloat ("lowfreq", "Low Freq", 21.0f, 10600.0f, 0.1f, 0.25f, 43.0f, hzText);
    addFloat ("highfreq", "High Freq", 42.0f, 21200.0f, 1.0f, 0.4f, 270.0f, hzText);
    addFloat ("lookahead", "Look-ahead", 0.0f, 10.0f, 0.1f, 0.6f, 8.0f, msText);

    const float freqDefaults[] = { 80.0f, 400.0f, 2000.0f, 8000.0f };
    const float attackDefaults[] = { 65.0f, 50.0f, 35.0f, 20.0f };
    const float releaseDefaults[] = { 62.0f, 55.0f, 45.0f, 35.0f };

    for (int b = 0; b < numBands; ++b)
    {
        const auto n = juce::String (b + 1);
        addFloat ("freq" + n, "Bell " + n + " Frequency", 20.0f, 22000.0f, 0.1f, 0.25f, freqDefaults[b], hzText);
        addFloat ("gain" + n, "Bell " + n + " Gain", -6.0f, 3.0f, 0.1f, 1.0f, 0.0f, dbText);
        addFloat ("q" + n, "Bell " + n + " Q", 0.1f, 10.0f, 0.01f, 0.3f, 1.0f, qText);
        addFloat ("attack" + n, "Attack " + n, 0.0f, 75.0f, 0.1f, 0.6f, attackDefaults[b], msText);
        addFloat ("release" + n, "Release " + n, 10.0f, 300.0f, 0.1f, 0.6f, releaseDefaults[b], msText);
    }

    for (int b = 0; b < numBands; ++b)
    {
        const auto n = juce::String (b + 1);
        addBool ("bell" + n + "m", "Bell " + n + " Mid", true);
        addBool ("bell" + n + "s", "Bell " + n + " Side", true);
        addBool ("bell" + n + "dyn", "Bell " + n + " Dynamic", true);
        addBool ("bell" + n + "on", "Bell " + n + " On", b == 0);
    }

    addBool ("makeup", "Make-up gain", true);
    addBool ("customfreqs", "Custom Frequencies", false);
    addBool ("sameasbell", "Same as bell", true);
    addBool ("listen", "Sidechain Listen", false);
    addBool ("bypass", "Bypass", false);
    addBool ("sidechain", "Sidechain", false);
    addBool ("SCdisableVST", "Sidechain disable", false);

    return { params.begin(), params.end() };
}

//==============================================================================
const juce::String KavellaEQAudioProcessor::getName() const { return "Kavella EQ"; }
void KavellaEQAudioProcessor::releaseResources() {}
double KavellaEQAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool KavellaEQAudioProcessor::acceptsMidi() const { return false; }
bool KavellaEQAudioProcessor::producesMidi() const { return false; }
bool KavellaEQAudioProcessor::hasEditor() const { return true; }
int KavellaEQAudioProcessor::getNumPrograms() { return 1; }
int KavellaEQAudioProcessor::getCurrentProgram() { return 0; }
void KavellaEQAudioProcessor::setCurrentProgram (int) {}
const juce::String KavellaEQAudioProcessor::getProgramName (int) { return {}; }
void KavellaEQAudioProcessor::changeProgramName (int, const juce::String&) {}

bool KavellaEQAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    const auto mainIn = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet::disabled() : layouts.inputBuses.getReference (0);
    const auto mainOut = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled() : layouts.outputBuses.getReference (0);
    const auto sidechain = layouts.inputBuses.size() < 2 ? juce::AudioChannelSet::disabled() : layouts.inputBuses.getReference (1);

    if (mainOut != mono && mainOut != stereo)
        return false;
    if (mainIn != mainOut)
        return false;
    if (sidechain.size() == 0)
        return true;
    if (sidechain != mono && sidechain != stereo)
        return false;
    return ! (sidechain == stereo && mainIn == mono);
}

juce::AudioProcessorParameter* KavellaEQAudioProcessor::getBypassParameter() const
{
    // Declaring it keeps the format wrappers from adding a bypass of their own, which would pass
    // the input through undelayed while the latency is still reported. The wrappers ask for it
    // on every block, so it is taken by index rather than looked up by ID.
    return getParameters()[pBypass];
}

//==============================================================================
juce::String KavellaEQAudioProcessor::getPresetName() const
{
    const juce::SpinLock::ScopedLockType lock (presetNameLock);
    return presetName;
}

void KavellaEQAudioProcessor::setPresetName (const juce::String& newName)
{
    const juce::SpinLock::ScopedLockType lock (presetNameLock);
    presetName = newName;
}

float KavellaEQAudioProcessor::parameterValue (int index) const
{
    return rawValues[index]->load (relaxed);
}

//==============================================================================
void KavellaEQAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    std::unique_ptr<juce::XmlElement> xml (state.createXml());
    if (xml == nullptr)
        return;

    xml->setAttribute ("uiWidth", uiWidth.load (relaxed));
    xml->setAttribute ("uiHeight", uiHeight.load (relaxed));
    xml->setAttribute ("selectedBell", selectedBell.load (relaxed));
    xml->setAttribute ("presetName", getPresetName());
    copyXmlToBinary (*xml, destData);
}

void KavellaEQAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The framework's parser is lenient and reads a cut-off block as the XML up to the cut, which
    // would restore half a state (a width of 78 from "780"). A block shorter than the text length
    // it declares is therefore ignored as a whole.
    constexpr juce::uint32 xmlBlockMarker = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != xmlBlockMarker)
        return;

    const auto textLength = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (textLength > (juce::int64) sizeInBytes - 8)
        return;

    // Only the declared text is read: a wrapper that misreads a damaged trailer of its own can
    // hand over a size that reaches past the end of the block.
    const auto xml = getXmlFromBinary (data, 8 + (int) textLength);
    if (xml == nullptr)
        return;

    if (xml->hasTagName (parameters.state.getType()))
    {
        auto tree = juce::ValueTree::fromXml (*xml);

        // A stored value that reads as NaN or infinity would leave its parameter non-finite:
        // such entries take the parameter's current value instead.
        for (auto child : tree)
        {
            if (! child.hasProperty ("value") || std::isfinite ((float) child.getProperty ("value")))
                continue;
            if (auto* value = parameters.getRawParameterValue (child.getProperty ("id").toString()))
                child.setProperty ("value", value->load (relaxed), nullptr);
            else
                child.removeProperty ("value", nullptr);
        }

        parameters.replaceState (tree);
    }

    uiWidth.store (xml->getIntAttribute ("uiWidth", uiWidth.load (relaxed)), relaxed);
    uiHeight.store (xml->getIntAttribute ("uiHeight", uiHeight.load (relaxed)), relaxed);
    selectedBell.store (xml->getIntAttribute ("selectedBell", selectedBell.load (relaxed)), relaxed);
    if (xml->hasAttribute ("presetName"))
        setPresetName (xml->getStringAttribute ("presetName"));
    stateRestored.store (1, std::memory_order_release);
}

//==============================================================================
void KavellaEQAudioProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    jassert (newSampleRate > 0.0 && samplesPerBlock >= 0);

    const int main = getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0;
    const int extra = getTotalNumInputChannels() - (getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0);
    const int available = extra > 0 ? 1 : 0;

    sampleRate.store (newSampleRate, relaxed);
    blockSize.store (samplesPerBlock, relaxed);
    mainChannels.store (main, relaxed);
    detectorChannels.store (juce::jlimit (0, 2, extra), relaxed);
    sidechainAvailable.store (available, relaxed);

    if (wrapperType == wrapperType_VST3)
        handleSidechainParameter (false, (int) parameterValue (pScDisableVst));
    else if (wrapperType != wrapperType_AudioUnit)
        sidechainActive.store (available, relaxed);

    if (sidechainActive.load (relaxed) == 0 || available == 0)
        detectorChannels.store (main, relaxed);

    layoutChanged.store (1, std::memory_order_release);

    // The side-chain switches can change the routing between preparations, so the detector path
    // is sized for whichever of the main and side-chain counts is larger: every block then finds
    // room for the channels its detector signal really holds.
    detectorCapacity = juce::jmax (1, main, juce::jmin (extra, 2));
    const auto spec = juce::dsp::ProcessSpec { newSampleRate, (juce::uint32) juce::jmax (1, samplesPerBlock), (juce::uint32) juce::jmax (1, main) };

    // The delay lines hold the longest look-ahead at this rate, however high it is.
    const int longestDelay = lookaheadSamples (newSampleRate, parameters.getParameterRange ("lookahead").end);
    dryDelay.prepare ((int) spec.numChannels, longestDelay);
    mainDelay.prepare ((int) spec.numChannels, longestDelay);

    delaySmoothing = 1.0f - std::exp (-10.0f / (float) newSampleRate);

    for (int c = 0; c < juce::jmin (main, 2); ++c)
        for (int b = 0; b < numBands; ++b)
            bellDynamics[b + 4 * c].prepare ((float) newSampleRate);

    for (int b = 0; b < numBands; ++b)
    {
        peakFilter[b].prepare (newSampleRate);
        bandBuffer[b].setSize (detectorCapacity, samplesPerBlock);
        detectorBandPass[b].prepare (newSampleRate);
    }
    detectorHighPass.prepare (newSampleRate);
    detectorLowPass.prepare (newSampleRate);

    inputMeter.prepare (main, newSampleRate, samplesPerBlock);
    outputMeter.prepare (main, newSampleRate, samplesPerBlock);

    detectorBuffer.setSize (detectorCapacity, samplesPerBlock);
    mainBuffer.setSize (main, samplesPerBlock);
    dryBuffer.setSize (main, samplesPerBlock);

    loadAllParameters();
    // The delay lines start empty, so the audio starts at the reported latency: no glide to it.
    currentDelay = targetDelay;

    setLatencySamples (latencySamples.load (relaxed));
    lastLatencyReportMs = juce::Time::getMillisecondCounterHiRes();
    latencyReportPending = 0;

    mainAnalyzer.prepare (newSampleRate, samplesPerBlock);
    sidechainAnalyzer.prepare (newSampleRate, samplesPerBlock);
}

//==============================================================================
void KavellaEQAudioProcessor::handleSidechainParameter (bool isAudioUnitSwitch, int value)
{
    if (isAudioUnitSwitch && wrapperType == wrapperType_AudioUnit)
        sidechainActive.store (value, relaxed);
    else if (! isAudioUnitSwitch && wrapperType == wrapperType_VST3)
        sidechainActive.store (value != 0 ? 0 : sidechainAvailable.load (relaxed), relaxed);
}

void KavellaEQAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Runs on whichever thread changed the value, the audio thread included: no allocation here,
    // so IDs are compared in place rather than split into new strings.
    const int asInt = (int) newValue;
    const auto id = parameterID.getCharPointer();
    const auto length = parameterID.length();

    if (parameterID == "lookahead")        { lookaheadMs.store (newValue, relaxed); lookaheadPending.store (1, std::memory_order_release); return; }
    if (parameterID == "bypass")           { bypassOn.store (asInt, relaxed); return; }
    if (parameterID == "lowfreq")          { lowFreqHz.store (newValue, relaxed); lowFreqPending.store (1, std::memory_order_release); return; }
    if (parameterID == "highfreq")         { highFreqHz.store (newValue, relaxed); highFreqPending.store (1, std::memory_order_release); return; }
    if (parameterID == "makeup")           { makeupOn.store (asInt, relaxed); return; }
    if (parameterID == "customfreqs")      { customFreqs.store (asInt, relaxed); return; }
    if (parameterID == "listen")           { listenOn.store (asInt, relaxed); return; }
    if (parameterID == "sidechain")        { handleSidechainParameter (true, asInt); return; }
    if (parameterID == "SCdisableVST")     { handleSidechainParameter (false, asInt); return; }
    if (parameterID == "sameasbell" || length < 2)
        return;

    if (parameterID.startsWith ("bell") && length >= 6)
    {
        const int b = (int) id[4] - '1';
        if (b < 0 || b >= numBands)
            return;
        const auto suffix = id + 5;
        if (suffix.compare (juce::CharPointer_ASCII ("m")) == 0)        bellMidOn[b].store (asInt, relaxed);
        else if (suffix.compare (juce::CharPointer_ASCII ("s")) == 0)   bellSideOn[b].store (asInt, relaxed);
        else if (suffix.compare (juce::CharPointer_ASCII ("dyn")) == 0) bellDynamic[b].store (asInt, relaxed);
        else if (suffix.compare (juce::CharPointer_ASCII ("on")) == 0)  bellOn[b].store (asInt, relaxed);
        return;
    }

    // freq1 .. release4: the band digit is the last character.
    const int b = (int) parameterID.getLastCharacter() - '1';
    if (b < 0 || b >= numBands)
        return;
    const auto prefixIs = [&] (const char* prefix) { return (int) std::strlen (prefix) == length - 1 && parameterID.startsWith (prefix); };

    const auto publishBandValue = [this, b, newValue] (std::atomic<float>* values, std::atomic<int>* flags)
    {
        values[b].store (newValue, relaxed);
        flags[b].store (1, std::memory_order_release);
        bandParamsPending.store (1, std::memory_order_release);
    };

    if (prefixIs ("freq"))
        publishBandValue (pendingFreq, freqPending);
    else if (prefixIs ("gain"))
        publishBandValue (pendingGainDb, gainPending);
    else if (prefixIs ("q"))
        publishBandValue (pendingQ, qPending);
    else if (prefixIs ("attack") || prefixIs ("release"))
    {
        const bool isAttack = prefixIs ("attack");
        for (int c = 0; c < juce::jmin (mainChannels.load (relaxed), 2); ++c)
        {
            if (isAttack)
                bellDynamics[b + 4 * c].setAttack (newValue);
            else
                bellDynamics[b + 4 * c].setRelease (newValue);
        }
    }
}

//==============================================================================
int KavellaEQAudioProcessor::lookaheadSamples (double rate, float lookaheadMilliseconds)
{
    // Single precision on purpose: 5 ms at 44.1 kHz is 220.50002 and rounds to 221.
    const float samples = (float) rate * (lookaheadMilliseconds * 0.001f);
    return juce::jmax (juce::roundToInt (samples), 0);
}

void KavellaEQAudioProcessor::applyLookahead (float lookaheadMilliseconds)
{
    // The dry path reads latencySamples at every block.
    const int latency = lookaheadSamples (sampleRate.load (relaxed), lookaheadMilliseconds);
    latencySamples.store (latency, relaxed);
    targetDelay = (double) latency;
}

void KavellaEQAudioProcessor::loadAllParameters()
{
    const int groups = juce::jmin (mainChannels.load (relaxed), 2);
    for (int c = 0; c < groups; ++c)
    {
        for (int b = 0; b < numBands; ++b)
        {
            bellDynamics[b + 4 * c].setAttack (bandValue (b, 3));
            bellDynamics[b + 4 * c].setRelease (bandValue (b, 4));
        }
        for (int b = 0; b < numBands; ++b)
            bellDynamics[b + 4 * c].setPeakDecay (650.0f);
    }

    applyLookahead (parameterValue (pLookahead));
    latencyReportPending = 1;

    for (int b = 0; b < numBands; ++b)
    {
        pendingFreq[b].store (bandValue (b, 0), relaxed);
        pendingGainDb[b].store (bandValue (b, 1), relaxed);
        pendingQ[b].store (bandValue (b, 2), relaxed);
        freqPending[b].store (1, std::memory_order_release);
        gainPending[b].store (1, std::memory_order_release);
        qPending[b].store (1, std::memory_order_release);
    }
    bandParamsPending.store (1, std::memory_order_release);
    applyPendingBandChanges();

    for (int b = 0; b < numBands; ++b)
    {
        bellOn[b].store (bandSwitch (b, 3), relaxed);
        bellDynamic[b].store (bandSwitch (b, 2), relaxed);
    }
    bypassOn.store ((int) parameterValue (pBypass), relaxed);

    setDetectorLowCut (parameterValue (pLowFreq));
    setDetectorHighCut (parameterValue (pHighFreq));

    if (wrapperType == wrapperType_AudioUnit)
        sidechainActive.store ((int) parameterValue (pSidechain), relaxed);
    else if (wrapperType == wrapperType_VST3 && (int) parameterValue (pScDisableVst) != 0)
        sidechainActive.store (0, relaxed);

    listenOn.store ((int) parameterValue (pListen), relaxed);
    for (int b = 0; b < numBands; ++b)
    {
        bellMidOn[b].store (bandSwitch (b, 0), relaxed);
        bellSideOn[b].store (bandSwitch (b, 1), relaxed);
    }
    makeupOn.store ((int) parameterValue (pMakeup), relaxed);
    customFreqs.store ((int) parameterValue (pCustomFreqs), relaxed);
}

void KavellaEQAudioProcessor::applyPendingBandChanges()
{
    // Taken first, so a change that arrives while the bands are being applied leaves the flag set
    // for the next block instead of being cleared unseen.
    bandParamsPending.exchange (0, std::memory_order_acquire);

    const double fs = sampleRate.load (relaxed);

    for (int b = 0; b < numBands; ++b)
    {
        bool changed = false;
        if (freqPending[b].exchange (0, std::memory_order_acquire) != 0)
        {
            bellFreq[b].store (pendingFreq[b].load (relaxed), relaxed);
            changed = true;
        }
        if (gainPending[b].exchange (0, std::memory_order_acquire) != 0)
        {
            bellGainDb[b].store (pendingGainDb[b].load (relaxed), relaxed);
            changed = true;
        }
        if (qPending[b].exchange (0, std::memory_order_acquire) != 0)
        {
            bellQ[b].store (pendingQ[b].load (relaxed), relaxed);
            changed = true;
        }
        if (! changed)
            continue;

        // Both lanes share the design; a jump fades over from the old filter (see PeakingBandFilter).
        peakFilter[b].setBand (bellFreq[b].load (relaxed), bellQ[b].load (relaxed), bellGainDb[b].load (relaxed));

        // The curve the editor draws is the response of the coefficients the audio runs.
        const auto& design = peakFilter[b].getCoefficients();
        for (int i = 0; i < numResponsePoints; ++i)
        {
            bandMagnitude[b][i] = design.getMagnitudeForFrequency (responseFreqHz[i], fs);
            bandResponseDb[b][i].store (20.0f * std::log10 (juce::jmax ((float) bandMagnitude[b][i], 1.0e-6f)), relaxed);
        }

        updateDetectorBandPass (b);
    }
}

void KavellaEQAudioProcessor::updateDetectorBandPass (int band)
{
    const double fs = sampleRate.load (relaxed);
    // Double precision, like the bands: a low band-pass at a high host rate has its poles as close
    // to z = 1 as the band's, and its level is what the detector reads.
    // A far move of the band fades its detector over (see CrossfadingLaneFilter): with listen on,
    // the detector is what the user hears.
    const CrossfadingLaneFilter::Setting setting { belowNyquist (bellFreq[band].load (relaxed), fs), bellQ[band].load (relaxed) };
    detectorBandPass[band].setDesign (setting, [&] { return toBiquad (juce::dsp::IIR::ArrayCoefficients<double>::makeBandPass (fs, setting.frequencyHz, setting.q)); });
}

float KavellaEQAudioProcessor::belowNyquist (float frequencyHz, double rate)
{
    // The frequency ranges reach past Nyquist at host rates below 44.1 kHz, where the framework's
    // designs turn unstable; the design then sits just below it (the same hold as the bands').
    return juce::jmin (frequencyHz, 0.9995f * 0.5f * (float) rate);
}

void KavellaEQAudioProcessor::setDetectorLowCut (float frequencyHz)
{
    const double fs = sampleRate.load (relaxed);
    lowFreqCurrent.store (frequencyHz, relaxed);
    const CrossfadingLaneFilter::Setting setting { belowNyquist (frequencyHz, fs), 0.707f };
    detectorHighPass.setDesign (setting, [&] { return toBiquad (juce::dsp::IIR::ArrayCoefficients<double>::makeHighPass (fs, setting.frequencyHz, 0.707)); });
}

void KavellaEQAudioProcessor::setDetectorHighCut (float frequencyHz)
{
    const double fs = sampleRate.load (relaxed);
    highFreqCurrent.store (frequencyHz, relaxed);
    // A 42 Hz low-pass at 192 kHz passes 0 Hz through 1 + a1 + a2 = 2e-6: float coefficients miss
    // its pass-band level by 0.36 dB.
    const CrossfadingLaneFilter::Setting setting { belowNyquist (frequencyHz, fs), 0.707f };
    detectorLowPass.setDesign (setting, [&] { return toBiquad (juce::dsp::IIR::ArrayCoefficients<double>::makeLowPass (fs, setting.frequencyHz, 0.707)); });
}

void KavellaEQAudioProcessor::syncParametersFromState()
{
    for (int b = 0; b < numBands; ++b)
    {
        bellFreq[b].store (bandValue (b, 0), relaxed);
        bellGainDb[b].store (bandValue (b, 1), relaxed);
        bellQ[b].store (bandValue (b, 2), relaxed);
    }
    for (int b = 0; b < numBands; ++b)
        bellDynamics[b].attackMs.store (bandValue (b, 3), relaxed);
    for (int b = 0; b < numBands; ++b)
        bellDynamics[b].releaseMs.store (bandValue (b, 4), relaxed);
}

//==============================================================================
float KavellaEQAudioProcessor::nextMakeupDb (float makeupDbNow, float inputDb, float outputDb, float offsetDb, int numSamples, double rate)
{
    if (numSamples <= 0 || rate <= 0.0)
        return makeupDbNow;

    const float seconds = (float) numSamples / (float) rate;
    float desired = (inputDb - (outputDb + offsetDb)) * (0.2f * seconds) + makeupDbNow;
    desired = juce::jmax (juce::jmin (desired, 6.0f), -6.0f);

    const float h = 0.5f * seconds;
    // The rational tanh approximation, used beyond its range as well: it keeps each step short of
    // the desired value, at most about 0.5 dB per second while |u| stays below 5.
    const float u = (desired - makeupDbNow) / h;
    float step = h * juce::dsp::FastMathApproximations::tanh (u);

    if (inputDb < -50.0f && step * makeupDbNow > 0.0f)
        step = 0.0f;

    return makeupDbNow + step;
}

void KavellaEQAudioProcessor::runBandCascade (const juce::AudioBuffer<float>& detector, int numSamples, int detectorGroups, bool sharedRange)
{
    const int groups = juce::jmin (processedChannels, detectorGroups, 2);

    // Each band's output depends only on its own input and detector, so running the cascade band
    // by band over the block gives the same samples as running it sample by sample. A band's mid
    // and side lanes run together. Switches and gains are taken once per block.
    for (int b = 0; b < numBands; ++b)
    {
        const bool bandOn = bellOn[b].load (relaxed) != 0 && std::abs (bellGainDb[b].load (relaxed)) > 0.05f;
        const bool dynamic = bellDynamic[b].load (relaxed) != 0;

        float* lanes[PeakingBandFilter::numLanes] = {};
        const float* detectorLanes[PeakingBandFilter::numLanes] = {};
        int numActive = 0;
        for (int c = 0; c < groups && bandOn; ++c)
        {
            if ((c == 0 ? bellMidOn : bellSideOn)[b].load (relaxed) == 0)
                continue;
            lanes[c] = mainBuffer.getWritePointer (c);
            detectorLanes[c] = sharedRange ? detector.getReadPointer (c) : bandBuffer[b].getReadPointer (c);
            ++numActive;
        }
        if (numActive == 0)
            continue;

        float lastBlend[PeakingBandFilter::numLanes] = { 1.0f, 1.0f };

        if (! dynamic)
        {
            const float* const full[PeakingBandFilter::numLanes] = {};
            peakFilter[b].process (lanes, full, numSamples);
        }
        else
        {
            // The detectors run a chunk ahead of the filter into blend factors; both only read
            // their own inputs, so the order changes no sample.
            constexpr int chunk = 256;
            float blendChunk[PeakingBandFilter::numLanes][chunk];
            for (int start = 0; start < numSamples; start += chunk)
            {
                const int n = juce::jmin (chunk, numSamples - start);
                float* lanesAt[PeakingBandFilter::numLanes] = {};
                const float* blendAt[PeakingBandFilter::numLanes] = {};
                for (int c = 0; c < PeakingBandFilter::numLanes; ++c)
                {
                    if (lanes[c] == nullptr)
                        continue;
                    bellDynamics[b + 4 * c].process (detectorLanes[c] + start, blendChunk[c], n);
                    // Fully blended in from 1.5 dB of detected gain change on (1 / 1.5 = 0.6666667).
                    for (int i = 0; i < n; ++i)
                        blendChunk[c][i] = juce::jmin (blendChunk[c][i] * 0.6666667f, 1.0f);
                    lastBlend[c] = blendChunk[c][n - 1];
                    lanesAt[c] = lanes[c] + start;
                    blendAt[c] = blendChunk[c];
                }
                peakFilter[b].process (lanesAt, blendAt, n);
            }
        }

        if (numSamples > 0)
            for (int c = 0; c < PeakingBandFilter::numLanes; ++c)
                if (lanes[c] != nullptr)
                    (c == 0 ? midBlend : sideBlend)[b].store (lastBlend[c], relaxed);
    }
}

void KavellaEQAudioProcessor::silenceNonFiniteInput (juce::AudioBuffer<float>& buffer) const noexcept
{
    // One NaN would otherwise stay for good in the look-ahead's all-pass, the filters and the
    // meters. The test on the exponent bits has no branch, so the loop vectorises.
    const int channels = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const int n = buffer.getNumSamples();
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
        {
            juce::uint32 bits;
            std::memcpy (&bits, x + i, sizeof (bits));
            x[i] = (bits & 0x7f800000u) == 0x7f800000u ? 0.0f : x[i];
        }
    }
}

void KavellaEQAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    silenceNonFiniteInput (buffer);

    const bool sidechainOn = sidechainActive.load (relaxed) != 0;
    const bool bypassed = bypassOn.load (relaxed) != 0;
    const bool sharedRange = customFreqs.load (relaxed) != 0;

    if (firstBlockDone == 0)
    {
        loadAllParameters();
        currentDelay = targetDelay;
        firstBlockDone = 1;
    }
    if (resyncRequest.exchange (0, std::memory_order_acquire) != 0)
        loadAllParameters();
    if (latencyReportPending != 0 && juce::Time::getMillisecondCounterHiRes() > lastLatencyReportMs + 2000.0)
    {
        setLatencySamples (latencySamples.load (relaxed));
        lastLatencyReportMs = juce::Time::getMillisecondCounterHiRes();
    }
    if (bandParamsPending.load (std::memory_order_acquire) != 0)
        applyPendingBandChanges();
    if (lookaheadPending.exchange (0, std::memory_order_acquire) != 0)
    {
        applyLookahead (lookaheadMs.load (relaxed));
        latencyReportPending = 1;
    }

    if (lowFreqPending.exchange (0, std::memory_order_acquire) != 0)
        setDetectorLowCut (lowFreqHz.load (relaxed));
    if (highFreqPending.exchange (0, std::memory_order_acquire) != 0)
        setDetectorHighCut (highFreqHz.load (relaxed));

    const double fs = sampleRate.load (relaxed);

    const int main = mainChannels.load (relaxed);
    mainBuffer = getBusBuffer (buffer, true, 0);
    const int n = mainBuffer.getNumSamples();
    if (mainBuffer.getNumChannels() < main || main <= 0)
        return; // the host's buffer does not hold the prepared layout

    // The detector's channels in this block: what its source really holds, within what the
    // detector path was prepared for.
    const bool sidechainUsable = sidechainOn && getBusCount (true) >= 2 && getChannelCountOfBus (true, 1) > 0;
    juce::AudioBuffer<float> sidechainView;
    int detectorCount = main;
    if (sidechainUsable)
    {
        sidechainView = getBusBuffer (buffer, true, 1);
        detectorCount = juce::jmin (sidechainView.getNumChannels(), 2);
    }
    detectorCount = juce::jmin (detectorCount, detectorCapacity);

    const int m = juce::jmin (detectorCount, main);
    processedChannels = sidechainOn ? m : main;

    if (! sidechainUsable)
    {
        detectorBuffer.setSize (detectorCount, n, false, false, true);
        for (int ch = 0; ch < m; ++ch)
            detectorBuffer.copyFrom (ch, 0, mainBuffer, ch, 0, n);
    }
    auto& detector = sidechainUsable ? sidechainView : detectorBuffer;

    dryBuffer.makeCopyOf (mainBuffer, true);
    inputMeter.process (mainBuffer);
    loudnessIn.store (inputMeter.getLoudness(), relaxed);

    const auto encode = [n] (juce::AudioBuffer<float>& b)
    {
        auto* l = b.getWritePointer (0);
        auto* r = b.getWritePointer (1);
        for (int i = 0; i < n; ++i)
        {
            const float mid = (l[i] + r[i]) * 0.5f;
            const float side = (l[i] - r[i]) * 0.5f;
            l[i] = mid;
            r[i] = side;
        }
    };
    if (main >= 2)
        encode (mainBuffer);
    if (detectorCount >= 2)
        encode (detector);

    if (sidechainOn)
        sidechainAnalyzer.pushBlock (detector, n);

    // The detector's channels run as the lanes of its filters.
    float* detectorLanes[CrossfadingLaneFilter::numLanes] = {};
    for (int ch = 0; ch < juce::jmin (detectorCount, CrossfadingLaneFilter::numLanes); ++ch)
        detectorLanes[ch] = detector.getWritePointer (ch);

    if (sharedRange)
    {
        detectorHighPass.process (detectorLanes, detectorLanes, n);
        detectorLowPass.process (detectorLanes, detectorLanes, n);
    }
    else
    {
        float* bandOut[numBands][CrossfadingLaneFilter::numLanes] = {};
        for (int b = 0; b < numBands; ++b)
        {
            bandBuffer[b].setSize (detectorCount, n, false, false, true);
            for (int ch = 0; ch < juce::jmin (detectorCount, CrossfadingLaneFilter::numLanes); ++ch)
                bandOut[b][ch] = bandBuffer[b].getWritePointer (ch);
        }
        // The band-passes all read the detector signal, so they run two at a time.
        static_assert (numBands % 2 == 0, "the band-passes run in pairs");
        for (int b = 0; b < numBands; b += 2)
            CrossfadingLaneFilter::processPair (detectorBandPass[b], detectorBandPass[b + 1], detectorLanes, bandOut[b], bandOut[b + 1], n);
    }

    // Look-ahead: every channel follows the same gliding delay path from the same start. The delay
    // stays in double precision from block to block: rounded to float at every block, the glide
    // would stall a fraction of a sample short of the latency (further for shorter blocks), so the
    // audio would never line up with the delay reported to the host.
    currentDelay = mainDelay.processGliding (mainBuffer.getArrayOfWritePointers(), main, n, currentDelay, targetDelay, delaySmoothing);

    runBandCascade (detector, n, detectorCount, sharedRange);

    mainAnalyzer.pushBlock (mainBuffer, n);

    const bool listening = listenOn.load (relaxed) != 0;
    if (listening)
    {
        const int band = selectedBell.load (relaxed);
        const juce::AudioBuffer<float>* listened = sharedRange ? &detector
                                                               : (band >= 0 && band < numBands ? &bandBuffer[band] : nullptr);
        if (listened != nullptr)
        {
            mainBuffer.clear();
            for (int ch = 0; ch < m; ++ch)
                mainBuffer.copyFrom (ch, 0, *listened, ch, 0, n);
        }
    }

    if (main >= 2)
    {
        auto* l = mainBuffer.getWritePointer (0);
        auto* r = mainBuffer.getWritePointer (1);
        for (int i = 0; i < n; ++i)
        {
            const float mid = l[i];
            const float side = r[i];
            l[i] = mid + side;
            r[i] = mid - side;
        }
    }

    float makeupOffsetDb = makeupDb;
    if (! listening && makeupOn.load (relaxed) != 0)
    {
        const float target = std::exp (makeupDb * 0.115129255f);
        for (int ch = 0; ch < main; ++ch)
            mainBuffer.applyGainRamp (ch, 0, n, makeupLinear, target);
        makeupLinear = target;
        makeupOffsetDb = 0.0f;
    }

    outputMeter.process (mainBuffer);
    loudnessOut.store (outputMeter.getLoudness(), relaxed);

    if (! listening)
        makeupDb = nextMakeupDb (makeupDb, loudnessIn.load (relaxed), loudnessOut.load (relaxed), makeupOffsetDb, n, fs);

    if (const int latency = latencySamples.load (relaxed); latency > 0)
        dryDelay.processWhole (dryBuffer.getArrayOfWritePointers(), main, n, latency);

    if (bypassed)
    {
        for (int ch = 0; ch < main; ++ch)
            mainBuffer.copyFrom (ch, 0, dryBuffer, ch, 0, n);
    }
}
