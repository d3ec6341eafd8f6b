#include "engine/SharedSettings.h"
#include "engine/StateBlock.h"
#include "helpers/ProcessorTest.h"
#include "platform/AtomicFile.h"
#include "plugin/Identifiers.h"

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
