// Mouse gestures on the editor's display, from the pointer to the parameters: the display leaves
// its event code, the editor acts on it through its own controls, and the parameters end up
// within their ranges and on their grids.

#include "EditorFixture.h"
#include "PresetTestSupport.h"

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using W = juce::AudioProcessor;

// One pointer action as data, so that a gesture can be written as a list. The position counts for
// down, drag and doubleClick, and wheelY for wheel.
struct Step
{
    enum Kind
    {
        down,
        drag,
        up,
        doubleClick,
        wheel
    } kind;
    juce::Point<float> pos {};
    float wheelY = 0.0f;
};

Step down (juce::Point<float> p) { return { Step::down, p }; }
Step drag (juce::Point<float> p) { return { Step::drag, p }; }
Step up() { return { Step::up }; }
Step doubleClick (juce::Point<float> p) { return { Step::doubleClick, p }; }
Step wheel (float deltaY) { return { Step::wheel, {}, deltaY }; }

/** True when the parameter's value lies on its range's interval grid. */
bool onGrid (KavellaEQAudioProcessor& p, const juce::String& id)
{
    const auto range = p.parameters.getParameterRange (id);
    // A range without an interval is continuous, and dividing by it would fail.
    if (range.interval <= 0.0f)
        return true;
    // The distance from the start is counted in intervals, so the tolerance is a fraction of a
    // step and not of the parameter's unit. With a start of 20 and an interval of 0.5, 21.3 lies
    // 2.6 steps up and is off the grid.
    const auto steps = (editortest::parameterValue (p, id) - range.start) / range.interval;
    return std::abs (steps - std::round (steps)) < 1.0e-3f;
}

class EditorMouse : public EditorFixture
{
public:
    // The case tables' setups and gestures reach these from outside the test body.
    using EditorFixture::setParameter;

    /** An editor on a prepared processor with band 0 selected, its display showing the settings
        as the processor has applied them. */
    void openWith (W::WrapperType type, const std::function<void (EditorMouse&)>& setup)
    {
        // The order matters. The old editor goes first, because the tests call this once per table
        // row. Settings and band are in the processor before the editor opens and finds them
        // there. The noise blocks let the processor apply the settings, and the tick after them
        // brings the result to the display, where the handles must lie before a gesture aims at
        // them.
        close();
        makeProcessor (type);
        prepare();
        setup (*this);
        processor->selectedBell.store (0);
        openEditor();
        processNoise (2);
        EditorTestAccess::tick (*editor);
    }

    /** Where a frequency and a gain lie on the display, by its axes. */
    juce::Point<float> at (float hz, float db) const
    {
        // Frequency runs logarithmically: 20 Hz gives 0, the left edge, and 22050 Hz gives 1, the
        // right edge. Gain runs linearly downwards: 3.5 dB is the top edge, 0 dB lies at about
        // 0.304 of the height and -8 dB is the bottom edge.
        const auto& m = editor->spectralMeter;
        return { (float) m.getWidth() * (0.14274833f * std::log (hz) - 0.42763576f),
                 (float) m.getHeight() * (0.3043478f - 0.08695652f * db) };
    }

