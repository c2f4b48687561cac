/*
 * Connects the window's controls, meter and presets to the processor. User input travels through
 * parameter attachments: knobs and switches write directly, while keys and meter events are turned
 * into changes of those same controls. In the other direction timerCallback copies the processor's
 * values into spectralMeter and the captions. selectedBell, 0 to 3 or -1 for no band, ties these
 * paths together: updateBellControls turns it into visible controls and the timer passes it to the
 * processor. The constructor must lay the controls out at canvas size before it opens the window
 * at the stored size.
 */
#include "KavellaEQAudioProcessorEditor.h"

#include "EditorLayout.h"
#include "MeterEvent.h"

#include <cmath>

namespace
{
// Enough for single values that are only shown or remembered. The flags that announce other data,
// such as layoutChanged, stateRestored and resyncRequest, use acquire or release where their order
// against that data matters.
constexpr auto relaxed = std::memory_order_relaxed;

juce::Colour rgba (float r, float g, float b, float a)
{
    return juce::Colour::fromFloatRGBA (r, g, b, a);
}

juce::String makeupText (bool on)
{
    return on ? "LUFS matched" : "LUFS unmatched";
}

void place (juce::Component& c, const EditorLayout::Box& box, float W, float H)
{
    c.setBounds (EditorLayout::bounds (box, W, H));
}
} // namespace

KavellaEQAudioProcessorEditor::KavellaEQAudioProcessorEditor (KavellaEQAudioProcessor& p, juce::AudioProcessorValueTreeState& state,
                                                              const juce::File& presetBaseFolder)
    : AudioProcessorEditor (&p),
      audioProcessor (p),
      valueTreeState (state)
{
    setResizable (true, true);

    // Every resize below runs resized(), which writes the window size back into these two.
    const int storedWidth = audioProcessor.uiWidth.load (relaxed);
    const int storedHeight = audioProcessor.uiHeight.load (relaxed);

    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    getConstrainer()->setFixedAspectRatio (aspectRatio);

    // layoutComponents takes its sizes from the window, so the window must have the canvas size
    // when it runs. Later sizes change only the canvas's transform.
    setSize ((int) EditorLayout::canvasWidth, (int) EditorLayout::canvasHeight);
    scaler.setBounds (0, 0, (int) EditorLayout::canvasWidth, (int) EditorLayout::canvasHeight);
    layoutComponents();

    // A damaged or hostile state may hold any size: open within the limits at the canvas's ratio.
    // A size a host left, off the ratio only by its rounding to whole pixels, is kept as it is, so
    // the window does not creep by a pixel with every project load.
    juce::Rectangle<int> opening (0, 0, storedWidth, storedHeight);
    if (! isAcceptableWindowSize (storedWidth, storedHeight))
        getConstrainer()->checkBounds (opening, getLocalBounds(), {}, false, false, false, false);
    // An accepted size passes through unchanged; otherwise checkBounds has altered the rectangle
    // in place. setSize itself does not consult the constrainer.
    setSize (opening.getWidth(), opening.getHeight());
    scaler.setTransform (juce::AffineTransform::scale ((float) getWidth() * canvasScalePerPixel));

    presetFolder = PresetFiles::choosePresetFolder (presetBaseFolder);
    // The editor owns the chooser, and a chooser destroyed unfinished never calls back.
    launchDialog = [this] (juce::FileChooser& chooser, int dialogFlags)
    {
        chooser.launchAsync (dialogFlags, [this] (const juce::FileChooser& done) { savePresetCallback (done); });
    };
    askToReplace = [this] (const juce::File& existing, std::function<void (bool)> answer)
    {
        showReplaceQuestion (existing, std::move (answer));
    };

    setLookAndFeel (&lafMain);
    lafCustom.textOnColour = rgba (0.15f, 0.2f, 0.5f, 0.95f);
    lafMakeup.textOnColour = rgba (0.17f, 0.17f, 0.17f, 1.0f);
    lafMakeup.textOffColour = rgba (0.32f, 0.32f, 0.32f, 1.0f);

    // The selection and the channel count must be known before initWidgets, which decides from
    // them whose controls are visible and whether the side switches show.
    selectedBell = audioProcessor.selectedBell.load (relaxed);
    // Without an input bus the count is 0, and timerCallback then copies no mid or side values
    // until a layout change brings another count.
    numChannels = audioProcessor.getBusCount (true) > 0 ? audioProcessor.getChannelCountOfBus (true, 0) : 0;
    spectralMeter.numChannels = numChannels;

    initWidgets();
    startTimerHz (refreshHz);
}

// Switching the listen toggle off with a notification lets its attachment write the parameter, so
// this has to happen while the attachment still exists.
KavellaEQAudioProcessorEditor::~KavellaEQAudioProcessorEditor()
{
    // Listening to the detector makes no sense without the window that shows it.
    if (audioProcessor.listenOn.load (relaxed) != 0)
        listenButton.button.setToggleState (false, juce::sendNotification);

    stopTimer();
    // lafMain is a member of this editor, so the component has to let go of it before the members
    // are destroyed.
    setLookAndFeel (nullptr);
}

