#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "engine/KavellaEQAudioProcessor.h"

namespace harness
{
/** Every parameter finite and inside its range, both as the host sees it and as the audio thread
    reads it: what damaged input must never break. */
inline void expectAllParametersFiniteAndInRange (KavellaEQAudioProcessor& p)
{
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_NE (ranged, nullptr);
        const auto normalised = ranged->getValue();
        EXPECT_TRUE (std::isfinite (normalised)) << ranged->paramID;
        EXPECT_GE (normalised, 0.0f) << ranged->paramID;
        EXPECT_LE (normalised, 1.0f) << ranged->paramID;
        const auto raw = p.parameters.getRawParameterValue (ranged->paramID)->load();
        EXPECT_TRUE (std::isfinite (raw)) << ranged->paramID;
        EXPECT_GE (raw, ranged->getNormalisableRange().start) << ranged->paramID;
        EXPECT_LE (raw, ranged->getNormalisableRange().end) << ranged->paramID;
    }
}
} // namespace harness