    // A point by its share of the width and height. Values below 0 or above 1 lie outside the
    // display, for drags that leave it.
    juce::Point<float> fraction (float x, float y) const
    {
        const auto& m = editor->spectralMeter;
        return { x * (float) m.getWidth(), y * (float) m.getHeight() };
    }

protected:
    /** Sends the steps to the display as the framework would, then lets every message arrive:
        the display's change messages first, which coalesce into one, then the controls' own. */
    void perform (const std::vector<Step>& steps)
    {
        auto& m = editor->spectralMeter;
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        juce::Point<float> downPos;

        for (const auto& s : steps)
        {
            const auto now = juce::Time::getCurrentTime();
            // Remembered because up and wheel steps carry no place of their own: they are sent at
            // the last press. Before any press that is the display's top left corner.
            if (s.kind == Step::down || s.kind == Step::doubleClick)
                downPos = s.pos;
            const auto pos = s.kind == Step::drag ? s.pos : downPos;
            // A double click is marked by a click count of 2, and the drag steps alone are flagged
            // as having moved.
            const juce::MouseEvent e (source, pos, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &m, &m, now, downPos, now,
                                      s.kind == Step::doubleClick ? 2 : 1, s.kind == Step::drag);
            switch (s.kind)
            {
                case Step::down:
                    m.mouseDown (e);
                    break;
                case Step::drag:
                    m.mouseDrag (e);
                    break;
                case Step::up:
                    m.mouseUp (e);
                    break;
                case Step::doubleClick:
                    m.mouseDoubleClick (e);
                    break;
                case Step::wheel:
                {
                    // Starts with all movement at zero, so a wheel step without a wheelY reaches
                    // the display with a vertical movement of exactly 0.
                    juce::MouseWheelDetails wheelDetails {};
                    wheelDetails.deltaY = s.wheelY;
                    m.mouseWheelMove (e, wheelDetails);
                    break;
                }
            }
        }
        // Runs once, after the last step and not between steps, so the editor acts on the code
        // that the whole gesture leaves behind.
        editortest::runMessageLoop (50);
    }
};

// What one parameter must hold after a gesture. The tolerance is a share of the value, so 0.02 at
// 3100 Hz allows 62 Hz.
struct Expected
{
    const char* id;
    float value;
    float tolerance; // relative
};
} // namespace

