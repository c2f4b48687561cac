#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "../engine/KavellaEQAudioProcessor.h"
#include "BLaFdigi.h"
#include "BLaFinvisible.h"
#include "BLookAndFeel.h"
#include "BLookAndFeelBig.h"
#include "DigiDisplay.h"
#include "EditorScaler.h"
#include "EditorWidgets.h"
#include "PresetFiles.h"
#include "SpectralMeter.h"
#include "doubleClickButton.h"

/** The plug-in's window. Every control lives on one 780 x 450 canvas (scaler) that is laid out
    once and scaled uniformly to the window; the window keeps the canvas's aspect ratio.

    The editor follows the engine by polling it on its timer and reaches it only through the
    processor's public fields and its parameter tree; the processor never calls the editor.
    The fields are public so that the tests can check them as the timer leaves them. */
class KavellaEQAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      private juce::Timer,
                                      private juce::Button::Listener,
                                      private juce::ChangeListener,
                                      private juce::KeyListener
{
public:
    /** presetBaseFolder: where the preset folder is made; tests pass a temporary folder. */
    KavellaEQAudioProcessorEditor (KavellaEQAudioProcessor&, juce::AudioProcessorValueTreeState&,
                                   const juce::File& presetBaseFolder = PresetFiles::defaultBaseFolder());
    ~KavellaEQAudioProcessorEditor() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Places every control on the canvas; runs once, with the editor at the canvas size. */
    void layoutComponents();
    /** Shows the selected band's controls and hides every other band's. */
    void updateBellControls();

    static constexpr int minimumWidth = 546, minimumHeight = 315;
    static constexpr int maximumWidth = 1170, maximumHeight = 675;
    /** 780 / 450 in single precision, widened: the ratio the window keeps. */
    static constexpr double aspectRatio = 1.7333333492279053;
    /** 1 / 780 in single precision: canvas units per window pixel at scale 1. */
    static constexpr float canvasScalePerPixel = 0.0012820513f;

    /** True for a size inside the limits and at the canvas's ratio to within a pixel. */
    static bool isAcceptableWindowSize (int width, int height) noexcept;

    /** The refresh rate for a smoothed paint time in ms: slower painting, fewer frames. */
    static int refreshRateForPaintTime (double paintMs) noexcept;
    /** Frames of trail history at a refresh rate: about 0.44 s at every rate. */
    static int historyLengthForRate (int rateHz) noexcept;

    /** What the save dialog's completion does with the file it returned: saves the settings under
        that file's name into the preset folder (an empty file, a cancelled dialog, saves nothing),
        then rebuilds the menu and shows the name.

        A preset of that name that the dialog did not ask about (it asks about the file it
        returns, which may lack the extension or lie in another folder) is replaced only after
        askToReplace says yes; a no opens the dialog again, as the dialog's own question does. */
    void savePresetAs (const juce::File& chosen);

    /** Asks whether the existing preset file may be replaced and hands the answer (true: replace)
        to the callback, now or later. By default it is the framework's own overwrite question in
        an asynchronous box; tests answer it themselves. */
    std::function<void (const juce::File& existing, std::function<void (bool replace)> answer)> askToReplace;

    /** How the save dialog opens: it saves one file and asks before it replaces an existing one.
        The framework's own browser, which Linux falls back on, lists no files without
        canSelectFiles; the system dialogs save a file either way. */
    static constexpr int saveDialogFlags = juce::FileBrowserComponent::saveMode
                                           | juce::FileBrowserComponent::canSelectFiles
                                           | juce::FileBrowserComponent::warnAboutOverwriting;

    /** Shows fileChooser as the save dialog with the given flags; its completion is the editor's.
        By default the chooser's own asynchronous launch; tests without a display record it. */
    std::function<void (juce::FileChooser&, int dialogFlags)> launchDialog;

    juce::File presetFolder;
    std::unique_ptr<juce::FileChooser> fileChooser;
    int numChannels = 2;
    int selectedBell = 0; // 0..3; -1 or above 3: none
    int refreshHz = 45;
    int resyncCountdown = 5;
    KavellaEQAudioProcessor& audioProcessor;
    juce::AudioProcessorValueTreeState& valueTreeState;

    // Look-and-feels before every control, so the controls are destroyed first.
    BLookAndFeel lafMain, lafCustom, lafMakeup;
    BLookAndFeelBig lafListen;
    BLaFinvisible lafInvisible;
    BLaFdigi lafLookahead, lafGain, lafFreq, lafQ, lafAttack, lafRelease, lafMid, lafSide, lafOn, lafDyn;

    AttachedSlider lookaheadKnob;
    BandKnobs bandKnobs[4];
    BandSwitches bandSwitches[4];
    AttachedButton bypassButton, sidechainButton, sameAsBellButton, customFreqsButton, listenButton, makeupButton;
    AttachedSlider lowFreqKnob, highFreqKnob; // hidden proxies of the detector range
    juce::ComboBox presetBox;
    DigiDisplay inDisplay, outDisplay;
    int nextReadout = 0; // 0 input, 1 output
    SpectralMeter spectralMeter;
    EditorScaler scaler;
    doubleClickButton logoButton;
    int tickCount = 0;
    int colourMode = 0;

private:
    friend struct EditorTestAccess;

    void initWidgets();
    void setColourMode (int mode);
    void refreshPresetList();
    void PresetComboChanged();
    void loadPreset (juce::String name);
    void savePresetCallback (const juce::FileChooser& chooser);
    void openSaveDialog();
    void savePresetNamed (const juce::String& name);
    void showReplaceQuestion (const juce::File& existing, std::function<void (bool)> answer);

    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    /** The read-out tick's share of the timer: one loudness read-out and one resync request. */
    void refreshReadout();
    /** The once-a-second share: the rate from the display's paint time. */
    void chooseRefreshRate();
    void writeBandCaptions (int band);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KavellaEQAudioProcessorEditor)
};
