/*
 * Runs the preset functions against real files, with a new temporary folder for each test:
 * choosing the folder, listing and naming presets, writing them and reading them back. Settings
 * travel from a processor through createPresetXml into a file, then through readPreset into a tree
 * that replaceState puts into a processor. The reading tests compare parameter values before and
 * after, so they catch both a good file that is refused and a bad file that changes something. A
 * refused file shows as an invalid tree, which must never reach replaceState.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "PresetTestSupport.h"
#include "editor/PresetFiles.h"

using namespace presettest;

namespace
{
/** The file text a preset of p's current settings is written as. */
juce::String presetText (KavellaEQAudioProcessor& p, int selectedBell)
{
    // Kept in memory so that tests can extend the text, cut it or change its line ends before it
    // goes to disk.
    juce::MemoryOutputStream out;
    PresetFiles::createPresetXml (p.parameters, selectedBell)->writeTo (out);
    return out.toString();
}

/** Loads a preset file the way the editor does; false when the file gave nothing to load. */
bool load (KavellaEQAudioProcessor& p, const juce::File& file)
{
    // The reader gets the live parameters along with the file; a value that is not finite is
    // expected to come back as the one p holds at this moment, so this must run before
    // replaceState.
    auto tree = PresetFiles::readPreset (file, p.parameters);
    // Returning here leaves p exactly as it was, which the tests of refused files rely on.
    if (! tree.isValid())
        return false;
    p.parameters.replaceState (tree);
    return true;
}
} // namespace

//==============================================================================
TEST (PresetFolder, IsTheMakersAndProductsSubFolderOfTheBaseFolderCreatedOnDemand)
{
    TemporaryFolder temp;
    const auto expected = temp.folder.getChildFile ("DorvaneLabs").getChildFile ("KavellaEQ");

    // Neither of the two nested folders exists yet, so this first call has to create both.
    EXPECT_EQ (PresetFiles::choosePresetFolder (temp.folder), expected);
    EXPECT_TRUE (expected.isDirectory());
    EXPECT_EQ (PresetFiles::choosePresetFolder (temp.folder), expected) << "an existing folder is taken as it is";
}

TEST (PresetFolder, FallsBackToTheBaseFolderWhenAFileIsInTheWay)
{
    // The first case blocks the outer folder. In the second, write creates the outer one as a real
    // folder and puts the file where the inner one belongs. Both must give the base folder itself,
    // not the half-way folder.
    for (const auto* inTheWay : { "DorvaneLabs", "DorvaneLabs/KavellaEQ" })
    {
        SCOPED_TRACE (inTheWay);
        // A new folder for each case: the file left by the first would stand where the second
        // needs a directory.
        TemporaryFolder temp;
        temp.write (inTheWay, "not a folder");
        EXPECT_EQ (PresetFiles::choosePresetFolder (temp.folder), temp.folder);
    }
}