// Builds the control tree. Everything except the canvas is a child of scaler, so one transform
// scales it all. The controls of all four bands are created here and lie on top of each other;
// updateBellControls at the end leaves at most one band's set visible.
void KavellaEQAudioProcessorEditor::initWidgets()
{
    addAndMakeVisible (scaler);
    scaler.addAndMakeVisible (spectralMeter);
    spectralMeter.addChangeListener (this);

    if (audioProcessor.wrapperType == juce::AudioProcessor::wrapperType_AudioUnit)
        spectralMeter.clickSidechainCaption = 1;

    // The editor is its own key listener, so it needs the focus for keyPressed to hear the arrow
    // and B keys.
    setWantsKeyboardFocus (true);
    addKeyListener (this);

    scaler.addAndMakeVisible (presetBox);
    // A focused combo box would take the arrow keys to step through its items, and they are meant
    // for selecting bands.
    presetBox.setWantsKeyboardFocus (false);
    presetBox.onChange = [this] { PresetComboChanged(); };
    presetBox.setTextWhenNothingSelected (audioProcessor.getPresetName());
    presetBox.setTextWhenNoChoicesAvailable ("No presets found");
    refreshPresetList();

    setupKnob (lookaheadKnob, true, scaler, valueTreeState, lafLookahead, "lookahead");
    // Both edge knobs stay hidden. changeListenerCallback moves them when a marker is dragged in
    // the meter, and their attachments carry the values to the parameters.
    setupKnobWithPopup (lowFreqKnob, false, scaler, valueTreeState, lafMain, "lowfreq");
    setupKnobWithPopup (highFreqKnob, false, scaler, valueTreeState, lafMain, "highfreq");
    for (int b = 0; b < 4; ++b)
    {
        auto& k = bandKnobs[b];
        setupKnob (k.gain, true, scaler, valueTreeState, lafGain, KavellaEQAudioProcessor::bandParameterID ("gain", b));
        setupKnob (k.freq, true, scaler, valueTreeState, lafFreq, KavellaEQAudioProcessor::bandParameterID ("freq", b));
        setupKnob (k.q, true, scaler, valueTreeState, lafQ, KavellaEQAudioProcessor::bandParameterID ("q", b));
        setupKnob (k.attack, true, scaler, valueTreeState, lafAttack, KavellaEQAudioProcessor::bandParameterID ("attack", b));
        setupKnob (k.release, true, scaler, valueTreeState, lafRelease, KavellaEQAudioProcessor::bandParameterID ("release", b));
    }

    lafLookahead.knobColour = rgba (1.0f, 0.7f, 0.0f, 0.7f);
    lafMid.buttonColour = rgba (0.0f, 1.0f, 1.0f, 0.7f);
    lafSide.buttonColour = rgba (1.0f, 0.0f, 0.7f, 0.7f);
    lafOn.buttonColour = rgba (0.0f, 1.0f, 0.0f, 0.7f);
    lafDyn.buttonColour = rgba (0.0f, 1.0f, 0.0f, 0.7f);

    for (int b = 0; b < 4; ++b)
        setupToggle (bandSwitches[b].on, true, scaler, *this, valueTreeState, lafOn, "On", KavellaEQAudioProcessor::bandParameterID ("bell", b, "on"));
    // A dyn parameter that is already on calls buttonClicked, and through it updateBellControls,
    // from inside this loop, before the side and mid switches have been added.
    for (int b = 0; b < 4; ++b)
        setupToggle (bandSwitches[b].dyn, true, scaler, *this, valueTreeState, lafDyn, "Dyn", KavellaEQAudioProcessor::bandParameterID ("bell", b, "dyn"));
    for (int b = 0; b < 4; ++b)
        setupToggle (bandSwitches[b].side, numChannels >= 2, scaler, *this, valueTreeState, lafSide, "S", KavellaEQAudioProcessor::bandParameterID ("bell", b, "s"));
    for (int b = 0; b < 4; ++b)
        setupToggle (bandSwitches[b].mid, true, scaler, *this, valueTreeState, lafMid, "M", KavellaEQAudioProcessor::bandParameterID ("bell", b, "m"));

    // The toggle is still off when this text is chosen, so it starts as "LUFS unmatched". If the
    // parameter is on, the attachment's first update reaches buttonClicked, which replaces it.
    setupToggle (makeupButton, true, scaler, *this, valueTreeState, lafMakeup, makeupText (makeupButton.button.getToggleState()), "makeup");
    setupToggle (customFreqsButton, true, scaler, *this, valueTreeState, lafCustom, "Custom", "customfreqs");
    setupToggle (sameAsBellButton, true, scaler, *this, valueTreeState, lafMain, "Same as bell", "sameasbell");

    // Joining the group while both are on switches the first one, and its parameter, off.
    customFreqsButton.button.setRadioGroupId (1, juce::sendNotification);
    sameAsBellButton.button.setRadioGroupId (1, juce::sendNotification);

    setupToggle (listenButton, true, scaler, *this, valueTreeState, lafListen, "Ln", "listen");
    // The bypass and sidechain buttons are never laid out or shown. They exist so that a key or a
    // meter event can click them and so reach the listener and the attachment like any other
    // switch.
    setupToggle (bypassButton, false, scaler, *this, valueTreeState, lafMain, "Bypass", "bypass");
    setupToggle (sidechainButton, false, scaler, *this, valueTreeState, lafMain, "SIDECHAIN", "sidechain");

    setupPlainButton (logoButton, scaler, *this, lafInvisible);
    // Clicks do not toggle this button; the attachment mirrors the parameter in its toggle state,
    // which timerCallback reads when it decides on the sidechain hint.
    logoButton.attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (valueTreeState, "SCdisableVST", logoButton);

    scaler.addAndMakeVisible (inDisplay);
    scaler.addAndMakeVisible (outDisplay);

    // Needed even if a dyn switch has already triggered this call: switches added after that were
    // made visible for every band.
    updateBellControls();
}

