#include "KavellaEQAudioProcessor.h"

#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// Per-band parameter IDs in the order the processor registers itself as their listener.
const char* const bandParameterSuffixes[] = { "freq", "gain", "q", "attack", "release" };
const char* const bandSwitchSuffixes[] = { "m", "s", "dyn", "on" };

juce::String bandParameterID (const char* prefix, int band, const char* suffix = "")
{
    return juce::String (prefix) + juce::String (band + 1) + suffix;
}
} // namespace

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
            parameters.addParameterListener (juce::String (suffix) + juce::String (b + 1), this);
        for (auto* suffix : bandSwitchSuffixes)
            parameters.addParameterListener (bandParameterID ("bell", b, suffix), this);
    }
    for (auto* id : { "makeup", "customfreqs", "sameasbell", "listen", "lowfreq", "highfreq", "bypass", "sidechain", "SCdisableVST" })
        parameters.addParameterListener (id, this);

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

juce::AudioProcessorEditor* KavellaEQAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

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

float KavellaEQAudioProcessor::parameterValue (const char* parameterID) const
{
    return parameters.getRawParameterValue (parameterID)->load (relaxed);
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
    if (data == nullptr || sizeInBytes <= 0)
        return;

    constexpr juce::uint32 xmlBlockMarker = 0x21324356;
    if (sizeInBytes >= 8 && juce::ByteOrder::littleEndianInt (data) == xmlBlockMarker
        && (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)) > (juce::int64) sizeInBytes - 8)
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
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
void KavellaEQAudioProcessor::prepareToPlay (double, int) {}
void KavellaEQAudioProcessor::parameterChanged (const juce::String&, float) {}
void KavellaEQAudioProcessor::loadAllParameters() {}
void KavellaEQAudioProcessor::applyPendingBandChanges() {}
void KavellaEQAudioProcessor::updateDetectorBandPass (int) {}
void KavellaEQAudioProcessor::syncParametersFromState() {}

void KavellaEQAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // Until the signal chain is in place the main bus passes unchanged; clear anything else.
    for (int ch = getMainBusNumOutputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}
