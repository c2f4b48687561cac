#include "SpectralMeter.h"

SpectralMeter::SpectralMeter()
    : internalColour (juce::Colour::fromFloatRGBA (1.0f, 1.0f, 0.0f, 0.6f)),
      externalColour (juce::Colour::fromFloatRGBA (1.0f, 0.6f, 0.0f, 0.7f))
{
}

SpectralMeter::~SpectralMeter() = default;

void SpectralMeter::mouseMove (const juce::MouseEvent&) { hovering = 1; }
void SpectralMeter::mouseExit (const juce::MouseEvent&) { hovering = 0; dragTarget = 0; }
void SpectralMeter::mouseDown (const juce::MouseEvent&) {}
void SpectralMeter::mouseDrag (const juce::MouseEvent&) {}
void SpectralMeter::mouseUp (const juce::MouseEvent&) { dragTarget = 0; }
void SpectralMeter::mouseDoubleClick (const juce::MouseEvent&) {}
void SpectralMeter::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
void SpectralMeter::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }
void SpectralMeter::resized() {}

juce::String SpectralMeter::formatFrequency (float hz)
{
    return juce::String (hz, 1) + "Hz";
}

void SpectralMeter::drawSpectrum (juce::Graphics&, juce::Path*, SpectrumPoint*, juce::Colour, float, float) {}