// Places every control once, in canvas units. The boxes are fractions of the window, which is 780
// x 450 at this moment: the Q knob's centre lies at 0.749 * 780 = 584.2 and its width is 70.2, so
// it starts at x = 549 and is 70 wide.
void KavellaEQAudioProcessorEditor::layoutComponents()
{
    namespace L = EditorLayout;
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    place (spectralMeter, L::spectralMeter, W, H);
    place (logoButton, L::logoButton, W, H);
    place (presetBox, L::presetBox, W, H);
    place (sameAsBellButton.button, L::sameAsBellButton, W, H);
    place (customFreqsButton.button, L::customFreqsButton, W, H);
    place (listenButton.button, L::listenButton, W, H);
    place (makeupButton.button, L::makeupButton, W, H);
    place (inDisplay, L::inDisplay, W, H);
    place (outDisplay, L::outDisplay, W, H);
    place (lookaheadKnob.slider, L::lookaheadKnob, W, H);

    // All bands share the same boxes, so switching bands means changing visibility and nothing
    // moves.
    for (int b = 0; b < 4; ++b)
    {
        place (bandKnobs[b].gain.slider, L::gainKnob, W, H);
        place (bandKnobs[b].freq.slider, L::freqKnob, W, H);
        place (bandKnobs[b].q.slider, L::qKnob, W, H);
        place (bandKnobs[b].release.slider, L::releaseKnob, W, H);
        place (bandKnobs[b].attack.slider, L::attackKnob, W, H);
        place (bandSwitches[b].mid.button, L::midSwitch, W, H);
        place (bandSwitches[b].side.button, L::sideSwitch, W, H);
        place (bandSwitches[b].on.button, L::onSwitch, W, H);
        place (bandSwitches[b].dyn.button, L::dynSwitch, W, H);
    }
}

void KavellaEQAudioProcessorEditor::paint (juce::Graphics&)
{
    // The canvas paints the background and covers the whole window.
}

// Runs on every change of the window size. The stored size is what the next editor opens with. The
// scale follows the width alone, because the fixed aspect ratio lets the height follow.
void KavellaEQAudioProcessorEditor::resized()
{
    const int w = getWidth();
    audioProcessor.uiWidth.store (w, relaxed);
    audioProcessor.uiHeight.store (getHeight(), relaxed);
    scaler.setTransform (juce::AffineTransform::scale ((float) w * canvasScalePerPixel));
}

bool KavellaEQAudioProcessorEditor::isAcceptableWindowSize (int width, int height) noexcept
{
    // Within a pixel of the height the width gives at 780 : 450.
    const auto offRatio = std::abs ((juce::int64) height * 780 - (juce::int64) width * 450);
    // At a width of 780, a height of 451 is off by 780 and passes, while 452 is off by 1560 and
    // fails. The products are formed before the limits are checked, so they are 64-bit to hold for
    // any stored pair of ints.
    return width >= minimumWidth && width <= maximumWidth && height >= minimumHeight && height <= maximumHeight
           && offRatio <= 780;
}

//==============================================================================
int KavellaEQAudioProcessorEditor::refreshRateForPaintTime (double paintMs) noexcept
{
    if (! (paintMs <= 2.1)) // a paint time that is not a number counts as slow
        return 15;
    // A bound belongs to the faster side: exactly 1.3 ms gives 30 Hz, and exactly 2.1 ms gives 24.
    if (paintMs > 1.3)
        return 24;
    if (paintMs > 1.0)
        return 30;
    if (paintMs > 0.8)
        return 40;
    return 60;
}

