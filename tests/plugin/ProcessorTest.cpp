/*
 * Checks that a newly built processor reports its display name.
 */
#include <gtest/gtest.h>

#include "engine/KavellaEQAudioProcessor.h"

TEST (Processor, NameIsKavellaEQ)
{
    KavellaEQAudioProcessor p;
    EXPECT_EQ (p.getName(), "Kavella EQ");
}