#if ! JUCE_MAC
TEST (PresetFolder, BaseFolderIsTheUsersDocumentsFolderOnWindowsAndLinux)
{
    EXPECT_EQ (PresetFiles::defaultBaseFolder(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}
#endif

//==============================================================================
TEST (PresetNames, AnEmptyFolderListsNoPresets)
{
    TemporaryFolder temp;
    EXPECT_TRUE (PresetFiles::presetNames (temp.folder).isEmpty());
}

TEST (PresetNames, OnlyPresetFilesDirectlyInTheFolderAreListedInNaturalOrder)
{
    TemporaryFolder temp;
    // Natural order compares digits as numbers, so 2 comes before 10, and it ignores case, so a
    // comes before B. The last three names must be left out: two have another ending and one lies
    // in a subfolder.
    for (const auto* name : { "10 Bass.preset", "2 Bass.preset", "a.preset", "B.preset", "notes.txt", "c.preset.bak", "sub/inner.preset" })
        temp.write (name, "<PARAMETERS/>");
    // A directory whose name ends like a preset must not be listed either.
    temp.folder.getChildFile ("x.preset").createDirectory();

    EXPECT_EQ (PresetFiles::presetNames (temp.folder), juce::StringArray ({ "2 Bass", "10 Bass", "a", "B" }));
}

TEST (PresetNames, AChosenFileNameIsCutAtItsLastDot)
{
    // The cut looks only at the last dot, not at what follows it: "Mix 1.2" loses its ".2", while
    // "Mix 1.2.preset" loses just the extension and keeps the number.
    const struct
    {
        const char* chosen;
        const char* name;
    } cases[] = {
        { "Lead", "Lead" },
        { "Lead.preset", "Lead" },
        { "Mix 1.2", "Mix 1" },
        { "Mix 1.2.preset", "Mix 1.2" },
        { "v1.0 final.txt", "v1.0 final" },
    };

    TemporaryFolder temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        // None of these files is created; the name comes from the path alone.
        EXPECT_EQ (PresetFiles::nameOfChosenFile (temp.folder.getChildFile (c.chosen)), c.name);
    }
    EXPECT_EQ (PresetFiles::nameOfChosenFile (juce::File()), "") << "a cancelled dialog returns no file";
}

//==============================================================================
TEST (PresetWriting, SavingUnderAnExistingNameReplacesTheFile)
{
    TemporaryFolder temp;
    KavellaEQAudioProcessor p;
    // The first save holds band 1 and the default gain, the second band 3 and -5 dB, so the checks
    // below can tell which of the two is on disk.
    ASSERT_TRUE (PresetFiles::writePreset (*PresetFiles::createPresetXml (p.parameters, 1), temp.folder, "Lead"));
    set (p, "gain1", -5.0f);
    ASSERT_TRUE (PresetFiles::writePreset (*PresetFiles::createPresetXml (p.parameters, 3), temp.folder, "Lead"));

    // Counting folders and files of any name also rules out a numbered second copy or a leftover
    // temporary file.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    const auto xml = juce::parseXML (temp.folder.getChildFile ("Lead.preset"));
    // A fatal check, because the pointer is dereferenced right after it.
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("selectedBell"), 3);
    EXPECT_EQ (xml->getChildByAttribute ("id", "gain1")->getDoubleAttribute ("value"), -5.0);
}

TEST (PresetWriting, AFileHoldsTheParameterTreeAndTheSelectedBandAndLoadsBackIdentically)
{
    TemporaryFolder temp;
    // Only source is changed. The target still has its defaults, so equal values at the end can
    // only have come through the file.
    KavellaEQAudioProcessor source, target;
    setNonDefaults (source);
    // -1 checks that a negative selection survives being written as text.
    ASSERT_TRUE (PresetFiles::writePreset (*PresetFiles::createPresetXml (source.parameters, -1), temp.folder, "Wide"));

    const auto text = temp.folder.getChildFile ("Wide.preset").loadFileAsString();
    EXPECT_TRUE (text.startsWith (R"(<?xml version="1.0" encoding="UTF-8"?>)"));
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    // The fallback 99 differs from the expected -1, so a missing attribute cannot pass for a saved
    // one.
    EXPECT_EQ (xml->getIntAttribute ("selectedBell", 99), -1);
    // One element for each parameter in the tree, so this number changes whenever a parameter is
    // added or removed.
    EXPECT_EQ (xml->getNumChildElements(), 46);
    for (auto* child : xml->getChildIterator())
        EXPECT_TRUE (child->hasTagName ("PARAM") && child->hasAttribute ("id") && child->hasAttribute ("value"));

    ASSERT_TRUE (load (target, temp.folder.getChildFile ("Wide.preset")));
    // The maps compare both IDs and values, without a tolerance.
    EXPECT_EQ (parameterValues (target), parameterValues (source));
}