int KavellaEQAudioProcessorEditor::historyLengthForRate (int rateHz) noexcept
{
    // 0.44444445 s of frames, at most the 20 the display's rings hold.
    auto h = (int) ((float) rateHz * 0.44444445f);
    // 60 Hz gives 26 frames and is cut to 20; 40 Hz gives 17, 30 Hz 13 and 24 Hz 10.
    if (h > 20)
        h = 20;
    // 15 Hz, the slowest rate refreshRateForPaintTime returns, gives 6 and is kept; the floor of 5
    // is for rates below that.
    if (h < 6)
        h = 5;
    return h;
}

// One display tick. It first takes up changes of layout and selection, then fills the meter's own
// copies of the processor's values and asks for a repaint, and last updates the slower read-outs,
// the frame rate and the captions.
void KavellaEQAudioProcessorEditor::timerCallback()
{
    auto& P = audioProcessor;
    auto& M = spectralMeter;

    // The acquire load keeps the read of detectorChannels after the read of the flag. The side
    // switch of the selected band appears or disappears here without a full updateBellControls.
    if (P.layoutChanged.load (std::memory_order_acquire) != 0)
    {
        numChannels = P.detectorChannels.load (relaxed);
        M.numChannels = numChannels;
        for (int b = 0; b < 4; ++b)
            bandSwitches[b].side.button.setVisible (selectedBell == b && numChannels >= 2);
        P.layoutChanged.store (0, relaxed);
    }

    // How many channel groups carry values: one channel fills only the mid row, two or more fill
    // mid and side. Six channels still give 2, the number of rows written below.
    const int groups = juce::jlimit (0, 2, numChannels);

    M.bypassOn = P.bypassOn.load (relaxed);
    M.lowFreqCurrent = P.lowFreqCurrent.load (relaxed);
    M.highFreqCurrent = P.highFreqCurrent.load (relaxed);
    for (int b = 0; b < 4; ++b)
    {
        if (groups > 0)
            M.blend[0][b] = P.midBlend[b].load (relaxed);
        if (groups > 1)
            M.blend[1][b] = P.sideBlend[b].load (relaxed);

        M.bandResponseDb[b] = P.bandResponseDb[b];
        M.bellFreq[b] = P.bellFreq[b].load (relaxed);
        M.bellGainDb[b] = P.bellGainDb[b].load (relaxed);
        M.bellQ[b] = P.bellQ[b].load (relaxed);
        M.attackMs[b] = P.bellDynamics[b].attackMs.load (relaxed);
        M.releaseMs[b] = P.bellDynamics[b].releaseMs.load (relaxed);
        M.bellOn[b] = P.bellOn[b].load (relaxed);
    }

    // A state restored by the host brings its band; otherwise the processor follows the editor.
    if (P.stateRestored.exchange (0, std::memory_order_acquire) != 0)
    {
        // The exchange cleared the flag in the same step that read it, so a restore arriving from
        // here on raises it again and is taken up at the next tick.
        selectedBell = P.selectedBell.load (relaxed);
        updateBellControls();
    }
    else
    {
        // Keys, meter events and presets change only the editor's copy; this is where the
        // processor learns of it.
        P.selectedBell.store (selectedBell, relaxed);
    }
    M.selectedBell = selectedBell;

    M.customFreqs = P.customFreqs.load (relaxed);
    M.responseX = P.responseX;
    for (int b = 0; b < 4; ++b)
    {
        if (groups > 0)
            M.bandOnChannel[0][b] = P.bellMidOn[b].load (relaxed);
        if (groups > 1)
            M.bandOnChannel[1][b] = P.bellSideOn[b].load (relaxed);
    }

    P.mainAnalyzer.updateDisplay();
    M.mainPoints = P.mainAnalyzer.points;
    M.mainPointsLock = &P.mainAnalyzer.getDisplayLock();
    const int sidechainActive = P.sidechainActive.load (relaxed);
    M.sidechainActive = sidechainActive;

    // The hint is limited to VST3 with a sidechain on offer that is not active, and the next line
    // also wants the logo button's toggle state on.
    const bool hintApplies = P.wrapperType == juce::AudioProcessor::wrapperType_VST3
                             && P.sidechainAvailable.load (relaxed) != 0 && sidechainActive == 0;
    M.showSidechainHint = hintApplies && logoButton.getToggleState() ? 1 : 0;

    // The look-ahead knob takes the meter's colour for the signal in use, internal or external, at
    // half its opacity while bypassed.
    auto lookaheadColour = M.internalColour;
    if (sidechainActive != 0)
    {
        P.sidechainAnalyzer.updateDisplay();
        M.sidechainPoints = P.sidechainAnalyzer.points;
        M.sidechainPointsLock = &P.sidechainAnalyzer.getDisplayLock();
        lookaheadColour = M.externalColour;
    }
    if (M.bypassOn != 0)
        lookaheadColour = lookaheadColour.withMultipliedAlpha (0.5f);
    lafLookahead.knobColour = lookaheadColour;

    M.firstUsedRecord = P.mainAnalyzer.firstUsedRecord.load (relaxed);
    M.repaint();

    // About ten times a second, in whole ticks: every 6th at 60 Hz, every 2nd at 24 Hz and every
    // one at 15 Hz. A rate below 10 would make the divisor zero, so chooseRefreshRate must not be
    // given such a rate.
    if (tickCount % (refreshHz / 10) == 0)
        refreshReadout();

    // About once a second. While bypassed, the rate stays as it was.
    if (tickCount % refreshHz == 0 && M.bypassOn == 0)
        chooseRefreshRate();

    ++tickCount;

    lafLookahead.caption = juce::String ((float) lookaheadKnob.slider.getValue(), 1) + "ms look-ahead";

    // The cast turns -1 into a huge number, so one comparison rejects both no selection and an
    // index past the last band before the arrays are read.
    if ((unsigned int) selectedBell < 4u)
    {
        // Bypass adds 2 to the band's 1 for on or 2 for off, so a band that is off under bypass
        // gives 4. The colours come before the captions because writeBandCaptions repaints the
        // knobs and so shows both.
        setColourMode ((M.bypassOn != 0 ? 2 : 0) + (M.bellOn[selectedBell] != 0 ? 1 : 2));
        writeBandCaptions (selectedBell);
    }
}

