/*
 * Feeds made-up mouse events straight into the display's handlers, without a window or a real
 * pointer, and checks the fields they leave behind. A gesture is a list of steps; run turns each
 * into a JUCE event, calls the matching handler and delivers the pending change message so that
 * the counter sees it. The fixture holds the display, the counter and the last press position,
 * which later steps of the same gesture build on. Positions are given in Hz and dB and converted
 * by the axis formulas.
 */
#include <gtest/gtest.h>

#include "editor/SpectralMeter.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
constexpr float W = 754.0f;
constexpr float H = 354.0f;
// Marks a result that a case does not check. NaN is unequal even to itself, so it has to be tested
// with isnan and not with a comparison.
constexpr float anyValue = std::numeric_limits<float>::quiet_NaN();

// The pointer's position in the display for a frequency and a gain, by the display axes.
float xOf (float hz) { return W * (0.14274833f * std::log (hz) - 0.42763576f); }
// Screen y grows downwards, so a higher gain gives a smaller y. One dB is about 30.8 pixels: +3 dB
// lies at about 15, 0 dB at about 108 and -6 dB at about 292.
float yOf (float db) { return H * (0.3043478f - 0.08695652f * db); }

struct MessageCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

struct Step
{
    enum Kind { down, drag, up, doubleClick, wheel, exit } kind;
    // Up and wheel steps leave this at its default, because run places them at the last press.
    juce::Point<float> pos {};
    float wheelX = 0.0f, wheelY = 0.0f;
};

Step down (float x, float y) { return { Step::down, { x, y } }; }
Step drag (float x, float y) { return { Step::drag, { x, y } }; }
Step up() { return { Step::up }; }
Step doubleClick (float x, float y) { return { Step::doubleClick, { x, y } }; }
Step wheel (float dx, float dy) { return { Step::wheel, {}, dx, dy }; }

class SpectralMeterMouse : public ::testing::Test
{
protected:
    // Also called by hand for each case of the gesture table, so it must put back whatever a case
    // may change in the bands and markers.
    void SetUp() override
    {
        meter.setSize ((int) W, (int) H);
        // Bands 0 and 1 share a frequency and lie only 0.5 dB apart, about 15 pixels, so a point
        // between them is near both handles.
        const float hz[] = { 1000.0f, 1000.0f, 200.0f, 5000.0f };   // bands 0 and 1 overlap
        const float db[] = { 0.0f, 0.5f, -3.0f, 2.0f };

        for (int b = 0; b < 4; ++b)
        {
            meter.bellFreq[b] = hz[b];
            meter.bellGainDb[b] = db[b];
        }

        // Makes the low and high markers available to the pointer; one case switches this off to
        // show that they can then no longer be caught.
        meter.customFreqs = 1;
        meter.lowFreqCurrent = 100.0f;
        meter.highFreqCurrent = 10000.0f;
        meter.addChangeListener (&counter);
    }

    // counter is declared after meter and so is destroyed first; removing it here keeps the
    // display from holding a dead listener.
    void TearDown() override { meter.removeChangeListener (&counter); }

    void run (const Step& s)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();

        // Kept in the fixture because the drags that follow must report where the press began.
        if (s.kind == Step::down || s.kind == Step::doubleClick)
            downPos = s.pos;

        // Only a drag uses its own position. An up or wheel step happens at the last press, even
        // after a drag has moved elsewhere.
        const auto pos = s.kind == Step::drag ? s.pos : downPos;
        // The click count is 2 only for a double click, and the last argument marks the event as a
        // drag.
        const juce::MouseEvent e (source, pos, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &meter, &meter, now, downPos, now,
                                  s.kind == Step::doubleClick ? 2 : 1, s.kind == Step::drag);

        switch (s.kind)
        {
            case Step::down: meter.mouseDown (e); break;
            case Step::drag: meter.mouseDrag (e); break;
            case Step::up: meter.mouseUp (e); break;
            case Step::doubleClick: meter.mouseDoubleClick (e); break;
            case Step::exit: meter.mouseExit (e); break;
            case Step::wheel:
            {
                juce::MouseWheelDetails details {};
                details.deltaX = s.wheelX;
                details.deltaY = s.wheelY;
                meter.mouseWheelMove (e, details);
                break;
            }
        }

        // Change messages are asynchronous and merge while pending. Delivering them after every
        // step makes the counter record each step separately, without a running message loop.
        meter.dispatchPendingMessages();
    }

    SpectralMeter meter;
    MessageCounter counter;
    juce::Point<float> downPos;
};

