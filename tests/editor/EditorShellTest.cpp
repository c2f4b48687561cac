// The editor's window: which control carries which parameter, where each control lies on the
// canvas, how the canvas follows the window size, and the behaviour of its construction and
// destruction.

#include "EditorFixture.h"

#include <map>
#include <set>

namespace
{
struct Control
{
    juce::String name;
    juce::Component* component;
    juce::String parameterID;
};

// Bands count from 0 in the code but from 1 in labels and parameter IDs, so bandName ("gain", 0)
// gives "gain1".
juce::String bandName (const char* kind, int b)
{
    return juce::String (kind) + juce::String (b + 1);
}

/** Every attached control of the editor with the parameter it must carry. */
std::vector<Control> attachedControls (Editor& e)
{
    // Ten controls exist once; the loop below adds nine for each of the four bands, and 10 + 4 * 9
    // makes the 46 that the first test counts.
    std::vector<Control> list {
        { "lookaheadKnob", &e.lookaheadKnob.slider, "lookahead" },
        { "lowFreqKnob", &e.lowFreqKnob.slider, "lowfreq" },
        { "highFreqKnob", &e.highFreqKnob.slider, "highfreq" },
        { "makeupButton", &e.makeupButton.button, "makeup" },
        { "customFreqsButton", &e.customFreqsButton.button, "customfreqs" },
        { "sameAsBellButton", &e.sameAsBellButton.button, "sameasbell" },
        { "listenButton", &e.listenButton.button, "listen" },
        { "bypassButton", &e.bypassButton.button, "bypass" },
        { "sidechainButton", &e.sidechainButton.button, "sidechain" },
        { "logoButton", &e.logoButton, "SCdisableVST" },
    };
    for (int b = 0; b < 4; ++b)
    {
        auto& k = e.bandKnobs[b];
        auto& s = e.bandSwitches[b];
        list.push_back ({ bandName ("gain knob ", b), &k.gain.slider, bandName ("gain", b) });
        list.push_back ({ bandName ("freq knob ", b), &k.freq.slider, bandName ("freq", b) });
        list.push_back ({ bandName ("q knob ", b), &k.q.slider, bandName ("q", b) });
        list.push_back ({ bandName ("attack knob ", b), &k.attack.slider, bandName ("attack", b) });
        list.push_back ({ bandName ("release knob ", b), &k.release.slider, bandName ("release", b) });
        list.push_back ({ bandName ("On switch ", b), &s.on.button, "bell" + juce::String (b + 1) + "on" });
        list.push_back ({ bandName ("Dyn switch ", b), &s.dyn.button, "bell" + juce::String (b + 1) + "dyn" });
        list.push_back ({ bandName ("S switch ", b), &s.side.button, "bell" + juce::String (b + 1) + "s" });
        list.push_back ({ bandName ("M switch ", b), &s.mid.button, "bell" + juce::String (b + 1) + "m" });
    }
    return list;
}

// Walks the tree depth first and also looks inside the sliders and buttons it finds, so a button
// nested in a slider would be counted on its own. The component passed in is not tested itself,
// and a juce::ComboBox is neither kind, so it stays out.
void collect (juce::Component& c, std::vector<juce::Component*>& out)
{
    for (auto* child : c.getChildren())
    {
        if (dynamic_cast<juce::Slider*> (child) != nullptr || dynamic_cast<juce::Button*> (child) != nullptr)
            out.push_back (child);
        collect (*child, out);
    }
}

// Turns either kind of control into one number, so that a single comparison can tell whether it
// moved. The argument has to be a slider or a button, which holds for whatever collect has listed.
double stateOf (juce::Component* c)
{
    if (auto* s = dynamic_cast<juce::Slider*> (c))
        return s->getValue();
    return dynamic_cast<juce::Button*> (c)->getToggleState() ? 1.0 : 0.0;
}
} // namespace