// Refreshes one of the two loudness displays per call, in turn, so each changes at half the rate
// of the calls. It also serves as the clock for the repeated resync requests.
void KavellaEQAudioProcessorEditor::refreshReadout()
{
    auto& P = audioProcessor;

    if (nextReadout == 1)
    {
        outDisplay.setText (spectralMeter.bypassOn != 0 ? juce::String ("N/A") : juce::String (P.loudnessOut.load (relaxed), 1));
        outDisplay.repaint();
    }
    else
    {
        inDisplay.setText (juce::String (P.loudnessIn.load (relaxed), 1));
        inDisplay.repaint();
    }
    nextReadout = 1 - nextReadout;

    // loadPreset sets the countdown to 5, so at ten calls a second the requests go on for about
    // half a second after a preset is loaded.
    if (resyncCountdown > 0)
    {
        P.resyncRequest.store (1, std::memory_order_release);
        --resyncCountdown;
    }
}

// Fits the frame rate to the meter's smoothed paint time. Slower painting lowers the rate and
// faster painting raises it again.
void KavellaEQAudioProcessorEditor::chooseRefreshRate()
{
    const int rate = refreshRateForPaintTime (spectralMeter.paintMsSmoothed);
    const int previous = refreshHz;
    refreshHz = rate;

    // The history length, the timer and both analyzers depend on the rate and change together. A
    // drop from 60 to 30 Hz, for example, shortens the history from 20 frames to 13. An unchanged
    // rate leaves the running timer alone.
    if (rate != previous)
    {
        spectralMeter.historyLength = historyLengthForRate (rate);
        startTimerHz (rate);
        audioProcessor.mainAnalyzer.refreshRateHz.store (rate, relaxed);
        audioProcessor.sidechainAnalyzer.refreshRateHz.store (rate, relaxed);
    }
}

// Writes the values of band b into the look-and-feels that draw its knobs. Each kind of knob has
// one look-and-feel for all four bands, which works because only the selected band's knobs are
// visible. b must be 0 to 3.
void KavellaEQAudioProcessorEditor::writeBandCaptions (int b)
{
    auto& P = audioProcessor;
    const float gainDb = P.bellGainDb[b].load (relaxed);
    const float q = P.bellQ[b].load (relaxed);

    // Negative numbers bring their own sign, so only a plus is added: 3 becomes "+3.0dB" and -2.5
    // becomes "-2.5dB".
    lafGain.caption = (gainDb > 0.0f ? "+" : "") + juce::String (gainDb, 1) + "dB";
    lafFreq.caption = SpectralMeter::formatFrequency (P.bellFreq[b].load (relaxed));
    // Two decimals up to 9.97 and one above it, which keeps the caption short: 0.71 shows as "Q:
    // 0.71" and 12.5 as "Q: 12.5".
    lafQ.caption = "Q: " + juce::String (q, q <= 9.97f ? 2 : 1);
    lafAttack.caption = "Att: " + juce::String (spectralMeter.attackMs[b], 1) + "ms";
    lafRelease.caption = "Rel: " + juce::String (spectralMeter.releaseMs[b], 1) + "ms";

    auto& k = bandKnobs[b];
    // A new caption in a look-and-feel does not mark any component for redrawing, so the sliders
    // are repainted explicitly.
    for (auto* knob : { &k.freq, &k.gain, &k.q, &k.attack, &k.release })
        knob->slider.repaint();
}

