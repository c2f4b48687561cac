/*
 * Drives the editor's preset menu, loading and saving against real files in a temporary folder. A
 * test writes preset files or has the editor save them, picks a menu entry as a click would, and
 * compares the processor's parameters, the band shown, the detectors' floors, the resync requests
 * and the preset name. The save dialog and the question about replacing a file are functions that
 * tests swap for their own, or are passed by through calling the completion directly. Files that a
 * test wants in the menu from the start must be written before openWithPresets().
 */
#include "EditorFixture.h"
#include "PresetTestSupport.h"

#include <thread>

using namespace presettest;

namespace
{
/** An editor whose preset folder lies in a temporary folder, never in the user's documents. */
class EditorPresets : public EditorFixture
{
protected:
    // Makes a processor only when there is none, so a test can set up its own beforehand. The new
    // editor is built before the pointer lets go of an old one, which is why tests that open
    // several call close() in between.
    Editor& openWithPresets()
    {
        if (processor == nullptr)
            makeProcessor();
        editor = std::make_unique<Editor> (*processor, processor->parameters, base.folder);
        return *editor;
    }

    // Gives the path and creates nothing. The helpers that write files make the folder themselves,
    // so they work before an editor has been opened.
    juce::File presetFolder() const { return base.folder.getChildFile ("DorvaneLabs").getChildFile ("KavellaEQ"); }

    // Writes the content as it stands, so that broken presets can be made too.
    juce::File writePreset (const juce::String& name, const juce::String& content) const
    {
        presetFolder().createDirectory();
        auto file = presetFolder().getChildFile (name + ".preset");
        // A FileOutputStream appends to a file that exists, so the old content has to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        out.writeText (content, false, false, nullptr);
        return file;
    }

    /** A preset of the given processor's settings with the given band, as the editor writes it. */
    juce::File writePresetOf (KavellaEQAudioProcessor& p, const juce::String& name, int band) const
    {
        presetFolder().createDirectory();
        PresetFiles::writePreset (*PresetFiles::createPresetXml (p.parameters, band), presetFolder(), name);
        return presetFolder().getChildFile (name + ".preset");
    }

    /** Chooses a preset in the menu, as a click on its item does. */
    void choose (const juce::String& name)
    {
        // Searched by text because the ids depend on which presets are in the folder.
        auto& box = editor->presetBox;
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == name)
            {
                // The synchronous notification makes the editor act before this call returns, so
                // tests can check the result on the next line.
                box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);
                return;
            }
        // Ends this helper but not the test that called it, so the checks after it still run and
        // may fail as well.
        FAIL() << "no menu item " << name;
    }

    // The menu as texts with ids, so that order, numbering and separators are compared in one go.
    // It walks the popup menu because the box does not count separators among its items.
    juce::StringArray menuTexts() const
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (*editor->presetBox.getRootMenu()); it.next();)
        {
            const auto& item = it.getItem();
            texts.add (item.isSeparator ? "---" : item.text + " #" + juce::String (item.itemID));
        }
        return texts;
    }

    // Gives the floors a value that a reset would not, so that floorsOfNextRun() can tell whether
    // one was asked for.
    void setFloors (float db)
    {
        for (auto& d : processor->bellDynamics)
            d.floorDb.store (db);
    }

    /** The floor each detector starts its next run from: a reset is taken there. */
    std::vector<float> floorsOfNextRun()
    {
        std::vector<float> floors;
        for (auto& d : processor->bellDynamics)
        {
            // A run of zero samples is enough for a waiting reset to be taken. The variable just
            // provides valid pointers.
            float none = 0.0f;
            d.process (&none, &none, 0);
            floors.push_back (d.floorDb.load());
        }
        return floors;
    }

    /** Ticks until the resync repeats of the editor's opening are used up. */
    void drainOpeningResyncs()
    {
        // The limit of 100 ticks turns a countdown that does not fall into a failed assertion
        // instead of an endless loop.
        for (int i = 0; i < 100 && editor->resyncCountdown > 0; ++i)
            EditorTestAccess::tick (*editor);
        ASSERT_EQ (editor->resyncCountdown, 0);
    }

    /** The bands whose controls show. */
    std::vector<int> bandsShown() const
    {
        // One visible control is enough for a band to count, so a knob or switch left behind by
        // another band appears in the list.
        std::vector<int> shown;
        for (int b = 0; b < 4; ++b)
            if (editor->bandKnobs[b].freq.slider.isVisible() || editor->bandSwitches[b].on.button.isVisible())
                shown.push_back (b);
        return shown;
    }

    // GoogleTest builds a new fixture for each test, so each one starts with an empty folder of
    // its own.
    TemporaryFolder base;
};
} // namespace