TEST_F (EditorFixture, EveryParameterMovesExactlyTheOneControlNamedForIt)
{
    auto& e = open();

    std::vector<juce::Component*> inTree;
    collect (e, inTree);
    const auto controls = attachedControls (e);

    // The window holds these 46 controls and no other slider or button.
    EXPECT_EQ (inTree.size(), 46u);
    // Pointers are compared, not names. The tree should hold 46 different components and each has
    // to be in this set, so a control listed twice would leave another one missing.
    std::set<juce::Component*> named;
    for (auto& c : controls)
        named.insert (c.component);
    for (auto* c : inTree)
        EXPECT_EQ (named.count (c), 1u) << c->getName();

    // A set drops duplicates, so 46 entries mean that no ID is used twice. Together with the
    // processor's count of 46 and the null check in the loop below, this leaves no parameter
    // without a control.
    std::set<juce::String> ids;
    for (auto& c : controls)
        ids.insert (c.parameterID);
    EXPECT_EQ (ids.size(), 46u);
    EXPECT_EQ (processor->getParameters().size(), 46);

    for (auto& control : controls)
    {
        SCOPED_TRACE (control.name.toStdString());
        auto* param = processor->parameters.getParameter (control.parameterID);
        ASSERT_NE (param, nullptr);

        // Taken anew on each pass, because the parameters moved by earlier passes are not put
        // back. before[i] belongs to inTree[i].
        std::vector<double> before;
        for (auto* c : inTree)
            before.push_back (stateOf (c));

        // The value is normalised to 0..1 and jumps to the far end, at least half the range away:
        // 0.3 goes to 1, 0.5 goes to 0. A parameter already at one end therefore still moves, and
        // a two-state switch flips.
        const float now = param->getValue();
        param->setValueNotifyingHost (now < 0.5f ? 1.0f : 0.0f);
        editortest::runMessageLoop (5);

        // The two detector range switches exclude each other, so turning one on may turn the other
        // off. The partner is therefore neither required to change nor forbidden to; the remaining
        // controls must stay still.
        const auto radioPartner = control.parameterID == "customfreqs" ? "sameasbell" : control.parameterID == "sameasbell" ? "customfreqs" : "";
        for (size_t i = 0; i < inTree.size(); ++i)
        {
            const bool changed = stateOf (inTree[i]) != before[i];
            const auto it = std::find_if (controls.begin(), controls.end(), [&] (const Control& c) { return c.component == inTree[i]; });
            if (it->component == control.component)
            {
                EXPECT_TRUE (changed) << "its own control did not follow";
            }
            else if (it->parameterID != radioPartner)
            {
                EXPECT_FALSE (changed) << it->name << " followed too";
            }
        }

        // And the way back: the control writes its parameter.
        if (auto* slider = dynamic_cast<juce::Slider*> (control.component))
        {
            // 0.5 is normalised, while the slider works in the parameter's own units, hence the
            // conversion. The synchronous notification lets the parameter be read on the next
            // line, and the 0.02 leaves room for rounding to a step.
            slider->setValue (param->convertFrom0to1 (0.5f), juce::sendNotificationSync);
            EXPECT_NEAR (param->getValue(), 0.5f, 0.02f);
        }
    }
}

