#include "engine/SharedSettings.h"
#include "engine/StateBlock.h"
#include "helpers/OrdinaryUser.h"
#include "helpers/ProcessorTest.h"
#include "platform/AtomicFile.h"
#include "plugin/Identifiers.h"

#include <sys/stat.h>

// Writing a shared setting changes the entries that carry its key, wherever they stand among
// the other entries, and appends one only when there is none.

namespace
{
struct WriteCase
{
    const char* before;
    const char* after;
};

juce::String singleLine (const juce::XmlElement& xml)
{
    return xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}
} // namespace

TEST (SharedSettingsWrite, ChangesEveryEntryWithTheKeyAndAppendsOnlyWhenThereIsNone)
{
    const WriteCase cases[] = {
        // the key first, in the middle, last, or twice among entries of the type
        { R"(<MRVT><EXTRA id="k" value="0"/><EXTRA id="a" value="1"/><EXTRA id="b" value="2"/></MRVT>)",
          R"(<MRVT><EXTRA id="k" value="9"/><EXTRA id="a" value="1"/><EXTRA id="b" value="2"/></MRVT>)" },
        { R"(<MRVT><EXTRA id="a" value="1"/><EXTRA id="k" value="0"/><EXTRA id="b" value="2"/></MRVT>)",
          R"(<MRVT><EXTRA id="a" value="1"/><EXTRA id="k" value="9"/><EXTRA id="b" value="2"/></MRVT>)" },
        { R"(<MRVT><EXTRA id="a" value="1"/><EXTRA id="k" value="0"/></MRVT>)",
          R"(<MRVT><EXTRA id="a" value="1"/><EXTRA id="k" value="9"/></MRVT>)" },
        { R"(<MRVT><EXTRA id="k" value="0"/><EXTRA id="a" value="1"/><EXTRA id="k" value="3"/></MRVT>)",
          R"(<MRVT><EXTRA id="k" value="9"/><EXTRA id="a" value="1"/><EXTRA id="k" value="9"/></MRVT>)" },
        // followed by entries of another type, or by parameters
        { R"(<MRVT><EXTRA id="k" value="0"/><PARAM id="a" value="1"/><OTHER id="k" value="5"/></MRVT>)",
          R"(<MRVT><EXTRA id="k" value="9"/><PARAM id="a" value="1"/><OTHER id="k" value="5"/></MRVT>)" },
        // entries of the type compare their tag ignoring case, their key exactly
        { R"(<MRVT><extra id="k" value="0"/><EXTRA id="a" value="1"/></MRVT>)",
          R"(<MRVT><extra id="k" value="9"/><EXTRA id="a" value="1"/></MRVT>)" },
        { R"(<MRVT><EXTRA id="K" value="0"/><EXTRA id="a" value="1"/></MRVT>)",
          R"(<MRVT><EXTRA id="K" value="0"/><EXTRA id="a" value="1"/><EXTRA id="k" value="9"/></MRVT>)" },
        // the key is missing: one entry at the end
        { R"(<MRVT><EXTRA id="a" value="1"/><PARAM id="p" value="1"/></MRVT>)",
          R"(<MRVT><EXTRA id="a" value="1"/><PARAM id="p" value="1"/><EXTRA id="k" value="9"/></MRVT>)" },
    };

    for (const auto& c : cases)
    {
        auto xml = juce::parseXML (juce::String (c.before));
        ASSERT_NE (xml, nullptr) << c.before;

        EXPECT_TRUE (SharedSettings::writeEntry (*xml, 9, "k", "EXTRA")) << c.before;
        EXPECT_EQ (singleLine (*xml), juce::String (c.after)) << c.before;

        // a second write finds what the first left and adds nothing
        EXPECT_TRUE (SharedSettings::writeEntry (*xml, 9, "k", "EXTRA"));
        EXPECT_EQ (singleLine (*xml), juce::String (c.after)) << c.before;
    }
}

class SharedSettingsFiles : public ProcessorTest
{
};

