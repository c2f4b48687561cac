/*
 * Builds one component that carries the styled buttons, knobs, preset box and read-outs at their
 * layout positions, renders it in software and checks that each control leaves a mark.
 * Sheet::paint draws the ground that lies under both compared images, so a difference inside a
 * control's box can come only from a child component. The sheet is rendered at scales 1.0 and 1.5
 * and both renders are saved, but only the unscaled one is compared.
 */
#include "RenderSupport.h"

#include <BinaryData.h>
#include <editor/BLaFdigi.h>
#include <editor/BLaFinvisible.h>
#include <editor/BLookAndFeel.h>
#include <editor/BLookAndFeelBig.h>
#include <editor/DigiDisplay.h>
#include <editor/EditorLayout.h>
#include <gtest/gtest.h>

using namespace RenderSupport;

namespace
{
/** The editor's canvas with every look at its place in the layout, as far as the looks go: the
    background picture, the bottom row, one band's knobs and switches, the preset box and the
    read-outs, plus the two film-strip knobs and an open preset menu that the editor hides. */
class Sheet : public juce::Component
{
public:
    Sheet()
    {
        background = juce::ImageFileFormat::loadFrom (BinaryData::background_jpg, (size_t) BinaryData::background_jpgSize);
        lafCustom.textOnColour = juce::Colour::fromFloatRGBA (0.15f, 0.2f, 0.5f, 0.95f);
        lafMakeup.textOnColour = juce::Colour::fromFloatRGBA (0.17f, 0.17f, 0.17f, 1.0f);
        lafMakeup.textOffColour = juce::Colour::fromFloatRGBA (0.32f, 0.32f, 0.32f, 1.0f);
        lafLookahead.knobColour = juce::Colour::fromFloatRGBA (1.0f, 0.7f, 0.0f, 0.7f);
        // Captions and colours belong to the look and not to the slider or button, which is why
        // each of these controls has a look object of its own.
        lafLookahead.caption = "Lookahead 5.0ms";
        lafGain.caption = "-1.5dB";
        lafFreq.caption = "1.25kHz";
        lafQ.caption = "Q 0.71";
        lafAttack.caption = "Att 15.0ms";
        lafRelease.caption = "Rel 120ms";
        lafMid.buttonColour = juce::Colour::fromFloatRGBA (0.0f, 1.0f, 1.0f, 0.7f);
        lafSide.buttonColour = juce::Colour::fromFloatRGBA (1.0f, 0.0f, 0.7f, 0.7f);
        lafOn.buttonColour = juce::Colour::fromFloatRGBA (0.0f, 1.0f, 0.0f, 0.7f);
        lafDyn.buttonColour = juce::Colour::fromFloatRGBA (0.0f, 1.0f, 0.0f, 0.7f);

        using namespace EditorLayout;
        button (sameAsBell, lafMain, "Same as bell", false, sameAsBellButton);
        button (custom, lafCustom, "Custom", true, customFreqsButton);
        button (listen, lafListen, "Ln", true, listenButton);
        button (makeup, lafMakeup, "LUFS matched", true, makeupButton);
        button (mid, lafMid, "M", true, midSwitch);
        button (side, lafSide, "S", false, sideSwitch);
        button (on, lafOn, "On", true, onSwitch);
        button (dyn, lafDyn, "Dyn", false, dynSwitch);
        button (logo, lafInvisible, "logo", false, logoButton);
        knob (lookahead, lafLookahead, lookaheadKnob);
        knob (gain, lafGain, gainKnob);
        knob (freq, lafFreq, freqKnob);
        knob (q, lafQ, qKnob);
        knob (attack, lafAttack, attackKnob);
        knob (release, lafRelease, releaseKnob);

        // These two knobs have no box in the layout, so they are set up by hand. Their range is 0
        // to 1 and their value 0.65, which puts them at 65 % of their travel; the knobs made by
        // knob() keep the slider's default range and value.
        for (auto* strip : { &midKnob, &smallKnob })
        {
            strip->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            strip->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            strip->setRange (0.0, 1.0);
            strip->setValue (0.65);
            addAndMakeVisible (*strip);
        }
        midKnob.setLookAndFeel (&lafMain);
        midKnob.setBounds (60, 120, 97, 97);
        smallKnob.setLookAndFeel (&lafListen);
        smallKnob.setBounds (180, 136, 65, 65);

        // The box is given no items, so the preset name is shown through the text for an empty
        // selection.
        presetBox.setTextWhenNothingSelected ("Warm vocal");
        // The qualifier is needed: inside the class, the plain name presetBox means the combo box
        // member, which hides the layout box of the same name. The same holds for the two displays
        // below.
        presetBox.setBounds (bounds (EditorLayout::presetBox));
        addAndMakeVisible (presetBox);

        inDisplay.setText ("-14.2");
        outDisplay.setText ("N/A");
        inDisplay.setBounds (bounds (EditorLayout::inDisplay));
        outDisplay.setBounds (bounds (EditorLayout::outDisplay));
        addAndMakeVisible (inDisplay);
        addAndMakeVisible (outDisplay);

        // A component without a look of its own takes the one of its nearest parent that has one,
        // so this also styles presetBox.
        setLookAndFeel (&lafMain);
        setSize (780, 450);
    }