TEST_F (EditorFixture, ControlsLieAtTheirCanvasBoundsAndHiddenProxiesStayEmpty)
{
    auto& e = open();

    // canvas is in the scaler's unscaled coordinates. getBounds() leaves transforms out, so these
    // numbers hold at whatever size the window opens. An empty rectangle marks a control that must
    // have no area and stay hidden.
    struct Row
    {
        const char* name;
        juce::Component* component;
        juce::Rectangle<int> canvas;
    };

    std::vector<Row> rows {
        { "spectralMeter", &e.spectralMeter, { 13, 61, 754, 354 } },
        { "logoButton", &e.logoButton, { 655, 6, 117, 38 } },
        { "presetBox", &e.presetBox, { 389, 11, 249, 22 } },
        { "sameAsBellButton", &e.sameAsBellButton.button, { 184, 422, 89, 20 } },
        { "customFreqsButton", &e.customFreqsButton.button, { 278, 422, 58, 20 } },
        { "listenButton", &e.listenButton.button, { 342, 422, 23, 20 } },
        { "makeupButton", &e.makeupButton.button, { 484, 422, 123, 20 } },
        { "inDisplay", &e.inDisplay, { 637, 424, 50, 16 } },
        { "outDisplay", &e.outDisplay, { 690, 424, 50, 16 } },
        { "lookaheadKnob", &e.lookaheadKnob.slider, { 21, 387, 152, 22 } },
        { "lowFreqKnob", &e.lowFreqKnob.slider, {} },
        { "highFreqKnob", &e.highFreqKnob.slider, {} },
        { "bypassButton", &e.bypassButton.button, {} },
        { "sidechainButton", &e.sidechainButton.button, {} },
    };
    // The four bands share the same places, so moving a control means moving it in every band. The
    // switches stand three pixels apart (M ends at 558, S starts at 561), and Dyn ends at 617 + 34
    // = 651, exactly where the attack knob starts.
    for (int b = 0; b < 4; ++b)
    {
        rows.push_back ({ "gain", &e.bandKnobs[b].gain.slider, { 391, 387, 62, 22 } });
        rows.push_back ({ "freq", &e.bandKnobs[b].freq.slider, { 465, 387, 74, 22 } });
        rows.push_back ({ "q", &e.bandKnobs[b].q.slider, { 549, 387, 70, 22 } });
        rows.push_back ({ "release", &e.bandKnobs[b].release.slider, { 647, 387, 117, 22 } });
        rows.push_back ({ "attack", &e.bandKnobs[b].attack.slider, { 651, 367, 109, 22 } });
        rows.push_back ({ "M", &e.bandSwitches[b].mid.button, { 535, 369, 23, 21 } });
        rows.push_back ({ "S", &e.bandSwitches[b].side.button, { 561, 369, 23, 21 } });
        rows.push_back ({ "On", &e.bandSwitches[b].on.button, { 587, 369, 27, 21 } });
        rows.push_back ({ "Dyn", &e.bandSwitches[b].dyn.button, { 617, 369, 34, 21 } });
    }

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.component->getBounds(), row.canvas);
        EXPECT_EQ (row.component->getParentComponent(), &e.scaler);
        if (row.canvas.isEmpty())
        {
            EXPECT_FALSE (row.component->isVisible()) << "hidden proxies are never shown";
        }
    }
    EXPECT_EQ (e.scaler.getBounds(), juce::Rectangle<int> (0, 0, 780, 450));
}

TEST_F (EditorFixture, WindowSizeScalesTheCanvasUniformlyAndStoresTheSize)
{
    auto& e = open();

    struct Case
    {
        int w, h;
    };
    const Case cases[] = { { 546, 315 }, { 780, 450 }, { 1170, 675 }, { 923, 533 } };

    for (auto c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        e.setSize (c.w, c.h);
        // The factor is 1 / 780, the inverse of the canvas width, so 1170 gives 1.5 and the height
        // plays no part. The transforms are compared exactly, so a scale worked out from the
        // height could fail here.
        const float s = (float) c.w * 0.0012820513f;
        EXPECT_EQ (e.scaler.getTransform(), juce::AffineTransform::scale (s));
        EXPECT_EQ (processor->uiWidth.load(), c.w);
        EXPECT_EQ (processor->uiHeight.load(), c.h);

        // The scaled canvas covers the window at the canvas's ratio, and no control moved on it.
        const auto covered = e.getLocalArea (&e.scaler, e.scaler.getLocalBounds());
        // One pixel of slack covers the rounded height: at 923 wide the canvas scales to 532.5
        // while the window has 533.
        EXPECT_NEAR (covered.getWidth(), c.w, 1);
        EXPECT_NEAR (covered.getHeight(), c.h, 1);
        EXPECT_EQ (e.lookaheadKnob.slider.getBounds(), juce::Rectangle<int> (21, 387, 152, 22));
    }
    // This is 780 / 450 held as a float and widened to double; the same quotient worked out in
    // double precision would not compare equal.
    EXPECT_EQ (e.getConstrainer()->getFixedAspectRatio(), 1.7333333492279053);
    // The limits are 0.7 and 1.5 times the canvas: 780 * 0.7 = 546 and 450 * 1.5 = 675.
    EXPECT_EQ (e.getConstrainer()->getMinimumWidth(), 546);
    EXPECT_EQ (e.getConstrainer()->getMaximumHeight(), 675);
}

