// The editor's timer tick driven directly against a prepared processor that has run, and the
// band controls, buttons and keys around it.

#include "EditorFixture.h"

#include <cmath>
#include <limits>

// Each test sets processor and editor fields by hand, calls tick() itself and reads back what the
// tick wrote into the display, the knob look-and-feels or the processor. Most of the tests lean on
// the tick counter and refresh rate: a test sets refreshHz and tickCount to choose whether the
// next tick lands on a rate check, on a read-out turn or on neither.
class EditorRefresh : public EditorFixture
{
protected:
    // Prepares the processor and runs noise through it before the editor opens, so the first tick
    // meets an engine that has already processed audio. The wrapper type is given when the
    // processor is made, so a test covering several formats needs a new processor for each one.
    // The editor has not ticked yet when it is returned.
    Editor& openRunning (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3)
    {
        makeProcessor (type);
        prepare();
        processNoise();
        return openEditor();
    }

    // Dereferences the fixture's editor, so a test must open one first, and after close() open
    // another before calling this again.
    void tick() { EditorTestAccess::tick (*editor); }
};

// The input and output read-outs take turns, input first, on each tick whose count divides by rate
// / 10. At 45 Hz the division gives 4, so ticks 4, 12, 20 write the input and ticks 8, 16, 24 the
// output. The first five read-out ticks also ask the processor for a resync, after which the
// countdown stays at 0.
TEST_F (EditorRefresh, ReadoutsAndResyncRequestsComeOnEveryTenthOfTheRate)
{
    for (int rate : { 15, 45, 60 })
    {
        SCOPED_TRACE (rate);
        auto& e = openRunning();
        e.refreshHz = rate;
        e.tickCount = 1;  // past the once-a-second rate check, so the rate stays
        const int every = rate / 10;

        int readouts = 0;
        // Stops one short of the rate, because the tick whose count equals it would run the rate
        // check again and could change refreshHz in the middle of the sequence.
        for (int t = 1; t < rate; ++t)
        {
            SCOPED_TRACE (t);
            // A new value on every tick means a display can show the current text only if this
            // very tick wrote it. A text left from an earlier turn cannot match.
            const float in = -10.0f - (float) t;
            const float out = -40.0f - (float) t;
            processor->loudnessIn = in;
            processor->loudnessOut = out;
            // Cleared before each tick so that a 1 afterwards comes from this tick and not from an
            // earlier request.
            processor->resyncRequest = 0;
            tick();

            const bool readoutTick = t % every == 0;
            const bool inputTurn = readoutTick && readouts % 2 == 0;
            const bool outputTurn = readoutTick && readouts % 2 == 1;
            EXPECT_EQ (editortest::showsText (e.inDisplay, juce::String (in, 1)), inputTurn);
            EXPECT_EQ (editortest::showsText (e.outDisplay, juce::String (out, 1)), outputTurn);
            EXPECT_EQ (processor->resyncRequest.load(), readoutTick && readouts < 5 ? 1 : 0);
            if (readoutTick)
                ++readouts;
        }
        EXPECT_EQ (e.resyncCountdown, 0);
        EXPECT_EQ (e.refreshHz, rate);
        close();
    }
}

// A new editor counts from 0, and 0 is a multiple of every interval. The first tick is therefore a
// rate check, a read-out tick and an input turn at once, and it leaves the count at 1.
TEST_F (EditorRefresh, FirstTickReadsTheInputAndPicksTheFastestRateBeforeAnyPaint)
{
    auto& e = openRunning();
    processor->loudnessIn = -17.3f;
    tick();
    EXPECT_TRUE (editortest::showsText (e.inDisplay, "-17.3"));
    EXPECT_EQ (processor->resyncRequest.load(), 1);
    EXPECT_EQ (e.refreshHz, 60);
    EXPECT_EQ (e.spectralMeter.historyLength, 20);
    EXPECT_EQ (e.tickCount, 1);
}