//==============================================================================
TEST_F (EditorPresets, PresetFolderIsMadeInTheBaseFolderAndTheMenuListsItsPresetsInNaturalOrder)
{
    // Plain text order would put "10 Bass" before "2 Bass"; natural order compares the numbers.
    for (const auto* name : { "10 Bass", "2 Bass", "a" })
        writePreset (name, "<PARAMETERS/>");
    // A folder with the right ending and a file with the wrong one must both stay out of the menu.
    presetFolder().getChildFile ("x.preset").createDirectory();
    presetFolder().getChildFile ("readme.txt").replaceWithText ("not a preset");

    auto& e = openWithPresets();
    EXPECT_EQ (e.presetFolder, presetFolder());
    // Id 1 belongs to the save entry, so the presets count from 2.
    EXPECT_EQ (menuTexts(), juce::StringArray ({ "Save as or Delete... #1", "---", "2 Bass #2", "10 Bass #3", "a #4" }));
    EXPECT_EQ (e.presetBox.getSelectedId(), 0);
    EXPECT_EQ (e.presetBox.getTextWhenNothingSelected(), "0. Initialize");
}

TEST_F (EditorPresets, AnEmptyFolderGivesTheSaveEntryAndASeparatorOnly)
{
    openWithPresets();
    EXPECT_EQ (menuTexts(), juce::StringArray ({ "Save as or Delete... #1", "---" }));
}

TEST_F (EditorPresets, PresetsAreReadFromTheBaseFolderItselfWhenTheSubFolderCannotBeMade)
{
    // An ordinary file takes the name of the first sub folder, so the directory cannot be made
    // there.
    base.write ("DorvaneLabs", "a file in the way");
    base.write ("Lead.preset", "<PARAMETERS/>");
    auto& e = openWithPresets();
    EXPECT_EQ (e.presetFolder, base.folder);
    EXPECT_EQ (menuTexts(), juce::StringArray ({ "Save as or Delete... #1", "---", "Lead #2" }));
}