TEST_F (EditorFixture, StoredSizeOpensClampedIntoTheLimitsAtTheCanvasRatio)
{
    struct Case
    {
        int storedW, storedH, openW, openH;
    };
    // The expected width is the stored one clamped to 546..1170, and the expected height is width
    // * 450 / 780, rounded. 1000 gives 576.9, so 577; 1053 gives 607.5, so the stored 608 stands;
    // 1054 gives 608.1, so 606 is replaced by 608.
    const Case cases[] = {
        { 780, 450, 780, 450 },
        { 1170, 675, 1170, 675 },
        { 546, 315, 546, 315 },
        { 0, 0, 546, 315 },
        { -500, -20, 546, 315 },
        { 100000, 100000, 1170, 675 },
        { 1000, 450, 1000, 577 },   // off the ratio: the height follows the width
        { 1053, 608, 1053, 608 },   // a host's size, off the ratio only by rounding: kept
        { 923, 533, 923, 533 },
        { 1054, 606, 1054, 608 },   // two pixels off: brought back to the ratio
    };

    for (auto c : cases)
    {
        SCOPED_TRACE (juce::String (c.storedW) + "x" + juce::String (c.storedH));
        makeProcessor();
        processor->uiWidth = c.storedW;
        processor->uiHeight = c.storedH;
        auto& e = openEditor();

        EXPECT_EQ (e.getWidth(), c.openW);
        EXPECT_EQ (e.getHeight(), c.openH);
        EXPECT_EQ (e.scaler.getTransform(), juce::AffineTransform::scale ((float) c.openW * 0.0012820513f));
        EXPECT_EQ (processor->uiWidth.load(), c.openW) << "the opened size is what the next state saves";
        EXPECT_EQ (processor->uiHeight.load(), c.openH);
        close();
    }
}

TEST_F (EditorFixture, StoredStateKeepsItsSizeUntilAnEditorOpens)
{
    makeProcessor();
    // Both numbers lie outside the limits an editor enforces. With no editor opened, the width has
    // to come back from the saved state just as it went in, so saving must not clamp it.
    processor->uiWidth = 100000;
    processor->uiHeight = 3;
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("uiWidth"), 100000);
}

TEST_F (EditorFixture, MakeupSwitchTextFollowsItsParameter)
{
    const std::pair<float, const char*> cases[] = { { 1.0f, "LUFS matched" }, { 0.0f, "LUFS unmatched" } };
    for (auto [value, text] : cases)
    {
        SCOPED_TRACE (text);
        makeProcessor();
        setParameter ("makeup", value);
        auto& e = openEditor();
        EXPECT_EQ (e.makeupButton.button.getButtonText(), juce::String (text));

        // A click keeps it in step.
        e.makeupButton.button.triggerClick();
        // triggerClick posts the click as a message, so the loop has to run before the text is
        // read. Starting from 1 the click leads to 0, which is why the two texts swap places in
        // the check below.
        editortest::runMessageLoop();
        EXPECT_EQ (e.makeupButton.button.getButtonText(), juce::String (value > 0.5f ? "LUFS unmatched" : "LUFS matched"));
        close();
    }
}

TEST_F (EditorFixture, DetectorRangeSwitchesAreExclusive)
{
    makeProcessor();
    setParameter ("customfreqs", 1.0f);
    setParameter ("sameasbell", 1.0f);
    auto& e = openEditor();

    EXPECT_EQ (parameter ("customfreqs"), 0.0f) << "both on at opening: Custom is switched off";
    EXPECT_EQ (parameter ("sameasbell"), 1.0f);
    EXPECT_FALSE (e.customFreqsButton.button.getToggleState());

    // Switching Custom on switches Same as bell off; clicking the one that is on leaves it on.
    e.customFreqsButton.button.triggerClick();
    editortest::runMessageLoop();
    EXPECT_EQ (parameter ("customfreqs"), 1.0f);
    EXPECT_EQ (parameter ("sameasbell"), 0.0f);
    // A plain toggle would go back to 0 here and leave both switches off, as sameasbell is already
    // 0.
    e.customFreqsButton.button.triggerClick();
    editortest::runMessageLoop();
    EXPECT_EQ (parameter ("customfreqs"), 1.0f);

    // The host switching one on while the window is open does the same.
    setParameter ("sameasbell", 1.0f);
    EXPECT_EQ (parameter ("customfreqs"), 0.0f);
}

TEST_F (EditorFixture, ClosingTheWindowSwitchesListenOffAndNothingElse)
{
    makeProcessor();
    setParameter ("listen", 1.0f);
    openEditor();
    editor.reset();
    EXPECT_EQ (parameter ("listen"), 0.0f);
    EXPECT_EQ (processor->listenOn.load(), 0);

    juce::MemoryBlock before, after;
    // Listen is already off from the first half, so this round leaves closing nothing to switch.
    // The first state is saved after opening, so that anything opening itself writes is not put
    // down to closing.
    openEditor();
    processor->getStateInformation (before);
    editor.reset();
    processor->getStateInformation (after);
    EXPECT_EQ (before, after) << "with listen off, closing changes no parameter";
}