// A slower paint gives a lower rate: 0.8 ms still gets 60 Hz, 1.0 ms gets 40 and 2.2 ms gets 15.
// NaN must end at the slowest rate too; every ordered comparison with NaN is false, so the order
// and direction of the threshold tests matter here.
TEST_F (EditorRefresh, RateFollowsTheDisplaysPaintTime)
{
    struct Case
    {
        double paintMs;
        int rate;
        int history;
    };
    const Case cases[] = {
        { 0.8, 60, 20 }, { 1.0, 40, 17 }, { 1.3, 30, 13 }, { 2.1, 24, 10 }, { 2.2, 15, 6 },
        { std::numeric_limits<double>::quiet_NaN(), 15, 6 }, { 0.0, 60, 20 }, { 50.0, 15, 6 },
    };

    auto& e = openRunning();
    for (auto c : cases)
    {
        SCOPED_TRACE (c.paintMs);
        // None of the cases expects 45 Hz or a history of 1, so a check that did not run fails in
        // every case. The count of 180 is a multiple of 45, which makes this tick the
        // once-a-second check.
        e.refreshHz = 45;
        e.tickCount = 45 * 4;
        e.spectralMeter.historyLength = 1;
        e.spectralMeter.paintMsSmoothed = c.paintMs;
        tick();

        EXPECT_EQ (e.refreshHz, c.rate);
        EXPECT_EQ (e.spectralMeter.historyLength, c.history);
        // The timer interval is in whole milliseconds and rounds down: 60 Hz gives 16 ms, 24 Hz
        // gives 41 ms. Both analyzers must be told the same rate as the timer.
        EXPECT_EQ (EditorTestAccess::timerInterval (e), 1000 / c.rate);
        EXPECT_EQ (processor->mainAnalyzer.refreshRateHz.load(), c.rate);
        EXPECT_EQ (processor->sidechainAnalyzer.refreshRateHz.load(), c.rate);
    }

    // Between the once-a-second checks, and whenever bypassed, the rate stays.
    e.refreshHz = 45;
    // 46 is one past a multiple of 45, so no check is due. If one ran, a paint time of 0.1 ms
    // would raise the rate to 60.
    e.tickCount = 46;
    e.spectralMeter.paintMsSmoothed = 0.1;
    tick();
    EXPECT_EQ (e.refreshHz, 45);

    setParameter ("bypass", 1.0f);
    processNoise (2);
    // 90 is a multiple of 45, so a check would be due here and bypass alone holds the rate.
    e.tickCount = 90;
    tick();
    EXPECT_EQ (e.refreshHz, 45);
}

// From 15 to 40 Hz the lengths cover 0.40 to 0.43 seconds, for example 17 frames at 40 Hz. The
// ends differ: 60 Hz keeps 20 frames, a third of a second, and 10 Hz keeps 5, half a second.
TEST_F (EditorRefresh, HistoryLengthKeepsAboutHalfASecondOfFrames)
{
    const std::pair<int, int> cases[] = { { 15, 6 }, { 24, 10 }, { 30, 13 }, { 40, 17 }, { 60, 20 }, { 10, 5 } };
    for (auto [rate, history] : cases)
        EXPECT_EQ (Editor::historyLengthForRate (rate), history) << rate;
}