//==============================================================================
TEST_F (EditorPresets, LoadingTakesTheFilesSettingsAndBandAndStartsTheEngineAfresh)
{
    const struct
    {
        // Stored bands count from 0, so an attribute of 1 means band 2. In the first two rows the
        // band before differs from the stored one, so an ignored attribute would show.
        const char* what;
        const char* bandAttribute;
        int bandBefore;
        int bandAfter;
    } cases[] = {
        { "band 2 stored", R"( selectedBell="1")", 3, 1 },
        { "no band stored (-1) deselects", R"( selectedBell="-1")", 2, -1 },
        { "no attribute keeps the band", "", 2, 2 },
    };

    KavellaEQAudioProcessor source;
    // The source differs from the defaults, otherwise a load that did nothing could pass the
    // comparison.
    setNonDefaults (source);
    set (source, "bell2dyn", 1.0f); // attack and release show for the dynamic band 2
    const auto stored = PresetFiles::createPresetXml (source.parameters, 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        stored->removeAttribute ("selectedBell");
        // Puts the row's attribute straight after the root's name. The end tag begins with a slash
        // after the bracket, so the search does not match it.
        const auto text = stored->toString().replace ("<PARAMETERS", juce::String ("<PARAMETERS") + c.bandAttribute);
        writePreset ("Vocal", text);

        close();
        auto& e = openWithPresets();
        // The editor's opening asks for resyncs too, and those left over would mix with the ones
        // counted below.
        drainOpeningResyncs();
        // Setting the number alone does not move the controls, so they are updated as well. The
        // bands shown after the load are then the load's doing.
        e.selectedBell = c.bandBefore;
        e.updateBellControls();
        setFloors (-30.0f);
        processor->resyncRequest.store (0);

        choose ("Vocal");

        EXPECT_EQ (parameterValues (*processor), parameterValues (source));
        EXPECT_EQ (e.selectedBell, c.bandAfter);
        EXPECT_EQ (bandsShown(), c.bandAfter >= 0 ? std::vector<int> { c.bandAfter } : std::vector<int> {});
        if (c.bandAfter == 1)
        {
            EXPECT_TRUE (e.bandKnobs[1].attack.slider.isVisible());
        }
        // No audio block has run since the load, so these values cannot have come from the
        // processing.
        EXPECT_FLOAT_EQ (processor->bellFreq[2].load(), 2500.0f) << "the display takes the band values at once";
        EXPECT_FLOAT_EQ (processor->bellGainDb[1].load(), -4.5f);
        // All eight detectors are back at -75 dB from the -30 set above.
        EXPECT_EQ (floorsOfNextRun(), std::vector<float> (8, -75.0f));
        // The load makes one request itself and leaves five repeats, which the ticks then work
        // off.
        EXPECT_EQ (processor->resyncRequest.load(), 1);
        EXPECT_EQ (e.resyncCountdown, 5);
        EXPECT_EQ (processor->getPresetName(), "Vocal");
        EXPECT_EQ (e.presetBox.getTextWhenNothingSelected(), "Vocal");
        // A combo box reports only a change of selection. With nothing selected, picking the same
        // entry is a change again.
        EXPECT_EQ (e.presetBox.getSelectedId(), 0) << "the same preset can be chosen again";
        EXPECT_EQ (processor->parameters.state.getType().toString(), "PARAMETERS");
    }
}

TEST_F (EditorPresets, ResyncIsRequestedAgainOnEachOfTheNextFiveReadoutTicks)
{
    KavellaEQAudioProcessor source;
    writePresetOf (source, "Flat", 0);
    auto& e = openWithPresets();
    drainOpeningResyncs();

    choose ("Flat");
    ASSERT_EQ (processor->resyncRequest.load(), 1);

    int readoutTicks = 0;
    for (int tick = 0; tick < 60; ++tick)
    {
        SCOPED_TRACE ("tick " + juce::String (tick));
        processor->resyncRequest.store (0); // as the next audio block takes it
        // Worked out before the tick, since it predicts what that tick will do. A readout comes
        // every refreshHz / 10 ticks: at a refresh of 60 Hz that is every sixth.
        const bool readout = e.tickCount % (e.refreshHz / 10) == 0;
        EditorTestAccess::tick (e);
        // With the request cleared before each tick, a 1 can only come from this tick. It is due
        // on the first five readout ticks and on no other.
        EXPECT_EQ (processor->resyncRequest.load(), readout && readoutTicks < 5 ? 1 : 0);
        readoutTicks += readout ? 1 : 0;
    }
    // Makes sure the loop went past the fifth readout, so that the end of the repeats was seen
    // too.
    EXPECT_GT (readoutTicks, 5);
}

