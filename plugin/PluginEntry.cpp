#include "engine/KavellaEQAudioProcessor.h"

// The format wrappers call this to create the one processor instance they host.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KavellaEQAudioProcessor();
}