TEST_F (EditorRefresh, TickCopiesTheEngineIntoTheDisplay)
{
    auto& e = openRunning();
    // Written straight into the engine after its last block. No audio runs before the tick, so
    // nothing recomputes these values and exact comparison of the floats holds.
    processor->bellFreq[2] = 3150.0f;
    processor->bellGainDb[2] = -2.5f;
    processor->bellQ[2] = 4.0f;
    processor->bellOn[2] = 1;
    processor->midBlend[1] = 0.25f;
    processor->sideBlend[1] = 0.75f;
    processor->bellSideOn[3] = 1;
    processor->lowFreqCurrent = 120.0f;
    tick();

    auto& M = e.spectralMeter;
    EXPECT_EQ (M.bellFreq[2], 3150.0f);
    EXPECT_EQ (M.bellGainDb[2], -2.5f);
    EXPECT_EQ (M.bellQ[2], 4.0f);
    EXPECT_EQ (M.bellOn[2], 1);
    // The first index is the channel, 0 for mid and 1 for side, and the second is the band.
    // bandOnChannel is laid out the same way.
    EXPECT_EQ (M.blend[0][1], 0.25f);
    EXPECT_EQ (M.blend[1][1], 0.75f);
    EXPECT_EQ (M.bandOnChannel[1][3], 1);
    EXPECT_EQ (M.lowFreqCurrent, 120.0f);
    EXPECT_EQ (M.bandResponseDb[2], processor->bandResponseDb[2]);
    EXPECT_EQ (M.responseX, processor->responseX);
    EXPECT_EQ (M.mainPoints, processor->mainAnalyzer.points);
    // The display holds the address of the analyzer's own lock, not a lock of its own, so drawing
    // and analysis exclude each other. It also means the analyzer has to outlive the display's use
    // of it.
    EXPECT_EQ (M.mainPointsLock, &processor->mainAnalyzer.getDisplayLock());
    EXPECT_EQ (M.attackMs[0], processor->bellDynamics[0].attackMs.load());
    EXPECT_EQ (processor->selectedBell.load(), e.selectedBell) << "the processor follows the editor's band";
}

TEST_F (EditorRefresh, SidechainSpectrumIsReadOnlyWhileTheSidechainIsActive)
{
    auto& e = openRunning();
    processor->sidechainActive = 0;
    tick();
    // A null pointer is how the display learns that there is no sidechain spectrum. The look-ahead
    // knob's colour switches with the same flag.
    EXPECT_EQ (e.spectralMeter.sidechainPoints, nullptr);
    EXPECT_EQ (e.lafLookahead.knobColour, e.spectralMeter.internalColour);

    processor->sidechainActive = 1;
    tick();
    EXPECT_EQ (e.spectralMeter.sidechainPoints, processor->sidechainAnalyzer.points);
    EXPECT_EQ (e.spectralMeter.sidechainPointsLock, &processor->sidechainAnalyzer.getDisplayLock());
    EXPECT_EQ (e.lafLookahead.knobColour, e.spectralMeter.externalColour);

    processor->bypassOn = 1;
    tick();
    // Bypass keeps the external colour and halves its opacity; the sidechain is still active at
    // this point.
    EXPECT_EQ (e.lafLookahead.knobColour, e.spectralMeter.externalColour.withMultipliedAlpha (0.5f));
}

TEST_F (EditorRefresh, SidechainHintOnlyInVst3WhenAConnectedSidechainIsSwitchedOff)
{
    using W = juce::AudioProcessor;
    const std::pair<W::WrapperType, int> cases[] = { { W::wrapperType_VST3, 1 }, { W::wrapperType_AAX, 0 }, { W::wrapperType_AudioUnit, 0 } };
    for (auto [type, expected] : cases)
    {
        SCOPED_TRACE (W::getWrapperTypeDescription (type));
        auto& e = openRunning (type);
        e.logoButton.setToggleState (true, juce::sendNotification);
        // Connected but switched off is the one combination that can raise the hint, so it is set
        // for every format and only the wrapper type decides. Switching the sidechain on must then
        // clear the hint.
        processor->sidechainAvailable = 1;
        processor->sidechainActive = 0;
        tick();
        EXPECT_EQ (e.spectralMeter.showSidechainHint, expected);

        processor->sidechainActive = 1;
        tick();
        EXPECT_EQ (e.spectralMeter.showSidechainHint, 0);
        close();
    }
}

// A tick normally copies the editor's band into the processor, which would overwrite the restored
// band 2 with the editor's 0. The stateRestored flag reverses the direction for one tick; that
// tick clears it, and the next one copies from editor to processor again.
TEST_F (EditorRefresh, RestoredStateBringsItsBandAndShowsItsControlsAtTheNextTick)
{
    auto& e = openRunning();
    ASSERT_EQ (e.selectedBell, 0);

    auto other = harness::makeProcessor();
    other->selectedBell = 2;
    juce::MemoryBlock state;
    other->getStateInformation (state);
    processor->setStateInformation (state.getData(), (int) state.getSize());

    tick();
    EXPECT_EQ (e.selectedBell, 2);
    EXPECT_EQ (e.spectralMeter.selectedBell, 2);
    EXPECT_EQ (processor->stateRestored.load(), 0);
    EXPECT_TRUE (e.bandKnobs[2].freq.slider.isVisible());
    EXPECT_FALSE (e.bandKnobs[0].freq.slider.isVisible());

    // From then on the editor's band is the processor's again.
    e.selectedBell = 1;
    tick();
    EXPECT_EQ (processor->selectedBell.load(), 1);
}