//==============================================================================
TEST (PresetReading, FilesThatHoldNoWholeParameterTreeLoadNothing)
{
    // The cases run from text with no markup, through wrong or unfinished roots, to a complete
    // root with something after it that XML does not allow there. After the root, XML permits only
    // white space, comments and processing instructions; a comment may not contain a double dash,
    // and an XML declaration may stand only at the very start.
    const struct
    {
        const char* what;
        const char* content;
    } cases[] = {
        { "empty file", "" },
        { "only white space", " \n\t\n" },
        { "plain text", "gain1 = -3" },
        { "control characters", "\x01\x02 garbage \x7f" },
        { "only the declaration", R"(<?xml version="1.0" encoding="UTF-8"?>)" },
        { "another root tag", R"(<SETTINGS selectedBell="2"><PARAM id="gain1" value="-3"/></SETTINGS>)" },
        { "another root tag that holds a parameter tree", R"(<KAVELLA><PARAMETERS><PARAM id="gain1" value="-3"/></PARAMETERS></KAVELLA>)" },
        { "root start tag cut short", R"(<PARAMETERS selectedBell="2")" },
        { "root end tag cut short", R"(<PARAMETERS><PARAM id="gain1" value="-3"/></PARAMETERS)" },
        { "root never closed", R"(<PARAMETERS><PARAM id="gain1" value="-3"/>)" },
        { "unmatched quotes", R"(<PARAMETERS><PARAM id="gain1" value="-3/></PARAMETERS>)" },
        { "text after the root", R"(<PARAMETERS><PARAM id="gain1" value="-3"/></PARAMETERS> and more)" },
        { "an element after the root", R"(<PARAMETERS><PARAM id="gain1" value="-3"/></PARAMETERS><PARAM id="gain2" value="-3"/>)" },
        { "an empty root followed by text", R"(<PARAMETERS selectedBell="2"/>junk)" },
        { "root closed by another end tag", R"(<PARAMETERS><PARAM id="gain1" value="-3"/></PARAM>)" },
        { "root closed only inside a comment", R"(<PARAMETERS><PARAM id="gain1" value="-3"/><!-- </PARAMETERS> -->)" },
        { "a comment after the root cut short", R"(<PARAMETERS><PARAM id="gain1" value="-3"/></PARAMETERS><!-- saved by)" },
        { "a comment after the root holding a double dash", R"(<PARAMETERS><PARAM id="gain1" value="-3"/></PARAMETERS><!-- a -- b -->)" },
        { "a comment after the root ending in three dashes", R"(<PARAMETERS><PARAM id="gain1" value="-3"/></PARAMETERS><!-- a --->)" },
        { "an instruction after the root cut short", R"(<PARAMETERS><PARAM id="gain1" value="-3"/></PARAMETERS><?app version="2")" },
        { "an instruction after the root without a target", R"(<PARAMETERS><PARAM id="gain1" value="-3"/></PARAMETERS><? app ?>)" },
        { "an XML declaration after the root", R"(<PARAMETERS><PARAM id="gain1" value="-3"/></PARAMETERS><?xml version="1.0"?>)" },
        { "text after a comment after the root", R"(<PARAMETERS><PARAM id="gain1" value="-3"/></PARAMETERS><!-- note --> and more)" },
        { "a second root after a comment", R"(<PARAMETERS><PARAM id="gain1" value="-3"/></PARAMETERS><!-- copy --><PARAMETERS/>)" },
    };

    TemporaryFolder temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KavellaEQAudioProcessor p;
        // Starting away from the defaults means that a refused load which resets the parameters
        // shows up as well as one that takes values from the file.
        setNonDefaults (p);
        const auto before = parameterValues (p);

        EXPECT_FALSE (load (p, temp.write ("bad.preset", c.content)));
        EXPECT_EQ (parameterValues (p), before);
        // A replaced state could have another type even where the values happen to agree, so the
        // root's type is checked too.
        EXPECT_EQ (p.parameters.state.getType().toString(), "PARAMETERS");
    }
}

