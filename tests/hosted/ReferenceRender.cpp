#include <juce_gui_basics/juce_gui_basics.h>

#include "ReferenceSignal.h"
#include "engine/KavellaEQAudioProcessor.h"

// Renders the reference signal through the processor in-process, as the VST3 build would run it,
// and writes the output as raw floats (block by block, channel by channel) for the hosted test.
int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    KavellaEQAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // The same order as a host: prepare, then the settings, which the first block picks up.
    processor.prepareToPlay (reference::sampleRate, reference::blockSize);
    if (processor.getLatencySamples() != reference::expectedLatencySamples)
        return 3;
    for (const auto& [index, value] : reference::settings())
        processor.getParameters()[index]->setValueNotifyingHost (value);

    juce::AudioBuffer<float> buffer (reference::numChannels, reference::blockSize);
    juce::MidiBuffer midi;
    juce::FileOutputStream out { juce::File (juce::String (argv[1])) };
    if (! out.openedOk() || ! out.setPosition (0) || ! out.truncate().wasOk())
        return 4;

    for (int block = 0; block < reference::numBlocks; ++block)
    {
        for (int ch = 0; ch < reference::numChannels; ++ch)
            for (int i = 0; i < reference::blockSize; ++i)
                buffer.setSample (ch, i, reference::input (ch, block * reference::blockSize + i));
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < reference::numChannels; ++ch)
            out.write (buffer.getReadPointer (ch), sizeof (float) * (size_t) reference::blockSize);
    }
    return out.getStatus().wasOk() ? 0 : 5;
}
