/*
 * Checks the file, preset name and address helpers directly, each with input it must take and
 * input it must refuse, or, for the opener, refusals only. The file tests work in a temporary
 * home, where file() turns a relative name into a path without creating anything.
 */
#include <gtest/gtest.h>

#include "helpers/TemporaryHome.h"
#include "platform/FileAttributes.h"
#include "platform/FileCopy.h"
#include "platform/PresetPath.h"
#include "platform/ShellOpener.h"

class PlatformFiles : public testing::Test
{
protected:
    juce::File file (const char* name) const { return home.home().getChildFile (name); }

    TemporaryHome home;
};

TEST_F (PlatformFiles, CopyReplacesTheTargetOrLeavesItAlone)
{
    file ("source.MarvoltPreset").replaceWithText ("new");
    file ("target.MarvoltPreset").replaceWithText ("old");
    file ("folder").createDirectory();

    EXPECT_TRUE (FileCopy::copyOverwriting (file ("source.MarvoltPreset"), file ("target.MarvoltPreset")));
    EXPECT_EQ (file ("target.MarvoltPreset").loadFileAsString(), "new");

    EXPECT_TRUE (FileCopy::copyOverwriting (file ("source.MarvoltPreset"), file ("folder/fresh.MarvoltPreset")));
    EXPECT_EQ (file ("folder/fresh.MarvoltPreset").loadFileAsString(), "new");

    // like the desktop's copy, it makes no folders
    EXPECT_FALSE (FileCopy::copyOverwriting (file ("source.MarvoltPreset"), file ("missing/fresh.MarvoltPreset")));

    EXPECT_FALSE (FileCopy::copyOverwriting (file ("missing.MarvoltPreset"), file ("target.MarvoltPreset")));
    // Still the text of the first copy: a missing source must not empty the target.
    EXPECT_EQ (file ("target.MarvoltPreset").loadFileAsString(), "new");

    // A folder as the target is refused, not copied into.
    EXPECT_FALSE (FileCopy::copyOverwriting (file ("source.MarvoltPreset"), file ("folder")));
    EXPECT_TRUE (file ("folder").isDirectory());

    // Copying a file onto itself has to keep the content, which would be lost if the target were
    // emptied before the source is read.
    EXPECT_TRUE (FileCopy::copyOverwriting (file ("source.MarvoltPreset"), file ("source.MarvoltPreset")));
    EXPECT_EQ (file ("source.MarvoltPreset").loadFileAsString(), "new");
}

TEST_F (PlatformFiles, AttributesTellFilesFoldersAndHiddenNames)
{
    file ("a.MarvoltPreset").replaceWithText ("x");
    file ("folder").createDirectory();

    EXPECT_TRUE (FileAttributes::exists (file ("a.MarvoltPreset")));
    EXPECT_FALSE (FileAttributes::isDirectory (file ("a.MarvoltPreset")));
    EXPECT_TRUE (FileAttributes::isDirectory (file ("folder")));
    EXPECT_FALSE (FileAttributes::exists (file ("nothing")));
    EXPECT_FALSE (FileAttributes::exists (juce::File()));
    // No such file was made, so the leading dot in the name decides.
    EXPECT_TRUE (FileAttributes::isHidden (file ("._a.MarvoltPreset")));
    EXPECT_FALSE (FileAttributes::isHidden (file ("a.MarvoltPreset")));
}

TEST_F (PlatformFiles, StoredPresetNamesStayInsideThePresetFolder)
{
    const auto root = file ("Presets");

    // A stored name is relative to the root, separates folders with a backslash and drops the
    // extension; toPresetFile goes the other way.
    EXPECT_EQ (PresetPath::toStoredName (root, root.getChildFile ("Drums/Snare.MarvoltPreset")), "Drums\\Snare");
    EXPECT_EQ (PresetPath::toPresetFile (root, "Drums\\Snare"), root.getChildFile ("Drums/Snare.MarvoltPreset"));
    EXPECT_EQ (PresetPath::toPresetFile (root, "Default"), root.getChildFile ("Default.MarvoltPreset"));

    // An empty File means refused. Each .. takes away one level: in Drums\..\..\x the first leads
    // back to the root and the second out of it, while /etc/x does not start from the root at all.
    for (const char* escaping : { "", "..\\..\\x", "Drums\\..\\..\\x", "/etc/x", "~\\x" })
        EXPECT_EQ (PresetPath::toPresetFile (root, escaping), juce::File()) << escaping;
}

TEST (ShellOpenerAddresses, OnlyWebAddressesAndExistingDocumentsAreOpened)
{
    for (const char* refused : { "file:///etc/passwd", "javascript:alert(1)", "ftp://example.com", "not an address", "" })
        EXPECT_FALSE (ShellOpener::openAddress (refused)) << refused;

    EXPECT_FALSE (ShellOpener::openDocument (juce::File ("/nonexistent/Marvolt User Guide-EN.pdf")));
}