    ~Sheet() override
    {
        // The Component base is destroyed after the members, so without this the sheet would still
        // refer to lafMain when that look is deleted, which JUCE asserts against in debug builds.
        setLookAndFeel (nullptr);
        for (auto* child : getChildren())
            child->setLookAndFeel (nullptr);
    }

    // Runs once directly for the bare image and again inside each full render. Anything drawn here
    // is therefore in both images and cancels out in the comparison; the menu is there to be seen
    // in the saved picture.
    void paint (juce::Graphics& g) override
    {
        g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);

        // Stand-in for the display behind the band controls.
        g.setColour (juce::Colour (18, 20, 22));
        g.fillRect (EditorLayout::bounds (EditorLayout::spectralMeter));

        // An open preset menu: background, two items and a separator.
        const juce::Rectangle<int> menu (300, 120, 200, 90);
        // Restores clip and origin at the end of paint. The clip below has to come before the
        // origin moves, because menu is in sheet coordinates: after the move the same rectangle
        // would start at (600, 240) instead of (300, 120).
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (menu); // as the menu's own window would clip it
        g.setOrigin (menu.getPosition());
        lafMain.drawPopupMenuBackground (g, menu.getWidth(), menu.getHeight());
        const char* items[] = { "Default", "Warm vocal", "", "Save preset..." };
        for (int i = 0; i < 4; ++i)
        {
            juce::Graphics::ScopedSaveState itemState (g);
            // An empty text marks the separator, which is 9 high where an item is 24.
            const int h = items[i][0] == 0 ? 9 : 24;
            // The first three rows start at 4, 28 and 52. The last follows the lower separator, at
            // 48 + 4 + 9 = 61, and ends at 85, inside the menu's height of 90.
            const int y = i < 3 ? i * 24 + 4 : 2 * 24 + 4 + 9;
            // Relative to the menu's origin, and undone by itemState after each pass, so the
            // offsets do not add up. Starting at 1 with a width of 198 leaves one unit free on
            // either side.
            g.setOrigin ({ 1, y });
            lafMain.drawPopupMenuItem (g, { 0, 0, menu.getWidth() - 2, h }, items[i][0] == 0, true, false, false,
                                       false, items[i], {}, nullptr, nullptr);
        }
    }

    juce::Rectangle<int> areaOf (const EditorLayout::Box& box) const { return EditorLayout::bounds (box); }

private:
    void button (juce::TextButton& b, juce::LookAndFeel& laf, const juce::String& text, bool state,
                 const EditorLayout::Box& box)
    {
        b.setButtonText (text);
        b.setLookAndFeel (&laf);
        b.setToggleState (state, juce::dontSendNotification);
        b.setBounds (EditorLayout::bounds (box));
        addAndMakeVisible (b);
    }

    void knob (juce::Slider& s, juce::LookAndFeel& laf, const EditorLayout::Box& box)
    {
        s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // Without a text box the slider's whole area is left to the look's rotary drawing.
        s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        s.setLookAndFeel (&laf);
        s.setBounds (EditorLayout::bounds (box));
        addAndMakeVisible (s);
    }

    juce::Image background;
    // The looks are declared before the controls, so the controls are destroyed first.
    BLookAndFeel lafMain, lafCustom, lafMakeup;
    BLookAndFeelBig lafListen;
    BLaFinvisible lafInvisible;
    BLaFdigi lafLookahead, lafGain, lafFreq, lafQ, lafAttack, lafRelease, lafMid, lafSide, lafOn, lafDyn;
    juce::TextButton sameAsBell, custom, listen, makeup, mid, side, on, dyn, logo;
    juce::Slider lookahead, gain, freq, q, attack, release, midKnob, smallKnob;
    juce::ComboBox presetBox;
    DigiDisplay inDisplay, outDisplay;
};
} // namespace

TEST (LookAndFeelSheet, EveryVisibleLookDrawsAtItsCanvasPlaceAndTheLogoButtonLeavesTheArtwork)
{
    Sheet sheet;
    // Calling paint directly leaves the children out, which gives the ground to compare against.
    const auto bare = drawn (780, 450, [&] (juce::Graphics& g) { sheet.paint (g); });

    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        const auto image = rendered (sheet, scale);
        save (image, scale == 1.0f ? "looks_sheet" : "looks_sheet_x1.5");

        // The layout boxes and the bare image are in unscaled units, so their pixels match only at
        // scale 1.
        if (scale != 1.0f)
            continue;

        using namespace EditorLayout;
        for (const auto* box : { &sameAsBellButton, &customFreqsButton, &listenButton, &makeupButton, &midSwitch,
                                 &sideSwitch, &onSwitch, &dynSwitch, &lookaheadKnob, &gainKnob, &freqKnob, &qKnob,
                                 &attackKnob, &releaseKnob, &presetBox, &inDisplay, &outDisplay })
        {
            const auto area = bounds (*box);
            SCOPED_TRACE (area.toString());
            // One differing pixel is enough here: this shows that a control drew something in its
            // box, not that it drew the right thing.
            EXPECT_FALSE (samePixels (image.getClippedImage (area).createCopy(), bare.getClippedImage (area).createCopy()));
        }

        // The logo button is a visible child like the others, yet its look must leave every pixel
        // of the ground as it was.
        const auto logo = bounds (logoButton);
        EXPECT_TRUE (samePixels (image.getClippedImage (logo).createCopy(), bare.getClippedImage (logo).createCopy()));
    }
}
