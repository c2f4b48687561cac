#include "SpectrumAnalyzer.h"

void SpectrumAnalyzer::prepare (double, int) {}
void SpectrumAnalyzer::pushBlock (const juce::AudioBuffer<float>&, int) {}
void SpectrumAnalyzer::updateDisplay() {}
