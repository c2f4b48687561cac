/*
 * Holds the processor's parameter list to a table written out by hand, then checks the scaling,
 * the shown texts and the change notifications. floatRows and switchRows list the expected
 * parameters in the processor's own order, floats first, and the first test walks both against
 * getParameters by index. A parameter added, removed or moved in the processor therefore needs the
 * same change here, along with the counts.
 */
#include <gtest/gtest.h>

#include "engine/KavellaEQAudioProcessor.h"

namespace
{
// Rows are filled by position, so the five floats must keep this order. texts pairs a plain value,
// not a normalised one, with what the parameter shows for it.
struct FloatRow
{
    std::string id;
    std::string name;
    float start, end, interval, skew, defaultValue;
    std::vector<std::pair<float, const char*>> texts;
};

struct SwitchRow
{
    const char* id;
    const char* name;
    bool defaultOn;
};

// Three fixed rows come first, then five for each of the four bands: 3 + 4 * 5 = 23. The row for
// gain3 is thus at index 3 + 2 * 5 + 1 = 14, which must be its index in the processor as well.
std::vector<FloatRow> floatRows()
{
    std::vector<FloatRow> rows {
        { "lowfreq", "Low Freq", 21.0f, 10600.0f, 0.1f, 0.25f, 43.0f, { { 43.0f, "43Hz" }, { 10600.0f, "10600Hz" }, { 80.1f, "80.1Hz" } } },
        { "highfreq", "High Freq", 42.0f, 21200.0f, 1.0f, 0.4f, 270.0f, { { 270.0f, "270Hz" }, { 21200.0f, "21200Hz" } } },
        { "lookahead", "Look-ahead", 0.0f, 10.0f, 0.1f, 0.6f, 8.0f, { { 8.0f, "8.0ms" }, { 0.0f, "0.0ms" }, { 10.0f, "10.0ms" } } },
    };

    const float freqDefaults[] = { 80.0f, 400.0f, 2000.0f, 8000.0f };
    const float attackDefaults[] = { 65.0f, 50.0f, 35.0f, 20.0f };
    const float releaseDefaults[] = { 62.0f, 55.0f, 45.0f, 35.0f };
    for (int b = 0; b < 4; ++b)
    {
        const auto n = std::to_string (b + 1);
        // Whole frequencies show no decimals and the others show one, even right below the top of
        // the range: 21999.9 must not turn into 22000.
        rows.push_back ({ "freq" + n, "Bell " + n + " Frequency", 20.0f, 22000.0f, 0.1f, 0.25f, freqDefaults[b], { { 20.0f, "20Hz" }, { 12345.6f, "12345.6Hz" }, { 21999.9f, "21999.9Hz" }, { 22000.0f, "22000Hz" } } });
        rows.push_back ({ "gain" + n, "Bell " + n + " Gain", -6.0f, 3.0f, 0.1f, 1.0f, 0.0f, { { 0.0f, "0.0dB" }, { -6.0f, "-6.0dB" }, { 2.5f, "2.5dB" } } });
        rows.push_back ({ "q" + n, "Bell " + n + " Q", 0.1f, 10.0f, 0.01f, 0.3f, 1.0f, { { 1.0f, "1.00" }, { 0.1f, "0.10" }, { 10.0f, "10.00" } } });
        rows.push_back ({ "attack" + n, "Attack " + n, 0.0f, 75.0f, 0.1f, 0.6f, attackDefaults[b], { { 0.0f, "0.0ms" }, { 62.0f, "62.0ms" } } });
        rows.push_back ({ "release" + n, "Release " + n, 10.0f, 300.0f, 0.1f, 0.6f, releaseDefaults[b], { { 62.0f, "62.0ms" }, { 300.0f, "300.0ms" } } });
    }
    return rows;
}

// Entry i is compared with parameter 23 + i, so the order counts. Of the four bands, just the
// first is on by default.
const std::vector<SwitchRow> switchRows {
    { "bell1m", "Bell 1 Mid", true }, { "bell1s", "Bell 1 Side", true }, { "bell1dyn", "Bell 1 Dynamic", true }, { "bell1on", "Bell 1 On", true },
    { "bell2m", "Bell 2 Mid", true }, { "bell2s", "Bell 2 Side", true }, { "bell2dyn", "Bell 2 Dynamic", true }, { "bell2on", "Bell 2 On", false },
    { "bell3m", "Bell 3 Mid", true }, { "bell3s", "Bell 3 Side", true }, { "bell3dyn", "Bell 3 Dynamic", true }, { "bell3on", "Bell 3 On", false },
    { "bell4m", "Bell 4 Mid", true }, { "bell4s", "Bell 4 Side", true }, { "bell4dyn", "Bell 4 Dynamic", true }, { "bell4on", "Bell 4 On", false },
    { "makeup", "Make-up gain", true },
    { "customfreqs", "Custom Frequencies", false },
    { "sameasbell", "Same as bell", true },
    { "listen", "Sidechain Listen", false },
    { "bypass", "Bypass", false },
    { "sidechain", "Sidechain", false },
    { "SCdisableVST", "Sidechain disable", false },
};
} // namespace