TEST (PresetReading, AWholeFileFollowedByWhiteSpaceCommentsOrInstructionsLoads)
{
    // Each tail is legal after a finished root and is added to a valid preset. Some quote the
    // root's own tags inside a comment or an instruction, so a plain text search for the last end
    // tag would be misled. A target that merely begins with xml is allowed, unlike the declaration
    // itself.
    const struct
    {
        const char* what;
        const char* tail;
    } cases[] = {
        { "white space", "\n\t \r\n\n" },
        { "a comment", "<!-- edited by hand -->\n" },
        { "an empty comment", "<!---->" },
        { "a processing instruction", R"(<?app version="2"?>)" },
        { "an instruction that is only its target", "<?done?>\n" },
        { "an instruction whose target begins with xml", R"(<?xml-stylesheet href="preset.css"?>)" },
        { "comments, instructions and white space mixed", "\n<!-- a -->\n\n<?b c?><!--d-->\r\n<?e?>\n" },
        { "a comment quoting the root's tags", "<!-- </PARAMETERS><PARAMETERS> -->" },
        { "an instruction holding markup and dashes", "<?app <PARAM/> -- </PARAMETERS> ?>" },
    };

    KavellaEQAudioProcessor source;
    setNonDefaults (source);
    const auto whole = presetText (source, 2);

    TemporaryFolder temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KavellaEQAudioProcessor target;
        // readPreset is called directly here, not through load, because the selected band is read
        // from the tree.
        const auto tree = PresetFiles::readPreset (temp.write ("annotated.preset", whole + c.tail), target.parameters);
        ASSERT_TRUE (tree.isValid());
        EXPECT_EQ ((int) tree.getProperty ("selectedBell"), 2);
        target.parameters.replaceState (tree);
        EXPECT_EQ (parameterValues (target), parameterValues (source));
    }

    KavellaEQAudioProcessor p;
    // A self-closing root has no end tag, so the reader must find the end of the document without
    // one.
    const auto emptyRoot = PresetFiles::readPreset (temp.write ("empty.preset", R"(<PARAMETERS selectedBell="3"/><!-- empty --><?app?>)"), p.parameters);
    ASSERT_TRUE (emptyRoot.isValid());
    EXPECT_EQ ((int) emptyRoot.getProperty ("selectedBell"), 3);
}

TEST (PresetReading, EveryCutOfAValidFileLoadsNothingUnlessItLeavesAWholeDocument)
{
    KavellaEQAudioProcessor source;
    setNonDefaults (source);
    const auto saved = presetText (source, 2);
    // The length without the white space at the end of the saved text: a cut within that white
    // space still leaves the whole root.
    const auto rootLength = saved.trimEnd().length();

    // A cut inside the root loads nothing; so does one inside a comment or an instruction after it.
    const juce::String comment ("<!-- edited by hand -->"), instruction (R"(<?app version="2"?>)");
    const auto annotated = saved + comment + "\n" + instruction + "\n";
    // The extra 1 is the line break between comment and instruction.
    const auto commentStart = saved.length(), instructionStart = commentStart + comment.length() + 1;
    // Both comparisons are strict, because a cut exactly at either edge leaves a whole document.
    // For the 23-character comment starting at 100, lengths 101 to 122 are inside; 100 holds none
    // of it and 123 all of it.
    const auto isInside = [] (int length, int start, int itemLength) { return start < length && length < start + itemLength; };

    TemporaryFolder temp;
    KavellaEQAudioProcessor target;
    const auto defaultState = target.parameters.copyState();
    const auto defaults = parameterValues (target);
    // The same condition serves both texts: no cut of saved is longer than commentStart, so
    // isInside is false for all of them.
    for (const auto& whole : { saved, annotated })
    {
        // Runs from the empty file to the uncut text, both included.
        for (int length = 0; length <= whole.length(); ++length)
        {
            SCOPED_TRACE ("first " + juce::String (length) + " characters of " + juce::String (whole.length()));
            // Undoes the load of the previous pass. The copy matters because ValueTree objects
            // share their data: without it the parameters would write into defaultState, and later
            // passes would no longer start from the defaults.
            target.parameters.replaceState (defaultState.createCopy());
            const bool loaded = load (target, temp.write ("cut.preset", whole.substring (0, length)));
            const bool leavesWholeDocument = length >= rootLength && ! isInside (length, commentStart, comment.length())
                                             && ! isInside (length, instructionStart, instruction.length());
            // Fatal, so that the first wrong cut ends the test instead of repeating the failure
            // for the lengths after it.
            ASSERT_EQ (loaded, leavesWholeDocument);
            ASSERT_EQ (parameterValues (target), loaded ? parameterValues (source) : defaults);
        }
    }
}

