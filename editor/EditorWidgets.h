#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** A slider with its parameter attachment. The attachment is declared after the slider, so it
    is destroyed first and never outlives the control it is bound to. */
struct AttachedSlider
{
    juce::Slider slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

/** A text switch with its parameter attachment, declared after it for the same reason. */
struct AttachedButton
{
    juce::TextButton button;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
};

/** The five knobs of one band. */
struct BandKnobs
{
    AttachedSlider freq, gain, q, attack, release;
};

/** The four switches of one band. */
struct BandSwitches
{
    AttachedButton mid, side, on, dyn;
};

/** A knob drawn by its look-and-feel without a text box or value popup, attached to parameterID. */
void setupKnob (AttachedSlider& knob, bool shown, juce::Component& parent, juce::AudioProcessorValueTreeState& state,
                juce::LookAndFeel& lookAndFeel, const juce::String& parameterID);

/** As setupKnob, but the value pops up inside the parent while dragging and after 1 s of hovering. */
void setupKnobWithPopup (AttachedSlider& knob, bool shown, juce::Component& parent, juce::AudioProcessorValueTreeState& state,
                         juce::LookAndFeel& lookAndFeel, const juce::String& parameterID);

/** A toggling text switch attached to parameterID. The listener is added before the attachment,
    so it hears the attachment's first update when the parameter is on. */
void setupToggle (AttachedButton& toggle, bool shown, juce::Component& parent, juce::Button::Listener& listener,
                  juce::AudioProcessorValueTreeState& state, juce::LookAndFeel& lookAndFeel,
                  const juce::String& buttonText, const juce::String& parameterID);

/** A visible, non-toggling button without attachment; the caller attaches it if it needs to. */
void setupPlainButton (juce::Button& button, juce::Component& parent, juce::Button::Listener& listener, juce::LookAndFeel& lookAndFeel);

/** Bounds centred on (cx, cy), computed in single precision and truncated toward zero. */
void setCentredBounds (juce::Component& component, float cx, float cy, float w, float h);
