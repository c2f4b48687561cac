#include "MatchedPeakFilter.h"

juce::dsp::IIR::Coefficients<float>::Ptr makeMatchedPeakFilter (double, float, float, float)
{
    return new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}