//==============================================================================
void KavellaEQAudioProcessorEditor::setColourMode (int mode)
{
    // One set of colours for the look-and-feels that the band controls share. The table is static,
    // so it is built once, on the first call.
    struct Mode
    {
        juce::Colour knobs, mid, side, on, dyn;
    };

    // 1 band on, 2 band off, 3 on and bypassed, 4 off and bypassed.
    static const Mode modes[] = {
        { rgba (0.0f, 1.0f, 0.0f, 0.6f), rgba (0.0f, 1.0f, 1.0f, 0.7f), rgba (1.0f, 0.0f, 0.7f, 0.7f), rgba (0.0f, 1.0f, 0.0f, 0.6f), rgba (0.0f, 1.0f, 0.0f, 0.6f) },
        { rgba (0.8f, 0.8f, 0.8f, 0.5f), rgba (0.0f, 1.0f, 1.0f, 0.4f), rgba (1.0f, 0.0f, 0.7f, 0.45f), rgba (0.8f, 0.8f, 0.8f, 1.0f), rgba (0.0f, 1.0f, 0.0f, 0.3f) },
        { rgba (0.0f, 1.0f, 0.0f, 0.3f), rgba (0.0f, 1.0f, 1.0f, 0.35f), rgba (1.0f, 0.0f, 0.7f, 0.35f), rgba (0.0f, 1.0f, 0.0f, 0.3f), rgba (0.0f, 1.0f, 0.0f, 0.3f) },
        { rgba (0.8f, 0.8f, 0.8f, 0.25f), rgba (0.0f, 1.0f, 1.0f, 0.2f), rgba (1.0f, 0.0f, 0.7f, 0.23f), rgba (0.8f, 0.8f, 0.8f, 0.5f), rgba (0.0f, 1.0f, 0.0f, 0.15f) },
    };

    // A repeated mode costs nothing, which matters because timerCallback passes one on every tick.
    // A mode outside 1 to 4 leaves the colours as they are.
    if (mode != colourMode && mode >= 1 && mode <= 4)
    {
        const auto& m = modes[mode - 1];
        for (auto* laf : { &lafGain, &lafFreq, &lafQ, &lafAttack, &lafRelease })
            laf->knobColour = m.knobs;
        lafMid.buttonColour = m.mid;
        lafSide.buttonColour = m.side;
        lafOn.buttonColour = m.on;
        lafDyn.buttonColour = m.dyn;
    }
    colourMode = mode;
}

// Makes visibility agree with selectedBell, the dyn switches and the channel count, and has to be
// called when one of them changes. With -1 no band matches and all band controls are hidden.
void KavellaEQAudioProcessorEditor::updateBellControls()
{
    for (int b = 0; b < 4; ++b)
    {
        const bool selected = selectedBell == b;
        auto& k = bandKnobs[b];
        auto& s = bandSwitches[b];
        // Read from the button and not from the processor, so the answer is already right inside
        // the button's own click callback.
        const bool dynamic = s.dyn.button.getToggleState();

        k.freq.slider.setVisible (selected);
        k.gain.slider.setVisible (selected);
        k.q.slider.setVisible (selected);
        k.attack.slider.setVisible (selected && dynamic);
        k.release.slider.setVisible (selected && dynamic);
        s.mid.button.setVisible (selected);
        s.dyn.button.setVisible (selected);
        s.on.button.setVisible (selected);
        s.side.button.setVisible (selected && numChannels >= 2);
    }
}

// Hears user clicks, triggerClick and toggles changed by an attachment alike. It only updates what
// the window shows, apart from ending listening with bypass; the attachments write the parameters.
void KavellaEQAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &makeupButton.button)
    {
        makeupButton.button.setButtonText (makeupText (makeupButton.button.getToggleState()));
        return;
    }

    if (button == &bypassButton.button)
    {
        if (bypassButton.button.getToggleState())
        {
            // Shown at once, without waiting for refreshReadout to come round to this display.
            outDisplay.setText ("N/A");
        }
        else
        {
            outDisplay.setText (juce::String (audioProcessor.loudnessOut.load (relaxed), 1));
            // Leaving bypass also ends listening. The notification takes the change through the
            // attachment to the parameter.
            if (audioProcessor.listenOn.load (relaxed) != 0)
                listenButton.button.setToggleState (false, juce::sendNotification);
        }
        outDisplay.repaint();
        return;
    }

    // The attack and release knobs are visible only while their band is dynamic. Any other button
    // falls through here with nothing to do.
    for (auto& s : bandSwitches)
        if (button == &s.dyn.button)
            updateBellControls();
}

bool KavellaEQAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.isKeyCode (juce::KeyPress::rightKey))
    {
        // No selection is one of five stops: right goes 0, 1, 2, 3, -1 and back to 0, and left
        // runs the same ring backwards.
        selectedBell = selectedBell < 3 ? selectedBell + 1 : -1;
        updateBellControls();
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::leftKey))
    {
        selectedBell = selectedBell < 0 ? 3 : selectedBell - 1;
        updateBellControls();
        return true;
    }

    // The B key, with or without shift: JUCE on Linux reports the unshifted key by its character,
    // 'b', where Windows gives the key's code 'B' (66) either way.
    if (key.getKeyCode() == 'B' || key.getKeyCode() == 'b')
    {
        // triggerClick posts the click as a message and acts on a hidden button too, so the
        // toggle, buttonClicked and the attachment follow just as for a mouse click.
        bypassButton.button.triggerClick();
        return true;
    }

    return false;
}

