#include "LoudnessMeter.h"

void LoudnessMeter::prepare (int, double, int) {}
void LoudnessMeter::process (const juce::AudioBuffer<float>&) {}
float LoudnessMeter::getLoudness() const { return -200.0f; }
