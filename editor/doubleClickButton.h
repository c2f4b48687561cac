#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** An invisible switch over the maker's logo that toggles only on a double click, so a stray
    click on the logo changes nothing. */
class doubleClickButton : public juce::Button
{
public:
    doubleClickButton();
    ~doubleClickButton() override;

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Set by the editor; destroyed before the button base it is bound to. */
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (doubleClickButton)
};
