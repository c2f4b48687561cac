#pragma once

#include <juce_dsp/juce_dsp.h>

/** Second-order peaking filter whose response matches the analog prototype: gain 1 at 0 Hz,
    the peak gain at the centre, the prototype's gain at Nyquist and the square root of the peak
    gain at the lower band edge. gainLinear is the peak gain (> 0). Computed in single precision.

    A gain of exactly 1, and any input that is not positive and finite, give the identity; a
    frequency at or above Nyquist is held just below it. The result is always finite and stable. */
juce::dsp::IIR::Coefficients<float>::Ptr makeMatchedPeakFilter (double sampleRateHz, float frequencyHz, float q, float gainLinear);