TEST_F (EditorFixture, LogoTogglesSidechainDisableOnlyOnDoubleClick)
{
    auto& e = open();
    ASSERT_EQ (parameter ("SCdisableVST"), 0.0f);

    e.logoButton.triggerClick();
    editortest::runMessageLoop();
    EXPECT_EQ (parameter ("SCdisableVST"), 0.0f) << "a single click toggles nothing";

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The event is built by hand with a click count of 2 and handed straight to the handler, so
    // the result does not depend on click timing. The second call must bring the parameter back to
    // 0.
    const juce::MouseEvent doubleClick (source, { 5.0f, 5.0f }, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                        &e.logoButton, &e.logoButton, juce::Time::getCurrentTime(), { 5.0f, 5.0f },
                                        juce::Time::getCurrentTime(), 2, false);
    e.logoButton.mouseDoubleClick (doubleClick);
    EXPECT_EQ (parameter ("SCdisableVST"), 1.0f);
    e.logoButton.mouseDoubleClick (doubleClick);
    EXPECT_EQ (parameter ("SCdisableVST"), 0.0f);
}

TEST_F (EditorFixture, OnlyTheAudioUnitBuildMakesTheSidechainCaptionASwitch)
{
    using W = juce::AudioProcessor;
    const std::pair<W::WrapperType, int> cases[] = {
        { W::wrapperType_VST3, 0 }, { W::wrapperType_AudioUnit, 1 }, { W::wrapperType_AAX, 0 }, { W::wrapperType_Standalone, 0 }
    };
    for (auto [type, expected] : cases)
    {
        SCOPED_TRACE (W::getWrapperTypeDescription (type));
        // The wrapper type is given when the processor is made, so each case needs a new
        // processor.
        makeProcessor (type);
        EXPECT_EQ (openEditor().spectralMeter.clickSidechainCaption, expected);
        close();
    }
}

TEST_F (EditorFixture, MonoInputShowsNoSideSwitches)
{
    const std::pair<int, int> cases[] = { { 1, 1 }, { 2, 2 } };
    for (auto [channels, expected] : cases)
    {
        SCOPED_TRACE (channels);
        makeProcessor();
        ASSERT_TRUE (harness::setLayout (*processor, channels, 0));
        auto& e = openEditor();
        EXPECT_EQ (e.numChannels, expected);
        EXPECT_EQ (e.spectralMeter.numChannels, expected);
        // With two channels just one of the four S switches shows, that of the selected band; with
        // one channel none does.
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ (e.bandSwitches[b].side.button.isVisible(), channels == 2 && b == e.selectedBell);
        close();
    }
}

TEST_F (EditorFixture, OpensWithTheStoredBandAndPresetNameAndStartsItsTimerAt45Hz)
{
    makeProcessor();
    processor->selectedBell = 2;
    processor->setPresetName ("Warm Vocal");
    auto& e = openEditor();

    EXPECT_EQ (e.selectedBell, 2);
    // The preset's name is shown as the text for an empty selection, so it can appear without
    // being an item in the list.
    EXPECT_EQ (e.presetBox.getTextWhenNothingSelected(), "Warm Vocal");
    EXPECT_EQ (e.presetBox.getTextWhenNoChoicesAvailable(), "No presets found");
    EXPECT_EQ (e.presetBox.getItemText (0), "Save as or Delete...");
    // Item IDs start at 1 because juce::ComboBox keeps 0 for nothing selected.
    EXPECT_EQ (e.presetBox.getItemId (0), 1);
    EXPECT_TRUE (EditorTestAccess::timerRunning (e));
    // Integer division gives 22 ms, so the timer asks for slightly more than 45 calls a second.
    EXPECT_EQ (EditorTestAccess::timerInterval (e), 1000 / 45);
    EXPECT_TRUE (e.bandKnobs[2].gain.slider.isVisible());
    EXPECT_FALSE (e.bandKnobs[0].gain.slider.isVisible());
    EXPECT_EQ (&e.getLookAndFeel(), &e.lafMain);
}