TEST (ParameterTable, ProcessorExposesEveryParameterInOrderWithItsRangeDefaultAndTexts)
{
    KavellaEQAudioProcessor processor;
    const auto& params = processor.getParameters();
    const auto rows = floatRows();
    ASSERT_EQ (rows.size(), 23u);
    // Both counts are asserted before the loops, which index params by position: 23 floats and 23
    // switches make 46.
    ASSERT_EQ (params.size(), 46);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (juce::String (row.id));
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (params[(int) i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, juce::String (row.id));
        EXPECT_EQ (p->getVersionHint(), 0);
        EXPECT_EQ (p->getName (100), juce::String (row.name));
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_FLOAT_EQ (p->range.start, row.start);
        EXPECT_FLOAT_EQ (p->range.end, row.end);
        EXPECT_FLOAT_EQ (p->range.interval, row.interval);
        EXPECT_FLOAT_EQ (p->range.skew, row.skew);
        EXPECT_FALSE (p->range.symmetricSkew);
        EXPECT_FLOAT_EQ (p->get(), row.defaultValue);
        // The default is stored normalised, so it is converted back before the comparison. The
        // cast to the base class is needed because AudioParameterFloat overrides getDefaultValue
        // and getText as private members.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue()), row.defaultValue);

        for (const auto& [value, text] : row.texts)
        {
            // A host asking for a short text still gets all of it.
            EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (p)->getText (p->convertTo0to1 (value), 4), text) << "value " << value;
            EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (p)->getText (p->convertTo0to1 (value), 1024), text) << "value " << value;
        }
    }

    for (size_t i = 0; i < switchRows.size(); ++i)
    {
        const auto& row = switchRows[i];
        SCOPED_TRACE (juce::String (row.id));
        auto* p = dynamic_cast<juce::AudioParameterBool*> (params[(int) (rows.size() + i)]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, juce::String (row.id));
        EXPECT_EQ (p->getVersionHint(), 0);
        EXPECT_EQ (p->getName (100), juce::String (row.name));
        EXPECT_EQ (p->get(), row.defaultOn);
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (p)->getText (1.0f, 100), "On");
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (p)->getText (0.0f, 100), "Off");
    }
}

TEST (ParameterTable, NormalisedPositionsFollowTheSkew)
{
    KavellaEQAudioProcessor processor;
    auto& tree = processor.parameters;
    const auto normalised = [&] (const char* id, float v) { return tree.getParameter (id)->convertTo0to1 (v); };

    // A position p maps to start + (end - start) * p^(1 / skew). Halfway on freq1 is 20 + 21980 *
    // 0.5^4 = 1393.75 Hz; the other way round, a look-ahead of 8 ms gives (8 / 10)^0.6 = 0.8747.
    EXPECT_NEAR (tree.getParameterRange ("freq1").convertFrom0to1 (0.5f), 1393.75f, 0.06f);
    EXPECT_NEAR (normalised ("freq1", 80.0f), 0.2286f, 1e-4f);
    EXPECT_NEAR (normalised ("freq4", 8000.0f), 0.7762f, 1e-4f);
    EXPECT_NEAR (normalised ("lookahead", 8.0f), 0.8747f, 1e-4f);
    EXPECT_NEAR (normalised ("gain1", 0.0f), 0.6667f, 1e-4f);
}

TEST (ParameterTable, HighFreqOnlyEverShowsWholeHertz)
{
    KavellaEQAudioProcessor processor;
    auto* p = processor.parameters.getParameter ("highfreq");
    // The steps land between whole hertz: position 0.0137 is 42 + 21158 * 0.0137^2.5, about 42.46
    // Hz before snapping to the 1 Hz interval.
    for (float norm = 0.0f; norm <= 1.0f; norm += 0.0137f)
        EXPECT_FALSE (p->getText (norm, 100).containsChar ('.')) << p->getText (norm, 100);
}

TEST (ParameterTable, EveryParameterChangeReachesTheProcessor)
{
    // Notes the ID of each change and passes the call on, so the processor still handles it as
    // usual.
    struct Spy : KavellaEQAudioProcessor
    {
        juce::StringArray seen;
        void parameterChanged (const juce::String& id, float v) override
        {
            seen.add (id);
            KavellaEQAudioProcessor::parameterChanged (id, v);
        }
    };

    Spy spy;
    EXPECT_EQ (spy.parameters.state.getType().toString(), "PARAMETERS");
    for (auto* p : spy.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        // Moving to the far end of the range guarantees a real change, whatever the default. The
        // check right after it requires the callback to have run before setValueNotifyingHost
        // returns.
        ranged->setValueNotifyingHost (ranged->getValue() > 0.5f ? 0.0f : 1.0f);
        EXPECT_TRUE (spy.seen.contains (ranged->paramID)) << ranged->paramID;
    }
}
