#include <gtest/gtest.h>

#include "engine/KavellaEQAudioProcessor.h"
#include "support/ParameterChecks.h"

namespace
{
using harness::expectAllParametersFiniteAndInRange;

juce::MemoryBlock saveState (KavellaEQAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restoreState (KavellaEQAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

juce::MemoryBlock blockFromXmlText (const juce::String& text)
{
    const auto xml = juce::parseXML (text);
    juce::MemoryBlock block;
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

std::map<juce::String, float> parameterValues (KavellaEQAudioProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            values[ranged->paramID] = ranged->convertFrom0to1 (ranged->getValue());
    return values;
}

void setParameter (KavellaEQAudioProcessor& p, const char* id, float plainValue)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

struct RestoreSnapshot
{
    std::map<juce::String, float> values;
    int width, height, bell, restored;
    juce::String preset;

    static RestoreSnapshot of (KavellaEQAudioProcessor& p)
    {
        return { parameterValues (p), p.uiWidth.load(), p.uiHeight.load(), p.selectedBell.load(), p.stateRestored.load(), p.getPresetName() };
    }

    bool operator== (const RestoreSnapshot& o) const
    {
        return values == o.values && width == o.width && height == o.height && bell == o.bell && restored == o.restored && preset == o.preset;
    }
};
} // namespace

TEST (SavedState, FreshInstanceRoundTripsIntoAnotherFreshInstance)
{
    KavellaEQAudioProcessor source, target;
    const auto block = saveState (source);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMETERS"));
    EXPECT_EQ (xml->getIntAttribute ("uiWidth"), 780);
    EXPECT_EQ (xml->getIntAttribute ("uiHeight"), 450);
    EXPECT_EQ (xml->getIntAttribute ("selectedBell"), 0);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "0. Initialize");
    EXPECT_EQ (xml->getNumChildElements(), 46);

    restoreState (target, block);
    EXPECT_EQ (parameterValues (target), parameterValues (source));
    EXPECT_EQ (target.uiWidth.load(), 780);
    EXPECT_EQ (target.uiHeight.load(), 450);
    EXPECT_EQ (target.selectedBell.load(), 0);
    EXPECT_EQ (target.getPresetName(), "0. Initialize");
    EXPECT_EQ (target.stateRestored.load(), 1);
}

TEST (SavedState, EditorSizeBandPresetAndParametersSurviveARoundTrip)
{
    KavellaEQAudioProcessor source, target;
    source.uiWidth = 1040;
    source.uiHeight = 600;
    source.selectedBell = 2;
    source.setPresetName ("3. Vocal Tamer");
    setParameter (source, "freq3", 2500.0f);
    setParameter (source, "gain2", -4.5f);
    setParameter (source, "bell4on", 1.0f);
    setParameter (source, "lookahead", 2.5f);

    restoreState (target, saveState (source));
    EXPECT_EQ (parameterValues (target), parameterValues (source));
    EXPECT_EQ (target.uiWidth.load(), 1040);
    EXPECT_EQ (target.uiHeight.load(), 600);
    EXPECT_EQ (target.selectedBell.load(), 2);
    EXPECT_EQ (target.getPresetName(), "3. Vocal Tamer");
    EXPECT_NEAR (target.parameters.getRawParameterValue ("freq3")->load(), 2500.0f, 0.05f);
}

TEST (SavedState, RestoredRootAttributesAreWrittenAgainWithCurrentValuesForTheFour)
{
    KavellaEQAudioProcessor p;
    restoreState (p, blockFromXmlText (R"(<PARAMETERS uiWidth="900" vendorNote="kept" selectedBell="-1"><PARAM id="gain1" value="-3"/></PARAMETERS>)"));
    EXPECT_EQ (p.selectedBell.load(), -1);
    p.uiWidth = 1000;

    const auto block = saveState (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("vendorNote"), "kept");
    EXPECT_EQ (xml->getIntAttribute ("uiWidth"), 1000);
    EXPECT_EQ (xml->getIntAttribute ("selectedBell"), -1);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "0. Initialize");
    EXPECT_NEAR (p.parameters.getRawParameterValue ("gain1")->load(), -3.0f, 1e-6f);
}

TEST (SavedState, RootTagsAndAttributesAreHandledAsDescribed)
{
    struct Case
    {
        const char* what;
        const char* xml;
        bool parametersTaken;
        int width, height, bell;
        const char* preset;
    };

    const Case cases[] = {
        { "other root tag: attributes only", R"(<SOMETHING uiWidth="900"><PARAM id="gain1" value="-3"/></SOMETHING>)", false, 900, 450, 0, "0. Initialize" },
        { "root tag in other letter case", R"(<parameters uiHeight="500"><PARAM id="gain1" value="-3"/></parameters>)", true, 780, 500, 0, "0. Initialize" },
        { "missing attributes keep current values", R"(<PARAMETERS><PARAM id="gain1" value="-3"/></PARAMETERS>)", true, 780, 450, 0, "0. Initialize" },
        { "attributes that hold no number read as 0", R"(<PARAMETERS uiWidth="wide" uiHeight="" selectedBell="x2" presetName="Mine"/>)", true, 0, 0, 0, "Mine" },
        { "leading number is taken", R"(<PARAMETERS uiWidth="812px" selectedBell="3rd"/>)", true, 812, 450, 3, "0. Initialize" },
        { "selected band -1 means none", R"(<PARAMETERS selectedBell="-1"/>)", true, 780, 450, -1, "0. Initialize" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KavellaEQAudioProcessor p;
        restoreState (p, blockFromXmlText (c.xml));
        EXPECT_EQ (p.stateRestored.load(), 1);
        EXPECT_EQ (p.uiWidth.load(), c.width);
        EXPECT_EQ (p.uiHeight.load(), c.height);
        EXPECT_EQ (p.selectedBell.load(), c.bell);
        EXPECT_EQ (p.getPresetName(), c.preset);
        if (juce::String (c.xml).contains ("gain1"))
        {
            EXPECT_NEAR (p.parameters.getRawParameterValue ("gain1")->load(), c.parametersTaken ? -3.0f : 0.0f, 1e-6f);
        }
        expectAllParametersFiniteAndInRange (p);
    }
}

TEST (SavedState, StoredValuesThatAreNotFiniteKeepTheParameterAndOthersAreClampedIntoRange)
{
    struct Case
    {
        const char* value;
        float expectedGain1;
    };
    const Case cases[] = {
        { "nan", -2.0f }, { "NaN", -2.0f }, { "inf", -2.0f }, { "-inf", -2.0f }, { "1e999", -2.0f },
        { "1e30", 3.0f }, { "-1e30", -6.0f }, { "99", 3.0f }, { "-99", -6.0f }, { "abc", 0.0f }, { "", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        KavellaEQAudioProcessor p;
        setParameter (p, "gain1", -2.0f);
        restoreState (p, blockFromXmlText (juce::String (R"(<PARAMETERS><PARAM id="gain1" value=")") + c.value + R"("/><PARAM id="freq1" value=")" + c.value + R"("/></PARAMETERS>)"));
        EXPECT_NEAR (p.parameters.getRawParameterValue ("gain1")->load(), c.expectedGain1, 1e-6f);
        expectAllParametersFiniteAndInRange (p);
    }
}

TEST (SavedState, BlocksThatHoldNoReadableXmlOrAreCutShortChangeNothing)
{
    KavellaEQAudioProcessor source;
    setParameter (source, "gain1", -2.0f);
    const auto valid = saveState (source);

    std::vector<juce::MemoryBlock> badBlocks;
    juce::Random random (1234);
    for (int i = 0; i < 50; ++i)
    {
        juce::MemoryBlock junk ((size_t) random.nextInt ({ 1, 600 }));
        random.fillBitsRandomly (junk.getData(), junk.getSize());
        badBlocks.push_back (junk);
    }
    // Every cut that loses part of the text (the last byte is only the terminating zero).
    for (size_t len = 0; len + 1 < valid.getSize(); ++len)
        badBlocks.emplace_back (valid.getData(), len);

    // The framework's marker with text that is no XML.
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        const juce::String text ("this is not xml at all");
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out << text;
        out.writeByte (0);
        badBlocks.push_back (out.getMemoryBlock());
    }

    KavellaEQAudioProcessor target;
    setParameter (target, "gain3", 1.5f);
    target.uiWidth = 1111;
    target.setPresetName ("Kept");
    const auto before = RestoreSnapshot::of (target);

    for (size_t i = 0; i < badBlocks.size(); ++i)
    {
        restoreState (target, badBlocks[i]);
        ASSERT_TRUE (RestoreSnapshot::of (target) == before) << "bad block " << i << " of size " << badBlocks[i].getSize();
    }
    target.setStateInformation (nullptr, 0);
    target.setStateInformation (valid.getData(), -5);
    EXPECT_TRUE (RestoreSnapshot::of (target) == before);
    expectAllParametersFiniteAndInRange (target);
}