TEST_F (EditorRefresh, LayoutChangeToMonoHidesSideSwitchesAndStopsCopyingSideRows)
{
    auto& e = openRunning();
    tick();
    ASSERT_TRUE (e.bandSwitches[0].side.button.isVisible());

    // The layout is changed between releaseResources() and prepare(), while the processor is not
    // set up to play. The tick then picks up layoutChanged, adopts the new channel count and
    // clears the flag.
    processor->releaseResources();
    ASSERT_TRUE (harness::setLayout (*processor, 1, 0));
    prepare();
    ASSERT_EQ (processor->layoutChanged.load(), 1);
    ASSERT_EQ (processor->detectorChannels.load(), 1);

    // Two different values in the side row show whether it was copied: 0.77 must survive, and 0.3
    // would appear if the tick still copied row 1 in mono.
    e.spectralMeter.blend[1][0] = 0.77f;
    processor->sideBlend[0] = 0.3f;
    tick();
    EXPECT_EQ (e.numChannels, 1);
    EXPECT_EQ (e.spectralMeter.numChannels, 1);
    EXPECT_EQ (processor->layoutChanged.load(), 0);
    for (int b = 0; b < 4; ++b)
        EXPECT_FALSE (e.bandSwitches[b].side.button.isVisible());
    EXPECT_EQ (e.spectralMeter.blend[1][0], 0.77f) << "side rows keep their last values";
}

// Gain gets a plus sign only above zero. Q drops to one decimal near 10: 9.97 keeps two and reads
// "9.97", while 9.98 already reads "10.0", so the text never becomes "9.98" or "10.00".
TEST_F (EditorRefresh, CaptionsOfTheSelectedBand)
{
    struct Case
    {
        float gainDb, q, attackMs, releaseMs, lookaheadMs;
        const char *gain, *qText, *attack, *release, *lookahead;
    };
    const Case cases[] = {
        { 1.5f, 1.0f, 65.0f, 62.0f, 8.0f, "+1.5dB", "Q: 1.00", "Att: 65.0ms", "Rel: 62.0ms", "8.0ms look-ahead" },
        { 0.0f, 9.97f, 0.0f, 10.0f, 0.0f, "0.0dB", "Q: 9.97", "Att: 0.0ms", "Rel: 10.0ms", "0.0ms look-ahead" },
        { -3.0f, 9.98f, 12.5f, 300.0f, 10.0f, "-3.0dB", "Q: 10.0", "Att: 12.5ms", "Rel: 300.0ms", "10.0ms look-ahead" },
    };

    auto& e = openRunning();
    for (auto c : cases)
    {
        SCOPED_TRACE (c.gain);
        processor->bellGainDb[0] = c.gainDb;
        processor->bellQ[0] = c.q;
        processor->bellFreq[0] = 441.0f;
        processor->bellDynamics[0].attackMs = c.attackMs;
        processor->bellDynamics[0].releaseMs = c.releaseMs;
        // The look-ahead caption is tested through the slider, whereas the other captions take
        // their values from the engine fields set above. The synchronous notification finishes
        // before the tick.
        e.lookaheadKnob.slider.setValue (c.lookaheadMs, juce::sendNotificationSync);
        tick();

        EXPECT_EQ (e.lafGain.caption, c.gain);
        EXPECT_EQ (e.lafQ.caption, c.qText);
        EXPECT_EQ (e.lafAttack.caption, c.attack);
        EXPECT_EQ (e.lafRelease.caption, c.release);
        EXPECT_EQ (e.lafLookahead.caption, c.lookahead);
        EXPECT_EQ (e.lafFreq.caption, SpectralMeter::formatFrequency (441.0f));
    }

    // With no band selected no band caption is written.
    e.selectedBell = -1;
    processor->bellGainDb[0] = 2.0f;
    tick();
    // The caption still reads "-3.0dB" from the last case although the engine's gain is now 2.0.
    EXPECT_EQ (e.lafGain.caption, cases[2].gain);
}

