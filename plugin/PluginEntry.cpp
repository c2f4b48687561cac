#include "editor/KavellaEQAudioProcessorEditor.h"
#include "engine/KavellaEQAudioProcessor.h"

// The format wrappers call this to create the one processor instance they host.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KavellaEQAudioProcessor();
}

// Defined here rather than with the processor, so the engine never depends on the editor.
juce::AudioProcessorEditor* KavellaEQAudioProcessor::createEditor()
{
    return new KavellaEQAudioProcessorEditor (*this, parameters);
}