TEST_F (SpectralMeterMouse, GesturesLeaveTheirEventCodeAndSendOneMessageEach)
{
    struct Case
    {
        const char* name;
        std::function<void (SpectralMeter&)> setup;
        std::vector<Step> steps;
        // In the cases below, 1 is the bypass toggle, 2 and 3 the low and high marker, 4 the
        // caption, and 13 and 14 the wheel. Codes for bands depend on the gesture: the third band
        // gives 11 for a click, 7 for a drag and 17 for a double click.
        int code;
        int messages;
        // What is still held after the last step: 0 for nothing, 1 and 2 for the low and high
        // marker, 5 and 6 for the third and fourth band.
        int dragTarget;
        float hz = anyValue, db = anyValue;
    };

    const auto none = [] (SpectralMeter&) {};
    // 50 Hz at -5 dB is clear of the handles and of both markers.
    const float emptyX = xOf (50.0f), emptyY = yOf (-5.0f);

    // A press alone holds nothing; the first drag, at the same point, takes hold and the next one
    // moves. Such a gesture sends three messages, one per step, whereas mouse up adds none: the
    // last case has three steps but expects two.
    const Case cases[] = {
        { "click on a handle selects its band", none, { down (xOf (200.0f), yOf (-3.0f)) }, 11, 1, 0 },
        { "overlapping handles pick the lower band", none, { down (xOf (1000.0f), yOf (0.2f)) }, 9, 1, 0 },
        { "click on empty ground toggles bypass", none, { down (emptyX, emptyY) }, 1, 1, 0 },
        { "click on a handle while bypassed toggles bypass", [] (SpectralMeter& m) { m.bypassOn = 1; },
          { down (xOf (200.0f), yOf (-3.0f)) }, 1, 1, 0 },
        { "drag moves a band in frequency and gain", none,
          { down (xOf (5000.0f), yOf (2.0f)), drag (xOf (5000.0f), yOf (2.0f)), drag (xOf (2000.0f), yOf (-2.0f)) }, 8, 3, 6, 2000.0f, -2.0f },
        { "a held band stays held over another handle", none,
          { down (xOf (5000.0f), yOf (2.0f)), drag (xOf (5000.0f), yOf (2.0f)), drag (xOf (200.0f), yOf (-3.0f)) }, 8, 3, 6 },
        { "drag while bypassed still moves the band", [] (SpectralMeter& m) { m.bypassOn = 1; },
          { down (xOf (5000.0f), yOf (2.0f)), drag (xOf (5000.0f), yOf (2.0f)), drag (xOf (3000.0f), yOf (2.0f)) }, 8, 3, 6 },
        { "drag on empty ground holds nothing", none, { down (emptyX, emptyY), drag (emptyX + 5.0f, emptyY) }, 0, 2, 0 },
        { "drag from empty ground picks up the first handle it meets", none,
          { down (emptyX, emptyY), drag (emptyX + 5.0f, emptyY), drag (xOf (200.0f), yOf (-3.0f)) }, 7, 3, 5 },
        { "drag past the top left edge limits to 21 Hz and +3 dB", none,
          { down (xOf (5000.0f), yOf (2.0f)), drag (xOf (5000.0f), yOf (2.0f)), drag (-60.0f, -60.0f) }, 8, 3, 6, 21.0f, 3.0f },
        { "drag past the bottom right edge limits to 21.2 kHz and -6 dB", none,
          { down (xOf (5000.0f), yOf (2.0f)), drag (xOf (5000.0f), yOf (2.0f)), drag (W + 60.0f, H + 60.0f) }, 8, 3, 6, 21200.0f, -6.0f },
        { "wheel up raises Q", none, { wheel (0.0f, 0.25f) }, 13, 1, 0 },
        { "wheel down lowers Q", none, { wheel (0.0f, -0.25f) }, 14, 1, 0 },
        { "horizontal-only wheel counts as down", none, { wheel (0.5f, 0.0f) }, 14, 1, 0 },
        { "double click on a handle switches the band", none, { doubleClick (xOf (5000.0f), yOf (2.0f)) }, 18, 1, 0 },
        { "double click on overlapping handles switches the lower band", none, { doubleClick (xOf (1000.0f), yOf (0.2f)) }, 15, 1, 0 },
        { "double click off every handle toggles bypass", none, { doubleClick (emptyX, emptyY) }, 1, 1, 0 },
        { "double click on a handle while bypassed toggles bypass", [] (SpectralMeter& m) { m.bypassOn = 1; },
          { doubleClick (xOf (5000.0f), yOf (2.0f)) }, 1, 1, 0 },
        { "click on the low marker", none, { down (xOf (100.0f), yOf (-5.5f)) }, 2, 1, 0 },
        { "click on the high marker", none, { down (xOf (10000.0f), yOf (-5.5f)) }, 3, 1, 0 },
        { "markers cannot be caught without the detector range", [] (SpectralMeter& m) { m.customFreqs = 0; },
          { down (xOf (100.0f), yOf (-5.5f)) }, 1, 1, 0 },
        { "drag of the high marker holds it", none,
          { down (xOf (10000.0f), 20.0f), drag (xOf (10000.0f), 20.0f), drag (xOf (3000.0f), 20.0f) }, 3, 3, 2, 3000.0f },
        { "drag of the low marker holds it", none,
          { down (xOf (100.0f), 20.0f), drag (xOf (100.0f), 20.0f), drag (xOf (600.0f), 20.0f) }, 2, 3, 1, 600.0f },
        { "click on the side-chain caption where it is clickable", [] (SpectralMeter& m) { m.clickSidechainCaption = 1; },
          { down (0.1f * W, 0.91f * H) }, 4, 1, 0 },
        { "the side-chain caption is empty ground elsewhere", none, { down (0.1f * W, 0.91f * H) }, 1, 1, 0 },
        { "a handle over the side-chain caption wins", [] (SpectralMeter& m) { m.clickSidechainCaption = 1; m.bellFreq[2] = 40.0f; m.bellGainDb[2] = -6.7f; },
          { down (xOf (40.0f), yOf (-6.7f)) }, 11, 1, 0 },
        { "mouse up lets go of the held band", none,
          { down (xOf (5000.0f), yOf (2.0f)), drag (xOf (5000.0f), yOf (2.0f)), up() }, 8, 2, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The framework has run SetUp only once for the whole table, so it is repeated to undo
        // band positions and marker settings changed by an earlier case.
        SetUp();
        // Leaves the counter registered exactly once, so that one message is not counted twice.
        meter.removeChangeListener (&counter);
        meter.addChangeListener (&counter);
        // SetUp does not touch these fields, so they would otherwise carry over from the case
        // before.
        meter.bypassOn = 0;
        meter.clickSidechainCaption = 0;
        // No case expects -1, so a handler that sets no code is noticed.
        meter.eventCode = -1;
        meter.dragTarget = 0;
        counter.count = 0;
        // Has to follow the resets, which would otherwise overwrite a case's own setting such as
        // bypassOn = 1.
        c.setup (meter);

        for (const auto& s : c.steps)
            run (s);

        EXPECT_EQ (meter.eventCode, c.code);
        EXPECT_EQ (counter.count, c.messages);
        EXPECT_EQ (meter.dragTarget, c.dragTarget);

        if (! std::isnan (c.hz))
        {
            // The tolerance is relative because the frequency axis is logarithmic: 2 % is 40 Hz at
            // 2000 Hz but only 0.42 Hz at 21 Hz.
            EXPECT_NEAR (meter.mouseHz, c.hz, c.hz * 0.02f);
        }

        if (! std::isnan (c.db))
        {
            EXPECT_NEAR (meter.mouseDb, c.db, 0.05f);
        }
    }
}

TEST_F (SpectralMeterMouse, PointerPositionIsNormalisedAndHandleDistancesFollowTheAxes)
{
    run (down (xOf (5000.0f), yOf (2.0f)));

    // The stored position is a fraction of the width or height, so one pixel of tolerance is 1 / W
    // or 1 / H.
    EXPECT_NEAR (meter.mouseX, xOf (5000.0f) / W, 1.0f / W);
    EXPECT_NEAR (meter.mouseY, yOf (2.0f) / H, 1.0f / H);
    EXPECT_LT (meter.handleDistance[3], 0.004f);
    // The distance is taken between these fractions and not between pixels, so a pixel counts for
    // more vertically than horizontally.
    EXPECT_NEAR (meter.handleDistance[2], std::hypot (meter.mouseX - xOf (200.0f) / W, yOf (-3.0f) / H - meter.mouseY), 1.0e-4f);
}

TEST_F (SpectralMeterMouse, DoubleClickKeepsTheLastFrequencyAndGain)
{
    run (down (xOf (5000.0f), yOf (2.0f)));
    const float hz = meter.mouseHz, db = meter.mouseDb;
    run (doubleClick (xOf (200.0f), yOf (-3.0f)));

    // 17 shows that the double click did reach the third band, although frequency and gain still
    // belong to the earlier press on the fourth.
    EXPECT_EQ (meter.eventCode, 17);
    EXPECT_FLOAT_EQ (meter.mouseHz, hz);
    EXPECT_FLOAT_EQ (meter.mouseDb, db);
}

TEST_F (SpectralMeterMouse, HoverFollowsMoveAndExitAndExitDropsTheDrag)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (source, { 10.0f, 10.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &meter, &meter, now, { 10.0f, 10.0f }, now, 1, false);

    meter.mouseMove (e);
    EXPECT_EQ (meter.hovering, 1);

    run (down (xOf (5000.0f), yOf (2.0f)));
    // The press alone would leave dragTarget at 0, so a drag is needed before there is anything
    // for the exit to drop.
    run (drag (xOf (5000.0f), yOf (2.0f)));
    // Without a band held at this point, finding 0 after the exit would prove nothing.
    ASSERT_EQ (meter.dragTarget, 6);

    meter.mouseExit (e);
    EXPECT_EQ (meter.hovering, 0);
    EXPECT_EQ (meter.dragTarget, 0);
}
} // namespace