// The mode counts 1 for a band that is on and 2 for one that is off, plus 2 when bypassed. Bypass
// halves each opacity: 0.6 becomes 0.3, and the off state's 0.5 and 1.0 become 0.25 and 0.5. In
// the off state the on-switch is twice as opaque as the knobs.
TEST_F (EditorRefresh, ColourModesFollowBandAndBypass)
{
    struct Case
    {
        int bandOn, bypassed, mode;
        juce::Colour knob, on;
    };
    const auto rgba = juce::Colour::fromFloatRGBA;
    const Case cases[] = {
        { 1, 0, 1, rgba (0.0f, 1.0f, 0.0f, 0.6f), rgba (0.0f, 1.0f, 0.0f, 0.6f) },
        { 0, 0, 2, rgba (0.8f, 0.8f, 0.8f, 0.5f), rgba (0.8f, 0.8f, 0.8f, 1.0f) },
        { 1, 1, 3, rgba (0.0f, 1.0f, 0.0f, 0.3f), rgba (0.0f, 1.0f, 0.0f, 0.3f) },
        { 0, 1, 4, rgba (0.8f, 0.8f, 0.8f, 0.25f), rgba (0.8f, 0.8f, 0.8f, 0.5f) },
    };

    auto& e = openRunning();
    for (auto c : cases)
    {
        SCOPED_TRACE (c.mode);
        processor->bellOn[0] = c.bandOn;
        processor->bypassOn = c.bypassed;
        tick();
        EXPECT_EQ (e.colourMode, c.mode);
        EXPECT_EQ (e.lafGain.knobColour, c.knob);
        EXPECT_EQ (e.lafRelease.knobColour, c.knob);
        EXPECT_EQ (e.lafOn.buttonColour, c.on);
    }
    EXPECT_EQ (e.lafSide.buttonColour, rgba (1.0f, 0.0f, 0.7f, 0.23f));
}

TEST_F (EditorRefresh, BypassedOutputReadoutShowsNA)
{
    auto& e = openRunning();
    processor->bypassOn = 1;
    // At 15 Hz every tick is a read-out tick (15 / 10 is 1). The first tick goes to the input, so
    // it takes the second to reach the output.
    e.refreshHz = 15;
    e.tickCount = 1;
    tick();
    tick();
    EXPECT_TRUE (editortest::showsText (e.outDisplay, "N/A"));
}

TEST_F (EditorRefresh, DynSwitchShowsAndHidesAttackAndRelease)
{
    auto& e = openRunning();
    auto& dyn = e.bandSwitches[0].dyn.button;
    ASSERT_TRUE (dyn.getToggleState());
    ASSERT_TRUE (e.bandKnobs[0].attack.slider.isVisible());

    dyn.triggerClick();
    // triggerClick() only posts the click, so the message loop has to run before the parameter or
    // the visibility can change.
    editortest::runMessageLoop();
    EXPECT_EQ (parameter ("bell1dyn"), 0.0f);
    EXPECT_FALSE (e.bandKnobs[0].attack.slider.isVisible());
    EXPECT_FALSE (e.bandKnobs[0].release.slider.isVisible());
    EXPECT_TRUE (e.bandKnobs[0].q.slider.isVisible());

    dyn.triggerClick();
    editortest::runMessageLoop();
    EXPECT_TRUE (e.bandKnobs[0].attack.slider.isVisible());
}