TEST (PresetReading, AFileEditedOnWindowsWithAByteOrderMarkAndCrLfLineEndsStillLoads)
{
    KavellaEQAudioProcessor source, target;
    setNonDefaults (source);

    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("edited.preset");
    {
        // The inner block closes the stream, so that everything is on disk before the file is
        // loaded.
        juce::FileOutputStream out (file);
        // The UTF-8 byte order mark, written as raw bytes ahead of the text.
        out.write ("\xef\xbb\xbf", 3);
        // The two false arguments choose UTF-8 without a further mark, and nullptr leaves the line
        // ends as they are in the string.
        out.writeText (presetText (source, 1).replace ("\n", "\r\n") + "\r\n\r\n", false, false, nullptr);
    }
    ASSERT_TRUE (load (target, file));
    EXPECT_EQ (parameterValues (target), parameterValues (source));
}

TEST (PresetReading, RootTagIsComparedAsTheSavedStateComparesIt)
{
    // Upper and lower case do not matter, but the whole name must match: one letter less or one
    // more is refused.
    const struct
    {
        const char* root;
        bool loads;
    } cases[] = { { "PARAMETERS", true }, { "parameters", true }, { "Parameters", true }, { "PARAMETER", false }, { "PARAMETERSX", false } };

    TemporaryFolder temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.root);
        KavellaEQAudioProcessor p;
        const auto text = juce::String ("<") + c.root + R"(><PARAM id="gain1" value="-3"/></)" + c.root + ">";
        EXPECT_EQ (load (p, temp.write ("root.preset", text)), c.loads);
        // gain1 is 0 in a new processor, so -3 appears only if the file was taken.
        EXPECT_EQ (value (p, "gain1"), c.loads ? -3.0f : 0.0f);
    }
}

TEST (PresetReading, AnEmptyRootTagIsAWholeFileAndParametersItLacksTakeTheirDefaults)
{
    TemporaryFolder temp;
    // p starts away from the defaults and fresh stays untouched. Equality at the end shows that
    // parameters missing from the file go back to their defaults and do not keep their earlier
    // values.
    KavellaEQAudioProcessor p, fresh;
    setNonDefaults (p);
    const auto tree = PresetFiles::readPreset (temp.write ("empty.preset", R"(<?xml version="1.0"?> <PARAMETERS selectedBell="3" />  )"), p.parameters);
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ ((int) tree.getProperty ("selectedBell"), 3);
    p.parameters.replaceState (tree);
    EXPECT_EQ (parameterValues (p), parameterValues (fresh));
}