// Each table row gets its own processor and editor, so no row builds on another. Where a marker is
// dragged past an edge, the other marker's range sets the limit: the low one stops at 10600 Hz
// because the high one, an octave above, is at its end of 21200. At the other side they stop at 42
// and 21 Hz.
TEST_F (EditorMouse, GesturesOnTheDisplayReachTheParametersWithinTheirRangesAndGrids)
{
    using Fixture = EditorMouse;
    const auto nothing = [] (Fixture&) {};
    // Returns a setup for a table row. The values are captured by copy, because the setup runs
    // after this call has returned.
    const auto detectorRange = [] (float low, float high) {
        return [low, high] (Fixture& f) {
            // The editor keeps its two detector-range switches exclusive.
            f.setParameter ("sameasbell", 0.0f);
            f.setParameter ("customfreqs", 1.0f);
            f.setParameter ("lowfreq", low);
            f.setParameter ("highfreq", high);
        };
    };
    const auto q1 = [] (float q) { return [q] (Fixture& f) { f.setParameter ("q1", q); }; };

    // Defaults: bands at 80, 400, 2000 and 8000 Hz and 0 dB, band 1 on, no detector range.
    // clang-format off
    const struct
    {
        const char* what;
        std::function<void (Fixture&)> setup;
        // A function and not a finished list, because the points depend on the size of the
        // display, which exists only once openWith() has run.
        std::function<std::vector<Step> (Fixture&)> gesture;
        // With bands counted from 0, a click on the handle of band b leaves 9 + b, a drag 5 + b
        // and a double click 15 + b. The drags of band 2 therefore expect 7.
        int code;
        int selectedBell;
        std::vector<Expected> expected;
    } cases[] = {
        { "click on a handle selects its band", nothing,
          [] (Fixture& f) { return std::vector<Step> { down (f.at (400.0f, 0.0f)), up() }; },
          10, 1, { { "freq2", 400.0f, 0.0f }, { "gain2", 0.0f, 0.0f }, { "bypass", 0.0f, 0.0f } } },
        { "drag moves a band in frequency and gain", nothing,
          [] (Fixture& f) { return std::vector<Step> { down (f.at (2000.0f, 0.0f)), drag (f.at (2000.0f, 0.0f)), drag (f.at (3100.0f, -2.35f)), up() }; },
          7, 2, { { "freq3", 3100.0f, 0.02f }, { "gain3", -2.35f, 0.05f }, { "bypass", 0.0f, 0.0f } } },
        { "drag beyond the top left edge stops at 21 Hz and +3 dB", nothing,
          [] (Fixture& f) { return std::vector<Step> { down (f.at (2000.0f, 0.0f)), drag (f.at (2000.0f, 0.0f)), drag (f.fraction (-0.2f, -0.2f)), up() }; },
          7, 2, { { "freq3", 21.0f, 0.0f }, { "gain3", 3.0f, 0.0f } } },
        { "drag beyond the bottom right edge stops at 21.2 kHz and -6 dB", nothing,
          [] (Fixture& f) { return std::vector<Step> { down (f.at (2000.0f, 0.0f)), drag (f.at (2000.0f, 0.0f)), drag (f.fraction (1.2f, 1.2f)), up() }; },
          7, 2, { { "freq3", 21200.0f, 0.0f }, { "gain3", -6.0f, 0.0f } } },
        { "wheel up raises the selected band's Q by 15 %", q1 (2.0f),
          [] (Fixture&) { return std::vector<Step> { wheel (0.25f) }; }, 13, 0, { { "q1", 2.3f, 0.001f } } },
        { "wheel down at the Q range's start stays there", q1 (0.1f),
          [] (Fixture&) { return std::vector<Step> { wheel (-0.25f) }; }, 14, 0, { { "q1", 0.1f, 0.001f } } },
        { "wheel up near the Q range's end stops at it", q1 (9.9f),
          [] (Fixture&) { return std::vector<Step> { wheel (0.25f) }; }, 13, 0, { { "q1", 10.0f, 0.0f } } },
        { "a horizontal-only wheel movement lowers Q", q1 (2.0f),
          [] (Fixture&) { return std::vector<Step> { { Step::wheel } }; }, 14, 0, { { "q1", 1.7f, 0.001f } } },
        { "double click on a handle switches its band once", nothing,
          [] (Fixture& f)
          {
              // Both presses also hit the handle, yet the code that remains must be the double
              // click's, 15 + 3 = 18. Band 4 starts switched off, so a second switching would end
              // at 0 and fail the row.
              const auto p = f.at (8000.0f, 0.0f);
              return std::vector<Step> { down (p), up(), down (p), doubleClick (p), up() };
          },
          18, 3, { { "bell4on", 1.0f, 0.0f }, { "bypass", 0.0f, 0.0f } } },
        { "click on empty ground switches bypass on", nothing,
          [] (Fixture& f) { return std::vector<Step> { down (f.at (40.0f, -5.0f)), up() }; }, 1, 0, { { "bypass", 1.0f, 0.0f } } },
        { "while bypassed a click on a handle switches bypass off and selects nothing",
          [] (Fixture& f) { f.setParameter ("bypass", 1.0f); },
          [] (Fixture& f) { return std::vector<Step> { down (f.at (400.0f, 0.0f)), up() }; }, 1, 0, { { "bypass", 0.0f, 0.0f } } },
        { "without the detector range a click on a marker's place switches bypass",
          [] (Fixture& f) { f.setParameter ("lowfreq", 100.0f); },
          [] (Fixture& f) { return std::vector<Step> { down (f.at (100.0f, -5.0f)), up() }; },
          1, 0, { { "bypass", 1.0f, 0.0f }, { "lowfreq", 100.0f, 0.0f } } },
        { "dragging the low marker pushes the high one up an octave", detectorRange (100.0f, 1000.0f),
          [] (Fixture& f) { return std::vector<Step> { down (f.at (100.0f, -5.0f)), drag (f.at (100.0f, -5.0f)), drag (f.at (600.0f, -5.0f)), up() }; },
          2, -1, { { "lowfreq", 600.0f, 0.02f }, { "highfreq", 1200.0f, 0.02f } } },
        { "the low marker dragged beyond the right edge stops at the ranges' ends", detectorRange (100.0f, 1000.0f),
          [] (Fixture& f) { return std::vector<Step> { down (f.at (100.0f, -5.0f)), drag (f.at (100.0f, -5.0f)), drag (f.fraction (1.2f, 0.7f)), up() }; },
          2, -1, { { "lowfreq", 10600.0f, 0.0f }, { "highfreq", 21200.0f, 0.0f } } },
        { "dragging the high marker pushes the low one down an octave", detectorRange (200.0f, 5000.0f),
          [] (Fixture& f) { return std::vector<Step> { down (f.at (5000.0f, -5.0f)), drag (f.at (5000.0f, -5.0f)), drag (f.at (300.0f, -5.0f)), up() }; },
          3, -1, { { "highfreq", 300.0f, 0.02f }, { "lowfreq", 150.0f, 0.02f } } },
        { "the high marker dragged beyond the left edge stops at the ranges' starts", detectorRange (200.0f, 5000.0f),
          [] (Fixture& f) { return std::vector<Step> { down (f.at (5000.0f, -5.0f)), drag (f.at (5000.0f, -5.0f)), drag (f.fraction (-0.2f, 0.7f)), up() }; },
          3, -1, { { "highfreq", 42.0f, 0.0f }, { "lowfreq", 21.0f, 0.0f } } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        openWith (W::wrapperType_VST3, c.setup);
        perform (c.gesture (*this));

        // The code shows what the display made of the gesture, the checks after it what the editor
        // made of the code. Together they tell on which side a failure lies.
        EXPECT_EQ (editor->spectralMeter.eventCode, c.code);
        EXPECT_EQ (editor->selectedBell, c.selectedBell);
        // The small fixed part of the tolerance leaves room for rounding where the relative part
        // is zero, as for an expected value of 0.
        for (const auto& e : c.expected)
            EXPECT_NEAR (parameter (e.id), e.value, std::abs (e.value) * e.tolerance + 1.0e-4f) << e.id;

        // Covers the parameters that the row does not name as well, so a gesture that spoils
        // another one is noticed.
        presettest::expectAllParametersFiniteAndInRange (*processor);
        for (auto* param : processor->getParameters())
        {
            // The processor lists its parameters by their base class, which offers neither id nor
            // range. An entry of another kind is passed over.
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            {
                EXPECT_TRUE (onGrid (*processor, ranged->paramID)) << ranged->paramID << " " << parameter (ranged->paramID);
            }
        }
    }
}

// The same click is made in each build. Where the caption is no switch, the click counts as one on
// empty ground: it leaves code 1, switches bypass and keeps band 0 selected. In the Audio Unit it
// leaves code 4, switches the sidechain and clears the band.
TEST_F (EditorMouse, TheSidechainCaptionIsASwitchOnlyInTheAudioUnitBuild)
{
    const struct
    {
        W::WrapperType type;
        bool captionSwitches;
    } cases[] = { { W::wrapperType_AudioUnit, true }, { W::wrapperType_VST3, false }, { W::wrapperType_AAX, false }, { W::wrapperType_Standalone, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (W::getWrapperTypeDescription (c.type));
        openWith (c.type, [] (EditorMouse&) {});
        // Read before the click, so that the check holds whichever state the sidechain starts in.
        const auto sidechainBefore = parameter ("sidechain");
        perform ({ down (fraction (0.1f, 0.91f)), up() });

        EXPECT_EQ (editor->spectralMeter.eventCode, c.captionSwitches ? 4 : 1);
        EXPECT_EQ (parameter ("sidechain"), c.captionSwitches ? 1.0f - sidechainBefore : sidechainBefore);
        EXPECT_EQ (parameter ("bypass"), c.captionSwitches ? 0.0f : 1.0f);
        EXPECT_EQ (editor->selectedBell, c.captionSwitches ? -1 : 0);
    }
}