void KavellaEQAudioProcessorEditor::mouseMove (const juce::MouseEvent&)
{
    spectralMeter.hovering = 1;
}

void KavellaEQAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    spectralMeter.hovering = 0;
}

//==============================================================================
void KavellaEQAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &spectralMeter)
        return;

    // The meter leaves the event's code and the mouse position in its own fields before it
    // notifies. The band events are ranges of four codes, so the offset from the first one is the
    // band.
    auto& M = spectralMeter;
    const int code = M.eventCode;
    // The slider takes the new value immediately and tells its listeners from a later message, so
    // getValue is up to date below while a quick run of mouse events can merge into one parameter
    // update.
    const auto async = juce::sendNotificationAsync;

    if (code == MeterEvent::toggleBypass)
    {
        bypassButton.button.triggerClick();
    }
    else if (code == MeterEvent::lowMarker)
    {
        // The high edge stays at least an octave above the low one.
        lowFreqKnob.slider.setValue (M.mouseHz, async);
        // Dragging the low edge to 6000 Hz with the high one at 8000 pushes the high one to 12000.
        if (2.0 * M.mouseHz > highFreqKnob.slider.getValue())
            highFreqKnob.slider.setValue (2.0 * M.mouseHz, async);
        // The edges belong to no band, so the band controls make way.
        selectedBell = -1;
        updateBellControls();
    }
    else if (code == MeterEvent::highMarker)
    {
        highFreqKnob.slider.setValue (M.mouseHz, async);
        // The mirror case: the high edge dragged to 100 Hz with the low one at 80 pulls the low
        // one down to 50.
        if (0.5 * M.mouseHz < lowFreqKnob.slider.getValue())
            lowFreqKnob.slider.setValue (0.5 * M.mouseHz, async);
        selectedBell = -1;
        updateBellControls();
    }
    else if (code == MeterEvent::sidechainCaption)
    {
        sidechainButton.button.triggerClick();
        selectedBell = -1;
        updateBellControls();
    }
    else if (code >= MeterEvent::dragBandFirst && code < MeterEvent::dragBandFirst + 4)
    {
        const int b = code - MeterEvent::dragBandFirst;
        selectedBell = b;
        bandKnobs[b].freq.slider.setValue (M.mouseHz, async);
        bandKnobs[b].gain.slider.setValue (M.mouseDb, async);
    }
    else if (code >= MeterEvent::selectBandFirst && code < MeterEvent::selectBandFirst + 4)
    {
        selectedBell = code - MeterEvent::selectBandFirst;
        updateBellControls();
    }
    else if (code == MeterEvent::wheelUp || code == MeterEvent::wheelDown)
    {
        // With no band selected the wheel has nothing to change.
        if ((unsigned int) selectedBell < 4u)
        {
            auto& qSlider = bandKnobs[selectedBell].q.slider;
            const auto q = (float) qSlider.getValue();
            // A step is 15 percent of the current Q, so it feels alike over the whole range: 2
            // goes up to 2.3. Below about 0.067 the fixed 0.01 takes over and keeps the steps from
            // shrinking away.
            const auto step = juce::jmax (0.15f * q, 0.01f);
            qSlider.setValue (code == MeterEvent::wheelUp ? q + step : q - step, async);
        }
    }
    else if (code >= MeterEvent::toggleBandFirst && code < MeterEvent::toggleBandFirst + 4)
    {
        const int b = code - MeterEvent::toggleBandFirst;
        // Switching a band on or off also selects it, so its knobs are at hand.
        selectedBell = b;
        bandSwitches[b].on.button.triggerClick();
        updateBellControls();
    }
}

//==============================================================================
void KavellaEQAudioProcessorEditor::refreshPresetList()
{
    // Cleared without a notification, since rebuilding the menu must not run PresetComboChanged.
    // ID 1 is the save entry and the presets count up from 2.
    presetBox.clear (juce::dontSendNotification);
    presetBox.addItem ("Save as or Delete...", 1);
    presetBox.addSeparator();
    presetBox.addItemList (PresetFiles::presetNames (presetFolder), 2);
}

void KavellaEQAudioProcessorEditor::PresetComboChanged()
{
    // 0 means that no item is selected, as when text is shown that matches no entry.
    const int id = presetBox.getSelectedId();
    if (id <= 0)
        return;

    if (id == 1)
    {
        // The save entry stays selected while the dialog is open; savePresetNamed later rebuilds
        // the menu and thereby clears it.
        openSaveDialog();
        return;
    }

    // IDs count from 1 and indexes from 0, and the separator has no index: the first preset has ID
    // 2 and sits at index 1.
    const auto name = presetBox.getItemText (id - 1);
    audioProcessor.setPresetName (name);
    loadPreset (name);
    presetBox.setTextWhenNothingSelected (name);
    // No item stays selected, so choosing the same preset again loads it again.
    presetBox.setSelectedId (0, juce::dontSendNotification);
}

