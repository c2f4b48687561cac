/*
 * Double clicks flip the toggle state with notification, so a bound attachment hears the change;
 * painting draws nothing.
 */
#include "doubleClickButton.h"

doubleClickButton::doubleClickButton()
    : juce::Button ("myButtonName")
{
}

doubleClickButton::~doubleClickButton() = default;

void doubleClickButton::mouseDoubleClick (const juce::MouseEvent&)
{
    setToggleState (! getToggleState(), juce::sendNotification);
}

void doubleClickButton::paintButton (juce::Graphics&, bool, bool) {}