TEST_F (EditorPresets, AFailedLoadChangesNothingButThePresetNameAndTheBoxText)
{
    KavellaEQAudioProcessor source;
    // A value unlike the processor's own, so that settings taken over from half a file would be
    // noticed.
    set (source, "gain1", -5.0f);
    juce::MemoryOutputStream valid;
    PresetFiles::createPresetXml (source.parameters, 3)->writeTo (valid);
    const auto validText = valid.toString();

    const struct
    {
        const char* what;
        // Empty content marks the row whose file is deleted once the menu lists it.
        juce::String content;
    } cases[] = {
        { "not XML", "this is not a preset" },
        { "cut short", validText.substring (0, validText.length() / 2) },
        { "cut in the root's end tag", validText.trimEnd().dropLastCharacters (1) },
        { "another root tag", validText.replace ("PARAMETERS", "SETTINGS") },
        { "deleted after the menu was made", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Written in the deletion row too, because the entry has to be in the menu to be chosen.
        const auto file = writePreset ("Broken", c.content);
        close();
        makeProcessor();
        setNonDefaults (*processor);
        auto& e = openWithPresets();
        drainOpeningResyncs();
        if (c.content.isEmpty())
            file.deleteFile();

        setFloors (-30.0f);
        processor->resyncRequest.store (0);
        // Taken after the opening has settled, so that a difference afterwards can only come from
        // the failed load.
        const auto valuesBefore = parameterValues (*processor);
        const auto bandBefore = e.selectedBell;
        const auto shownBefore = bandsShown();

        choose ("Broken");

        EXPECT_EQ (parameterValues (*processor), valuesBefore);
        EXPECT_EQ (e.selectedBell, bandBefore);
        EXPECT_EQ (bandsShown(), shownBefore);
        // No request, no repeats and floors still at -30 dB: the engine runs on undisturbed.
        EXPECT_EQ (processor->resyncRequest.load(), 0);
        EXPECT_EQ (e.resyncCountdown, 0);
        EXPECT_EQ (floorsOfNextRun(), std::vector<float> (8, -30.0f));
        EXPECT_EQ (processor->getPresetName(), "Broken");
        EXPECT_EQ (e.presetBox.getTextWhenNothingSelected(), "Broken");
        EXPECT_EQ (processor->parameters.state.getType().toString(), "PARAMETERS");
        expectAllParametersFiniteAndInRange (*processor);
    }
}

//==============================================================================
TEST_F (EditorPresets, SavingWritesTheChosenNameCutAtItsLastDotIntoThePresetFolderAndShowsIt)
{
    juce::TemporaryFile elsewhere;
    auto& e = openWithPresets();
    set (*processor, "gain3", -2.0f);
    e.selectedBell = 2;

    // The chosen folder is ignored and the name is cut at its last dot, so "Mix 1.2" becomes "Mix
    // 1" and the ending is added to that.
    e.savePresetAs (elsewhere.getFile().getParentDirectory().getChildFile ("Mix 1.2"));

    const auto file = presetFolder().getChildFile ("Mix 1.preset");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (elsewhere.getFile().getParentDirectory().getChildFile ("Mix 1.preset").exists());
    EXPECT_EQ (processor->getPresetName(), "Mix 1");
    EXPECT_EQ (e.presetBox.getTextWhenNothingSelected(), "Mix 1");
    EXPECT_EQ (e.presetBox.getSelectedId(), 0);
    EXPECT_EQ (menuTexts(), juce::StringArray ({ "Save as or Delete... #1", "---", "Mix 1 #2" }));

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    // The fallback of 99 keeps a missing attribute apart from a stored band.
    EXPECT_EQ (xml->getIntAttribute ("selectedBell", 99), 2);
    EXPECT_EQ (xml->getNumChildElements(), 46);
    EXPECT_EQ (xml->getChildByAttribute ("id", "gain3")->getDoubleAttribute ("value"), -2.0);

    // Saving under the same name again replaces the file.
    set (*processor, "gain3", 1.0f);
    // Here the cut takes off the ending itself, which leads to the same file. The count of one
    // shows that no second file appeared beside it.
    e.savePresetAs (presetFolder().getChildFile ("Mix 1.preset"));
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (juce::parseXML (file)->getChildByAttribute ("id", "gain3")->getDoubleAttribute ("value"), 1.0);
}

TEST_F (EditorPresets, ACancelledDialogWritesNothingKeepsTheNameAndEmptiesTheBoxText)
{
    auto& e = openWithPresets();
    processor->setPresetName ("Kept");
    // Written after the menu was made, so finding it there later proves that a cancelled dialog
    // also reads the folder again.
    writePreset ("Added meanwhile", "<PARAMETERS/>");

    // An empty File stands for a dialog closed without a choice.
    e.savePresetAs (juce::File());

    EXPECT_EQ (processor->getPresetName(), "Kept");
    EXPECT_EQ (e.presetBox.getTextWhenNothingSelected(), "");
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (menuTexts(), juce::StringArray ({ "Save as or Delete... #1", "---", "Added meanwhile #2" }));
}

TEST (EditorPresetDialog, SavesOneFileAndAsksBeforeReplacingOne)
{
    using Browser = juce::FileBrowserComponent;
    const auto flags = Editor::saveDialogFlags;
    EXPECT_NE (flags & Browser::saveMode, 0);
    EXPECT_EQ (flags & Browser::openMode, 0);
    EXPECT_NE (flags & Browser::warnAboutOverwriting, 0);
    EXPECT_NE (flags & Browser::canSelectFiles, 0) << "the framework's own browser would list no presets";
    // Both bits must be clear: the dialog returns a single file, not a folder or a group.
    EXPECT_EQ (flags & (Browser::canSelectDirectories | Browser::canSelectMultipleItems), 0);
}

TEST_F (EditorPresets, ADialogCancelledAfterDecliningToReplaceAPresetLeavesItAsItWas)
{
    auto& e = openWithPresets();
    set (*processor, "gain1", -5.0f);
    e.savePresetAs (presetFolder().getChildFile ("My test"));
    const auto file = presetFolder().getChildFile ("My test.preset");
    const auto saved = file.loadFileAsString();
    // Loading a missing file gives an empty text, and two empty texts would compare equal below.
    ASSERT_TRUE (saved.contains ("selectedBell"));

    // Gain and band now differ from what was saved, so an unwanted write would change the file's
    // text.
    set (*processor, "gain1", 2.0f);
    e.selectedBell = 3;
    // Answering no to the framework's overwrite question returns to the dialog; cancelling that
    // completes the chooser without a file, as a chooser that never chose one.
    juce::FileChooser cancelled ("Save as, or delete", presetFolder(), "*.preset", false);
    // Enters one step earlier than savePresetAs(), so that reading the chooser's result is covered
    // as well.
    EditorTestAccess::saveDialogClosed (e, cancelled);

    EXPECT_EQ (file.loadFileAsString(), saved);
    EXPECT_EQ (processor->getPresetName(), "My test");
    EXPECT_EQ (e.presetBox.getTextWhenNothingSelected(), "");
    EXPECT_EQ (menuTexts(), juce::StringArray ({ "Save as or Delete... #1", "---", "My test #2" }));
}

/** What the save completion does when the preset it would write already exists: the dialog asks
    only about the file it returns, so the editor asks about any other. */
TEST_F (EditorPresets, AnExistingPresetTheDialogDidNotAskAboutIsReplacedOnlyAfterAYes)
{
    enum Answer { none, overwrite, decline };
    const struct
    {
        const char* what;
        bool exists;
        bool chosenInPresetFolder;
        // "My test" and "My test.x" both end up as "My test.preset". The dialog has asked about
        // that file only when it was itself the one returned, so in the other rows with an
        // existing preset the editor has to ask.
        const char* chosenName;
        Answer answer;
        bool asked, written;
    } cases[] = {
        { "bare name, replaced", true, true, "My test", overwrite, true, true },
        { "bare name, declined", true, true, "My test", decline, true, false },
        { "another extension", true, true, "My test.x", overwrite, true, true },
        { "the same file name in another folder", true, false, "My test.preset", decline, true, false },
        { "the preset itself: the dialog asked", true, true, "My test.preset", none, false, true },
        { "no such preset yet", false, true, "My test", none, false, true },
    };

    TemporaryFolder elsewhere;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        close();
        // Clears what the row before wrote, because the file count at the end expects one file.
        presetFolder().deleteRecursively();
        makeProcessor();
        const auto target = presetFolder().getChildFile ("My test.preset");
        juce::MemoryBlock before;
        if (c.exists)
        {
            // The existing preset holds -5 and the processor later 2, so the gain in the file
            // tells which of the two was kept.
            set (*processor, "gain1", -5.0f);
            writePresetOf (*processor, "My test", 0);
            ASSERT_TRUE (target.loadFileAsData (before));
        }

        auto& e = openWithPresets();
        std::vector<int> launches; // the flags of each dialog opened
        // Stands in for the real dialog and notes each launch. The chooser handed over must be the
        // one the editor holds.
        e.launchDialog = [&] (juce::FileChooser& chooser, int flags)
        {
            EXPECT_EQ (&chooser, e.fileChooser.get());
            launches.push_back (flags);
        };
        juce::Array<juce::File> questions;
        std::function<void (bool)> pendingAnswer;
        // Keeps the answer for later instead of giving it, so that the state while the question is
        // open can be examined.
        e.askToReplace = [&] (const juce::File& existing, std::function<void (bool)> answer)
        {
            questions.add (existing);
            pendingAnswer = std::move (answer);
        };
        set (*processor, "gain1", 2.0f);
        processor->setPresetName ("Kept");
        choose ("Save as or Delete...");
        ASSERT_EQ (launches, std::vector<int> { Editor::saveDialogFlags });
        ASSERT_EQ (e.presetBox.getSelectedId(), 1) << "the entry stays selected while the dialog is open";

        e.savePresetAs ((c.chosenInPresetFolder ? presetFolder() : elsewhere.folder).getChildFile (c.chosenName));

        // The question must name the file that would be replaced, not the one that was chosen.
        EXPECT_EQ (questions, c.asked ? juce::Array<juce::File> { target } : juce::Array<juce::File>());
        if (c.asked)
        {
            // Nothing is written, named or shown until the answer.
            juce::MemoryBlock meanwhile;
            EXPECT_TRUE (target.loadFileAsData (meanwhile));
            EXPECT_EQ (meanwhile, before);
            EXPECT_EQ (processor->getPresetName(), "Kept");
            EXPECT_EQ (e.presetBox.getSelectedId(), 1);
            // Calling an empty std::function would throw, so the row ends here if no answer is
            // awaited.
            ASSERT_TRUE (pendingAnswer != nullptr);
            pendingAnswer (c.answer == overwrite);
        }

        // Only a no opens the dialog a second time, which makes two launches. The other rows stay
        // at the one from the menu.
        const auto reopened = c.asked && ! c.written;
        EXPECT_EQ (launches, std::vector<int> (reopened ? 2 : 1, Editor::saveDialogFlags)) << "a no goes back to the dialog";
        if (c.written)
        {
            ASSERT_TRUE (target.existsAsFile());
            EXPECT_EQ (juce::parseXML (target)->getChildByAttribute ("id", "gain1")->getDoubleAttribute ("value"), 2.0);
            EXPECT_EQ (processor->getPresetName(), "My test");
            EXPECT_EQ (e.presetBox.getTextWhenNothingSelected(), "My test");
            EXPECT_EQ (e.presetBox.getSelectedId(), 0);
        }
        else
        {
            juce::MemoryBlock after;
            EXPECT_TRUE (target.loadFileAsData (after));
            EXPECT_EQ (after, before) << "the file is byte for byte as it was";
            EXPECT_EQ (processor->getPresetName(), "Kept");
            EXPECT_EQ (e.presetBox.getSelectedId(), 1) << "the dialog is open again";
        }
        // Whatever the answer, the preset folder holds the one file and the other folder stays
        // empty.
        EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
        EXPECT_EQ (elsewhere.folder.getNumberOfChildFiles (juce::File::findFiles), 0);
    }
}

