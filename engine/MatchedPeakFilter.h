#pragma once

#include <juce_dsp/juce_dsp.h>

#include "BiquadCoefficients.h"

/** Second-order peaking filter whose response matches the analog prototype: gain 1 at 0 Hz,
    the peak gain at the centre, the prototype's gain at Nyquist and the square root of the peak
    gain at the lower band edge. gainLinear is the peak gain (> 0). Computed in single precision.

    A gain of exactly 1, and any input that is not positive and finite, give the identity; a
    frequency at or above Nyquist is held just below it. The result is always finite and stable. */
juce::dsp::IIR::Coefficients<float>::Ptr makeMatchedPeakFilter (double sampleRateHz, float frequencyHz, float q, float gainLinear);

/** The same design carried out in double precision, which the audio path runs: single-precision
    coefficients of a low band at a high host rate put the poles within an ulp or two of z = 1 and
    miss the band's gain by up to 2 dB, or turn unstable above 192 kHz. Allocates nothing. */
BiquadCoefficients designMatchedPeakFilter (double sampleRateHz, double frequencyHz, double q, double gainLinear);
