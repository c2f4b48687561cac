// What the editor does with each event code the display leaves: the parameters that change,
// through the editor's own controls, once the asynchronous notifications have arrived.

#include "EditorFixture.h"

// Opens the editor before each test body, on a processor wrapped as an Audio Unit. The tests then
// hand event codes straight to the editor, without a mouse gesture.
class EditorMeterEvent : public EditorFixture
{
protected:
    void SetUp() override
    {
        makeProcessor (juce::AudioProcessor::wrapperType_AudioUnit);
        openEditor();
    }

    // The code and the pointer's place go into the display's fields before the handler is called,
    // since the handler takes them from there. The message loop then runs so that the parameters
    // have settled when the caller reads them. The default place serves codes for which it does
    // not matter.
    void send (int code, float hz = 1000.0f, float db = 0.0f)
    {
        editor->spectralMeter.eventCode = code;
        editor->spectralMeter.mouseHz = hz;
        editor->spectralMeter.mouseDb = db;
        EditorTestAccess::meterEvent (*editor);
        editortest::runMessageLoop();
    }

    // True needs both a knob and a switch to show, so a false result says just that at least one
    // of the two is hidden.
    bool bandControlsShown (int b)
    {
        return editor->bandKnobs[b].freq.slider.isVisible() && editor->bandSwitches[b].on.button.isVisible();
    }
};

TEST_F (EditorMeterEvent, ClickOnEmptyGroundTogglesBypass)
{
    send (1);
    EXPECT_EQ (parameter ("bypass"), 1.0f);
    send (1);
    EXPECT_EQ (parameter ("bypass"), 0.0f);
    EXPECT_EQ (editor->selectedBell, 0) << "selects nothing";
}

TEST_F (EditorMeterEvent, DetectorMarkersKeepAnOctaveApart)
{
    struct Case
    {
        int code;
        float low, high, mouseHz, lowAfter, highAfter;
    };
    // In the first row the low marker goes to 600 Hz. An octave above is 1200, more than the 1000
    // Hz of the high marker, which therefore moves. In the last row 15000 would need 30000 above
    // it, so the high marker stops at 21200 and the low one at half of that, 10600.
    const Case cases[] = {
        { 2, 100.0f, 1000.0f, 600.0f, 600.0f, 1200.0f },  // low pushes high up
        { 2, 100.0f, 1000.0f, 300.0f, 300.0f, 1000.0f },  // far enough apart: high stays
        { 3, 200.0f, 5000.0f, 300.0f, 150.0f, 300.0f },   // high pushes low down
        { 3, 200.0f, 5000.0f, 2000.0f, 200.0f, 2000.0f },
        { 2, 100.0f, 1000.0f, 15000.0f, 10600.0f, 21200.0f }, // limited by the parameters' ranges
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (juce::String (c.code) + " at " + juce::String (c.mouseHz));
        setParameter ("lowfreq", c.low);
        setParameter ("highfreq", c.high);
        // Starts from a selected band, so that the -1 checked below must come from the event.
        editor->selectedBell = 1;
        send (c.code, c.mouseHz);
        EXPECT_NEAR (parameter ("lowfreq"), c.lowAfter, c.lowAfter * 0.01f);
        EXPECT_NEAR (parameter ("highfreq"), c.highAfter, c.highAfter * 0.01f);
        EXPECT_EQ (editor->selectedBell, -1);
        EXPECT_FALSE (bandControlsShown (1));
    }
}

TEST_F (EditorMeterEvent, SidechainCaptionClickTogglesTheSidechainAndClearsTheBand)
{
    ASSERT_EQ (parameter ("sidechain"), 0.0f);
    send (4);
    EXPECT_EQ (parameter ("sidechain"), 1.0f);
    EXPECT_EQ (editor->selectedBell, -1);
    for (int b = 0; b < 4; ++b)
        EXPECT_FALSE (bandControlsShown (b));
}

TEST_F (EditorMeterEvent, BandEventsSelectMoveAndSwitchTheirBand)
{
    for (int b = 0; b < 4; ++b)
    {
        SCOPED_TRACE (b);
        const auto n = juce::String (b + 1);

        send (9 + b);
        EXPECT_EQ (editor->selectedBell, b);
        EXPECT_TRUE (bandControlsShown (b));

        // Cleared before each further event, so that the check after it cannot pass on the
        // selection left by the one before.
        editor->selectedBell = -1;
        // Place and gain differ from band to band: b = 3 sends 2800 Hz and 1 dB. A value written
        // to another band's parameters would show.
        send (5 + b, 2500.0f + 100.0f * (float) b, -2.0f + (float) b);
        EXPECT_EQ (editor->selectedBell, b);
        EXPECT_NEAR (parameter ("freq" + n), 2500.0f + 100.0f * (float) b, 5.0f);
        EXPECT_NEAR (parameter ("gain" + n), -2.0f + (float) b, 0.01f);

        const float wasOn = parameter ("bell" + n + "on");
        editor->selectedBell = -1;
        send (15 + b);
        EXPECT_EQ (editor->selectedBell, b);
        EXPECT_EQ (parameter ("bell" + n + "on"), 1.0f - wasOn);
        EXPECT_TRUE (bandControlsShown (b));
    }
}

TEST_F (EditorMeterEvent, WheelStepsTheSelectedBandsQWithinItsRange)
{
    struct Case
    {
        int code;
        float q, expected;
    };
    // A step is 15 % of the present Q: 2.0 becomes 2.3 or 1.7. From 9.9 it would give 11.385,
    // which is held at 10.
    const Case cases[] = {
        { 13, 2.0f, 2.3f }, { 14, 2.0f, 1.7f }, { 14, 0.1f, 0.1f }, { 13, 9.9f, 10.0f }, { 13, 10.0f, 10.0f }, { 14, 0.05f, 0.1f },
    };
    // Bands count from 0 and parameter ids from 1, so band 2 goes with q3.
    editor->selectedBell = 2;
    for (auto c : cases)
    {
        SCOPED_TRACE (juce::String (c.code) + " from " + juce::String (c.q));
        setParameter ("q3", c.q);
        send (c.code);
        EXPECT_NEAR (parameter ("q3"), c.expected, 0.005f);
    }

    editor->selectedBell = -1;
    setParameter ("q3", 2.0f);
    send (13);
    EXPECT_NEAR (parameter ("q3"), 2.0f, 0.005f) << "no band selected: the wheel does nothing";
}

TEST_F (EditorMeterEvent, OtherCodesAndOtherBroadcastersChangeNothing)
{
    juce::MemoryBlock before, after;
    processor->getStateInformation (before);

    // 0 and 19 are the direct neighbours of the codes in use, 1 to 18.
    for (int code : { 0, 19, -1, 100 })
        send (code);

    juce::ChangeBroadcaster stranger;
    // Code 1 would switch bypass if the editor acted on it without checking who sent the message.
    editor->spectralMeter.eventCode = 1;
    EditorTestAccess::changeFrom (*editor, stranger);
    editortest::runMessageLoop();

    processor->getStateInformation (after);
    EXPECT_EQ (before, after);
    EXPECT_EQ (editor->selectedBell, 0);
}

TEST_F (EditorMeterEvent, ChangeMessagesFromTheDisplayReachTheEditor)
{
    // Unlike send(), this takes the real route: the message is posted and delivered by the message
    // loop, which works only if the editor listens to the display.
    editor->spectralMeter.eventCode = 1;
    editor->spectralMeter.sendChangeMessage();
    editortest::runMessageLoop();
    EXPECT_EQ (parameter ("bypass"), 1.0f);
}