// The four bands and "none" (-1) form a ring of five. An index beyond the bands is tolerated: from
// 7, right goes to -1 and left simply steps down to 6, where no band's controls are visible.
TEST_F (EditorRefresh, ArrowKeysStepThroughTheBandsAndNone)
{
    auto& e = openRunning();
    const juce::KeyPress right (juce::KeyPress::rightKey), left (juce::KeyPress::leftKey);

    struct Step
    {
        int from;
        bool rightKey;
        int to;
    };
    const Step steps[] = {
        { -1, true, 0 }, { 0, true, 1 }, { 1, true, 2 }, { 2, true, 3 }, { 3, true, -1 },
        { -1, false, 3 }, { 3, false, 2 }, { 0, false, -1 }, { 7, true, -1 }, { 7, false, 6 },
    };
    for (auto s : steps)
    {
        SCOPED_TRACE (juce::String (s.from) + (s.rightKey ? " right" : " left"));
        e.selectedBell = s.from;
        EXPECT_TRUE (EditorTestAccess::key (e, s.rightKey ? right : left));
        EXPECT_EQ (e.selectedBell, s.to);
        for (int b = 0; b < 4; ++b)
        {
            EXPECT_EQ (e.bandKnobs[b].gain.slider.isVisible(), b == s.to);
            EXPECT_EQ (e.bandSwitches[b].on.button.isVisible(), b == s.to);
        }
    }

    // Returning false leaves the key unhandled, so it can travel on to whoever else wants it.
    EXPECT_FALSE (EditorTestAccess::key (e, juce::KeyPress ('x')));
    EXPECT_FALSE (EditorTestAccess::key (e, juce::KeyPress (juce::KeyPress::upKey)));
}

TEST_F (EditorRefresh, BKeyTogglesBypassAndTheOutputReadoutFollows)
{
    auto& e = openRunning();
    processor->loudnessOut = -23.4f;

    // Key code 66 as Windows and shift+B give it, 'b' as Linux gives the plain key.
    const juce::KeyPress presses[] = { juce::KeyPress (66), juce::KeyPress ('b'), juce::KeyPress ('B', juce::ModifierKeys::shiftModifier, 'B') };
    // Each form of the key is pressed twice, which returns bypass to 0 and gives the next form the
    // same start. The read-out must change in both directions without the test calling tick().
    for (const auto& press : presses)
    {
        SCOPED_TRACE (press.getKeyCode());
        EXPECT_TRUE (EditorTestAccess::key (e, press));
        editortest::runMessageLoop();
        EXPECT_EQ (parameter ("bypass"), 1.0f);
        EXPECT_TRUE (editortest::showsText (e.outDisplay, "N/A"));

        EXPECT_TRUE (EditorTestAccess::key (e, press));
        editortest::runMessageLoop();
        EXPECT_EQ (parameter ("bypass"), 0.0f);
        EXPECT_TRUE (editortest::showsText (e.outDisplay, "-23.4"));
    }
    EXPECT_FALSE (EditorTestAccess::key (e, juce::KeyPress ('v')));
    EXPECT_EQ (parameter ("bypass"), 0.0f);
}

// Listen is cleared on the way out of bypass, not on the way in, so one full round of two clicks
// is needed to see it go to 0.
TEST_F (EditorRefresh, BypassOffSwitchesListenOffButBypassOnLeavesIt)
{
    auto& e = openRunning();
    setParameter ("listen", 1.0f);

    e.bypassButton.button.triggerClick();
    editortest::runMessageLoop();
    EXPECT_EQ (parameter ("bypass"), 1.0f);
    EXPECT_EQ (parameter ("listen"), 1.0f);

    e.bypassButton.button.triggerClick();
    editortest::runMessageLoop();
    EXPECT_EQ (parameter ("bypass"), 0.0f);
    EXPECT_EQ (parameter ("listen"), 0.0f);
}

TEST_F (EditorRefresh, HoveringTheWindowMarksTheDisplay)
{
    auto& e = openRunning();
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent move (source, { 5.0f, 5.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &e, &e, juce::Time::getCurrentTime(), { 5.0f, 5.0f },
                                 juce::Time::getCurrentTime(), 0, false);
    // The handlers are called directly with the editor as the event's component. The same event
    // serves for the exit, since it is the handler called that sets or clears the mark.
    e.mouseMove (move);
    EXPECT_EQ (e.spectralMeter.hovering, 1);
    e.mouseExit (move);
    EXPECT_EQ (e.spectralMeter.hovering, 0);
}