TEST (PresetReading, ValuesThatAreNotFiniteKeepTheParameterAndOthersAreLimitedToItsRange)
{
    // The same text goes into both parameters. 1e39 is finite as a double but exceeds the largest
    // float, about 3.4e38, so it counts as not finite; 1e30 still fits and is limited to 3 dB and
    // 22000 Hz. 99 is above the gain range but valid as a frequency. "abc" reads as 0, which is a
    // legal gain but is raised to 20 Hz for the frequency.
    const struct
    {
        const char* value;
        float gain1;
        float freq1;
    } cases[] = {
        { "nan", -2.0f, 500.0f },
        { "-nan", -2.0f, 500.0f },
        { "inf", -2.0f, 500.0f },
        { "-inf", -2.0f, 500.0f },
        { "1e999", -2.0f, 500.0f },
        { "1e39", -2.0f, 500.0f },
        { "1e30", 3.0f, 22000.0f },
        { "-1e30", -6.0f, 20.0f },
        { "99", 3.0f, 99.0f },
        { "-99", -6.0f, 20.0f },
        { "abc", 0.0f, 20.0f },
        { "", 0.0f, 20.0f },
    };

    TemporaryFolder temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        KavellaEQAudioProcessor p;
        // Set to -2 and not left at 0, so that a kept value can be told from a default.
        set (p, "gain1", -2.0f);
        set (p, "freq1", 500.0f);
        // The unknown ID carries a value that is not finite, to check that it disturbs neither the
        // load nor the other parameters.
        const auto text = juce::String (R"(<PARAMETERS><PARAM id="gain1" value=")") + c.value + R"("/><PARAM id="freq1" value=")"
                          + c.value + R"("/><PARAM id="nosuchparameter" value="nan"/></PARAMETERS>)";
        const auto tree = PresetFiles::readPreset (temp.write ("values.preset", text), p.parameters);
        ASSERT_TRUE (tree.isValid());
        p.parameters.replaceState (tree);

        EXPECT_FLOAT_EQ (value (p, "gain1"), c.gain1);
        // The tolerance absorbs rounding where a frequency passes through its normalised 0 to 1
        // form.
        EXPECT_NEAR (value (p, "freq1"), c.freq1, 0.05f);
        expectAllParametersFiniteAndInRange (p);

        // The tree the next saved state is made from holds the values the parameters hold.
        const auto saved = p.parameters.copyState();
        // If the tree kept the raw text from the file, the next save would write that value out
        // again even though the parameter itself was corrected.
        EXPECT_FLOAT_EQ ((float) saved.getChildWithProperty ("id", "gain1").getProperty ("value"), c.gain1);
    }
}

TEST (PresetReading, AMissingFileOrAFolderNamedLikeAPresetLoadsNothing)
{
    TemporaryFolder temp;
    temp.folder.getChildFile ("x.preset").createDirectory();
    KavellaEQAudioProcessor p;
    // Three ways of having no file: a path that was never created, a directory, and the empty File
    // object.
    EXPECT_FALSE (load (p, temp.folder.getChildFile ("gone.preset")));
    EXPECT_FALSE (load (p, temp.folder.getChildFile ("x.preset")));
    EXPECT_FALSE (load (p, juce::File()));
}

TEST (PresetReading, AFileThatCannotBeOpenedLoadsNothing)
{
    TemporaryFolder temp;
    KavellaEQAudioProcessor source, p;
    set (source, "gain1", -5.0f);
    const auto file = temp.write ("locked.preset", presetText (source, 0));
    // Mode 0 takes the read permission from the owner as well.
    ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), 0), 0);

    // Permissions do not stop root from reading: root reads as an unprivileged user here.
    const bool asRoot = geteuid() == 0;
    // Only the effective user changes, so the process can switch back to root below.
    if (asRoot && seteuid (65534) != 0)
        GTEST_SKIP() << "running as root and cannot read as another user, so no file is unreadable";

    // Probes whether the file is really unreadable in this environment. The result is only stored
    // here, because a fatal check at this point would leave the test while still running as the
    // other user.
    const bool readable = juce::FileInputStream (file).openedOk();
    const bool loaded = load (p, file);
    if (asRoot)
    {
        // Must come before the remaining checks and before temp is destroyed, since removing the
        // folder needs the original user's rights.
        ASSERT_EQ (seteuid (0), 0);
    }

    ASSERT_FALSE (readable) << "the file could still be opened";
    EXPECT_FALSE (loaded);
    // The file holds -5, so 0 shows that nothing was taken from it.
    EXPECT_EQ (value (p, "gain1"), 0.0f);
}