void KavellaEQAudioProcessorEditor::openSaveDialog()
{
    // The system's own dialog is also where presets are deleted: its title says so.
#if JUCE_MAC
    const juce::String title ("Save as, or <CTRL>-click to delete");
#else
    const juce::String title ("Save as, or delete");
#endif
    // The chooser is a member because it must live until its asynchronous dialog answers. Opening
    // another dialog destroys the previous chooser.
    fileChooser = std::make_unique<juce::FileChooser> (title, presetFolder, juce::String ("*") + PresetFiles::fileExtension, true);
    launchDialog (*fileChooser, saveDialogFlags);
}

void KavellaEQAudioProcessorEditor::savePresetCallback (const juce::FileChooser& chooser)
{
    // A cancelled dialog yields an empty File.
    savePresetAs (chooser.getResult());
}

void KavellaEQAudioProcessorEditor::savePresetAs (const juce::File& chosen)
{
    // Only the name is taken: presets always go into the preset folder, wherever the dialog was.
    const auto name = PresetFiles::nameOfChosenFile (chosen);
    // A name picked in some other folder still gives a target in the preset folder, so the file
    // about to be replaced may be one the dialog never mentioned.
    const auto target = PresetFiles::presetFile (presetFolder, name);

    // The dialog asked only if it returned this very file. Until the answer the menu stays as the
    // open dialog left it, and a no goes back to the dialog.
    if (name.isNotEmpty() && target.exists() && chosen != target)
    {
        // The question is answered later, perhaps after the window has closed. The safe pointer
        // turns null in that case, and the name is captured as a copy because the local one is
        // gone by then.
        askToReplace (target, [safeThis = juce::Component::SafePointer<KavellaEQAudioProcessorEditor> (this), name] (bool replace)
        {
            if (safeThis == nullptr)
                return;
            if (replace)
                safeThis->savePresetNamed (name);
            else
                safeThis->openSaveDialog();
        });
        return;
    }

    savePresetNamed (name);
}

void KavellaEQAudioProcessorEditor::savePresetNamed (const juce::String& name)
{
    if (name.isNotEmpty())
    {
        audioProcessor.setPresetName (name);
        // No file is written if no XML comes back. The selected band is saved with the parameters,
        // and loadPreset restores it.
        if (const auto xml = PresetFiles::createPresetXml (valueTreeState, selectedBell))
            PresetFiles::writePreset (*xml, presetFolder, name);
    }

    // Rebuilt even when nothing was saved, because presets may have been deleted in the dialog.
    refreshPresetList();
    presetBox.setTextWhenNothingSelected (name);
}

void KavellaEQAudioProcessorEditor::showReplaceQuestion (const juce::File& existing, std::function<void (bool)> answer)
{
    // The framework's save dialog asks in these words; the box calls back with 1 for its first button.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon,
                                        TRANS ("File already exists"),
                                        TRANS ("There's already a file called: FLNM").replace ("FLNM", existing.getFullPathName())
                                            + "\n\n"
                                            + TRANS ("Are you sure you want to overwrite it?"),
                                        TRANS ("Overwrite"),
                                        TRANS ("Cancel"),
                                        this,
                                        juce::ModalCallbackFunction::create ([answer = std::move (answer)] (int result)
                                                                             {
                                                                                 // The callback gets 0 for Cancel, so any other
                                                                                 // result counts as a yes.
                                                                                 answer (result != 0);
                                                                             }));
}

// Replaces the whole parameter state with a preset from the preset folder. The state goes in
// first, then the processor and the engine are told to follow it, and last the window and the
// detectors are brought into line.
void KavellaEQAudioProcessorEditor::loadPreset (juce::String name)
{
    if (name.isEmpty())
        return;

    audioProcessor.setPresetName (name);

    const auto tree = PresetFiles::readPreset (PresetFiles::presetFile (presetFolder, name), valueTreeState);
    // A preset that cannot be read gives an invalid tree, and the parameters, the selection and
    // the engine stay as they were.
    if (! tree.isValid())
        return;

    valueTreeState.replaceState (tree);
    // A preset without this property keeps the current band. A value outside 0 to 3 matches no
    // band, so updateBellControls then hides all band controls.
    selectedBell = (int) tree.getProperty ("selectedBell", selectedBell);
    // Has to follow replaceState, so that it works from the new state.
    audioProcessor.syncParametersFromState();

    // The engine re-reads every parameter on its next block, and again on the next five read-out
    // ticks in case a block was already running.
    audioProcessor.resyncRequest.store (1, std::memory_order_release);
    resyncCountdown = 5;

    // Comes after both the new selection and the new parameter state, since it depends on
    // selectedBell and on the dyn switches.
    updateBellControls();

    // Every preset starts its detectors from the same floor. The detectors take it at the start of
    // their next run, so a run under way cannot overwrite it.
    for (auto& detector : audioProcessor.bellDynamics)
        detector.requestFloor (-75.0f);
}
