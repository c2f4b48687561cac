/*
 * Configures knobs and buttons and binds them to the parameter state. An attached control first
 * gets its parent, look and behaviour; its attachment is created last and pushes the parameter's
 * current value into the finished control. Controls do not own their look-and-feel, so the caller
 * must keep it alive for as long as they use it.
 */
#include "EditorWidgets.h"

#include "EditorLayout.h"

namespace
{
void addToParent (juce::Component& child, bool shown, juce::Component& parent)
{
    // A hidden control still becomes a child, so a later setVisible is enough to show it.
    if (shown)
        parent.addAndMakeVisible (child);
    else
        parent.addChildComponent (child);
}

void setupKnobWithPopupChoice (AttachedSlider& knob, bool shown, juce::Component& parent, juce::AudioProcessorValueTreeState& state,
                               juce::LookAndFeel& lookAndFeel, const juce::String& parameterID, bool popup)
{
    auto& slider = knob.slider;
    addToParent (slider, shown, parent);
    // One flag serves both dragging and hovering. The popup lives in the knob's own parent, so it
    // is scaled along with the knob.
    slider.setPopupDisplayEnabled (popup, popup, &parent, 1000);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setLookAndFeel (&lookAndFeel);
    knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, slider);
}
} // namespace

void setupKnob (AttachedSlider& knob, bool shown, juce::Component& parent, juce::AudioProcessorValueTreeState& state,
                juce::LookAndFeel& lookAndFeel, const juce::String& parameterID)
{
    setupKnobWithPopupChoice (knob, shown, parent, state, lookAndFeel, parameterID, false);
}

void setupKnobWithPopup (AttachedSlider& knob, bool shown, juce::Component& parent, juce::AudioProcessorValueTreeState& state,
                         juce::LookAndFeel& lookAndFeel, const juce::String& parameterID)
{
    setupKnobWithPopupChoice (knob, shown, parent, state, lookAndFeel, parameterID, true);
}

void setupToggle (AttachedButton& toggle, bool shown, juce::Component& parent, juce::Button::Listener& listener,
                  juce::AudioProcessorValueTreeState& state, juce::LookAndFeel& lookAndFeel,
                  const juce::String& buttonText, const juce::String& parameterID)
{
    auto& button = toggle.button;
    addToParent (button, shown, parent);
    button.setLookAndFeel (&lookAndFeel);
    button.setButtonText (buttonText);
    button.setClickingTogglesState (true);
    // Starting from off makes the attachment's first update a change exactly when the parameter is
    // on, and only a change notifies the listener.
    button.setToggleState (false, juce::dontSendNotification);
    button.addListener (&listener);
    toggle.attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameterID, button);
}

void setupPlainButton (juce::Button& button, juce::Component& parent, juce::Button::Listener& listener, juce::LookAndFeel& lookAndFeel)
{
    parent.addAndMakeVisible (button);
    button.setLookAndFeel (&lookAndFeel);
    // A click leaves the toggle state as it is.
    button.setClickingTogglesState (false);
    button.addListener (&listener);
}

void setCentredBounds (juce::Component& component, float cx, float cy, float w, float h)
{
    component.setBounds (EditorLayout::centredBounds (cx, cy, w, h));
}
