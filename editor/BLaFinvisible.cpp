/*
 * Overrides both button paint steps with empty bodies, so the button still takes clicks but leaves
 * no pixels.
 */
#include "BLaFinvisible.h"

BLaFinvisible::~BLaFinvisible() = default;

void BLaFinvisible::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

void BLaFinvisible::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool)
{
}