TEST_F (SharedSettingsFiles, RewritingASettingThatIsNotTheLastEntryAddsNoDuplicate)
{
    auto processor = makeProcessor();
    processor->setDefaultPresetProperty (2, StateIds::labels, "EXTRA");
    processor->setDefaultPresetProperty (1, StateIds::globalTheme, "EXTRA"); // now labels is not the last entry
    processor->setDefaultPresetProperty (3, StateIds::labels, "EXTRA");

    juce::MemoryBlock block;
    ASSERT_TRUE (defaultPreset().loadFileAsData (block));
    const auto xml = StateBlock::toXml (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);

    auto labelEntries = 0;

    for (const auto* entry : xml->getChildWithTagNameIterator ("EXTRA"))
        labelEntries += entry->getStringAttribute ("id") == StateIds::labels ? 1 : 0;

    EXPECT_EQ (labelEntries, 1);
    EXPECT_EQ (processor->getDefaultPresetProperty (StateIds::labels, "EXTRA").toString(), "3");
    EXPECT_EQ (processor->getDefaultPresetProperty (StateIds::globalTheme, "EXTRA").toString(), "1");
}

TEST_F (SharedSettingsFiles, AWriteThatCannotCompleteLeavesThePresetWholeAndTheNextOneLands)
{
    auto processor = makeProcessor();
    processor->setDefaultPresetProperty (2, StateIds::labels, "EXTRA");

    juce::MemoryBlock before;
    ASSERT_TRUE (defaultPreset().loadFileAsData (before));

    // a folder where the write's temporary file must go stops it, root or not
    const auto blocker = AtomicFile::temporaryFileFor (defaultPreset());
    ASSERT_TRUE (blocker.createDirectory());
    processor->setDefaultPresetProperty (1, StateIds::labels, "EXTRA");

    juce::MemoryBlock after;
    ASSERT_TRUE (defaultPreset().loadFileAsData (after));
    EXPECT_EQ (after, before);

    ASSERT_TRUE (blocker.deleteRecursively());
    processor->setDefaultPresetProperty (1, StateIds::labels, "EXTRA");
    EXPECT_EQ (processor->getDefaultPresetProperty (StateIds::labels, "EXTRA").toString(), "1");
    EXPECT_FALSE (blocker.exists());
}

TEST_F (SharedSettingsFiles, ARewriteKeepsLinksAndModesAndLeavesWriteProtectedPresetsAlone)
{
    auto processor = makeProcessor();
    const auto presets = home.presetRoot();
    const auto library = home.home().getChildFile ("Library");
    ASSERT_TRUE (library.createDirectory());

    const auto shared = library.getChildFile ("Linked.MarvoltPreset");
    writeState (shared, "<MRVT><EXTRA id=\"vt_mrvolt_presetname\" value=\"Linked\"/></MRVT>");
    const auto link = presets.getChildFile ("Linked.MarvoltPreset");
    ASSERT_TRUE (shared.createSymbolicLink (link, true));

    const auto privatePreset = presets.getChildFile ("Private.MarvoltPreset");
    writeState (privatePreset, "<MRVT><EXTRA id=\"vt_mrvolt_presetname\" value=\"Private\"/></MRVT>");
    ASSERT_EQ (::chmod (privatePreset.getFullPathName().toRawUTF8(), 0600), 0);

    const auto entryOf = [] (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return SharedSettings::readEntry (block, StateIds::labels, "EXTRA").toString();
    };

    const auto modeOf = [] (const juce::File& file)
    {
        struct stat info;
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
    };

    processor->setDefaultPresetProperty (2, StateIds::labels, "EXTRA");

    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (entryOf (shared), "2");
    EXPECT_EQ (entryOf (privatePreset), "2");
    EXPECT_EQ (modeOf (privatePreset), 0600);

    // as an ordinary user: a write-protected preset is left as it is, one that allows it is written
    const auto locked = presets.getChildFile ("Locked.MarvoltPreset");
    const auto open = presets.getChildFile ("Open.MarvoltPreset");

    for (const auto& file : { locked, open })
        writeState (file, "<MRVT><EXTRA id=\"vt_k83_glbl_btn\" value=\"1\"/></MRVT>");

    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0444), 0);

    for (const auto& file : { presets, locked, open })
        OrdinaryUser::handOver (file);

    const OrdinaryUser user;

    if (! user.isActive())
        GTEST_SKIP() << "this process cannot take an ordinary user's file access (setfsuid refused)";

    processor->setDefaultPresetProperty (3, StateIds::labels, "EXTRA");

    EXPECT_EQ (entryOf (locked), "1");
    EXPECT_EQ (modeOf (locked), 0444);
    EXPECT_EQ (entryOf (open), "3");
}
