#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/PresetFiles.h"
#include "engine/KavellaEQAudioProcessor.h"

#include <iostream>

// Loads a preset file into an in-process processor, as the editor does, and prints what it then
// holds, one parameter a line in the order hosts list them: ID, plain value, host position, text.
// The hosted test runs it on a preset it saved from the hosted bundle and compares.
int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    KavellaEQAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    const auto tree = PresetFiles::readPreset (juce::File (juce::String (argv[1])), processor.parameters);
    if (! tree.isValid())
        return 3;
    processor.parameters.replaceState (tree);

    std::cout << "selectedBell\t" << (int) tree.getProperty ("selectedBell", -99) << "\n";
    for (auto* param : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            std::cout << ranged->paramID << "\t"
                      << juce::String (processor.parameters.getRawParameterValue (ranged->paramID)->load(), 9) << "\t"
                      << juce::String (ranged->getValue(), 9) << "\t"
                      << ranged->getCurrentValueAsText() << "\n";
    return 0;
}