TEST_F (EditorPresets, AnAnswerArrivingAfterTheEditorIsGoneDoesNothing)
{
    // Both answers are tried because each would need the editor: a yes to write the file, a no to
    // open the dialog again.
    for (const bool replace : { true, false })
    {
        SCOPED_TRACE (replace ? "replace" : "decline");
        close();
        presetFolder().deleteRecursively();
        makeProcessor();
        const auto target = writePresetOf (*processor, "My test", 0);
        const auto saved = target.loadFileAsString();

        auto& e = openWithPresets();
        std::function<void (bool)> pendingAnswer;
        // The callback moves into a variable of the test and so outlives the editor.
        e.askToReplace = [&] (const juce::File&, std::function<void (bool)> answer) { pendingAnswer = std::move (answer); };
        set (*processor, "gain1", 2.0f);
        processor->setPresetName ("Kept");
        e.savePresetAs (presetFolder().getChildFile ("My test"));
        ASSERT_TRUE (pendingAnswer != nullptr);

        editor.reset(); // as a host closes the window while the question is open
        // The file and the name checked below are what a late yes would change.
        pendingAnswer (replace);

        EXPECT_EQ (target.loadFileAsString(), saved);
        EXPECT_EQ (processor->getPresetName(), "Kept");
    }
}

TEST_F (EditorPresets, ASavedPresetLoadsIntoAnotherProcessorWithIdenticalParameters)
{
    auto& e = openWithPresets();
    setNonDefaults (*processor);
    e.selectedBell = 3;
    e.savePresetAs (presetFolder().getChildFile ("Lead"));
    // Read before close(), as the values are compared with those of another processor.
    const auto saved = parameterValues (*processor);
    close();

    // The second processor is made as an Audio Unit and starts from its defaults, so equal values
    // must have come through the file.
    makeProcessor (juce::AudioProcessor::wrapperType_AudioUnit);
    auto& other = openWithPresets();
    choose ("Lead");
    EXPECT_EQ (parameterValues (*processor), saved);
    EXPECT_EQ (other.selectedBell, 3);
    EXPECT_EQ (bandsShown(), std::vector<int> { 3 });
}

//==============================================================================
TEST_F (EditorPresets, SavingAndLoadingWhileAudioRunsAndTheHostSavesKeepsEveryParameterInRange)
{
    makeProcessor();
    prepare();
    auto& e = openWithPresets();
    e.askToReplace = [] (const juce::File&, std::function<void (bool)> answer) { answer (true); }; // every take replaced
    // All three takes exist before the rounds begin, so choose() finds whichever one a round asks
    // for.
    for (int take = 0; take < 3; ++take)
        e.savePresetAs (presetFolder().getChildFile ("Take " + juce::String (take)));
    {
        // The block ends the audio thread before the final checks read the parameters.
        editortest::AudioThread audio (*processor);

        // Some hosts save their project's state on a thread of their own, preset name included.
        std::atomic<bool> stopSaving { false };
        std::atomic<int> hostSaves { 0 };
        // The thread works with references to the flag, the counter and the processor, so it has
        // to be joined before they go.
        std::thread host ([&] {
            while (! stopSaving)
            {
                juce::MemoryBlock state;
                processor->getStateInformation (state);
                ++hostSaves;
                std::this_thread::yield();
            }
        });

        for (int round = 0; round < 12; ++round)
        {
            set (*processor, "gain1", round % 2 == 0 ? -6.0f : 3.0f);
            set (*processor, "freq2", 100.0f + 50.0f * (float) round);
            e.selectedBell = round % 4;
            e.savePresetAs (presetFolder().getChildFile ("Take " + juce::String (round % 3)));
            // Loads another take than the one just saved: round 0 saves take 0 and loads take 1.
            // The settings therefore keep changing under both threads.
            choose ("Take " + juce::String ((round + 1) % 3));
            EditorTestAccess::tick (e);
            editortest::runMessageLoop (5);
        }
        // The rounds may be over before the other threads have done much. Waiting for 20 blocks
        // and 5 saves makes sure that both really ran.
        while (audio.blocks() < 20 || hostSaves < 5)
            std::this_thread::yield();
        stopSaving = true;
        host.join();
    }
    expectAllParametersFiniteAndInRange (*processor);
    EXPECT_EQ (processor->parameters.state.getType().toString(), "PARAMETERS");
}
