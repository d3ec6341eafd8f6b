/*
 * Writes and reads settings that live in preset files rather than in one instance's state. A write
 * goes to the top-level presets that already hold settings, while a read uses the Default preset
 * and creates it if it is missing. Some tests compare the file text itself, because nested presets
 * and presets without settings must stay untouched.
 */
#include "engine/StateBlock.h"
#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

namespace
{
const char* const extra = "EXTRA";

// Cuts the 8 header bytes and the terminating zero off a state block: a file of 100 bytes gives 91
// bytes of text. The file must hold at least those 9 bytes.
juce::String xmlTextOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}
} // namespace

class SharedSettingsTest : public ProcessorTest
{
};

TEST_F (SharedSettingsTest, WrittenSettingIsReadBack)
{
    auto processor = makeProcessor();

    // A key that is missing from the file reads as this text, while the instance's state answers
    // with a different one for the same case.
    EXPECT_EQ (processor->getDefaultPresetProperty (StateIds::labels, extra).toString(), "InvalidTree");

    processor->setDefaultPresetProperty (2, StateIds::labels, extra);

    EXPECT_EQ (processor->getDefaultPresetProperty (StateIds::labels, extra).toString(), "2");
    EXPECT_EQ (processor->getStateProperty (StateIds::labels, extra).toString(), "Invalid Tree!!"); // the instance's own copy is separate
}

TEST_F (SharedSettingsTest, WriteReachesEveryTopLevelPresetAndNoOther)
{
    auto processor = makeProcessor();
    // One preset beside the Default, one in a subfolder and one without any EXTRA entry: only the
    // first of these may change.
    const auto second = home.presetRoot().getChildFile ("Vocals.MarvoltPreset");
    const auto nested = home.presetRoot().getChildFile ("Drums/Snare.MarvoltPreset");
    const auto withoutSettings = home.presetRoot().getChildFile ("Bare.MarvoltPreset");
    writeState (second, "<MRVT><EXTRA id=\"vt_mrvolt_presetname\" value=\"Vocals\"/></MRVT>");
    writeState (nested, "<MRVT><EXTRA id=\"vt_mrvolt_presetname\" value=\"Drums\\Snare\"/></MRVT>");
    writeState (withoutSettings, "<MRVT><PARAM id=\"vt_mrvolt_ratio_sldr\" value=\"1\"/></MRVT>");
    const auto nestedBefore = xmlTextOf (nested);
    const auto bareBefore = xmlTextOf (withoutSettings);

    processor->setDefaultPresetProperty (1, StateIds::globalTheme, extra);

    for (const auto& file : { defaultPreset(), second })
    {
        const auto text = xmlTextOf (file);
        EXPECT_TRUE (text.contains ("<EXTRA id=\"vt_mrvolt_globaltheme_opt\" value=\"1\"/>")) << file.getFileName();
        EXPECT_FALSE (text.containsAnyOf ("\r\n"));
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MRVT"));
    }

    EXPECT_EQ (xmlTextOf (nested), nestedBefore);
    EXPECT_EQ (xmlTextOf (withoutSettings), bareBefore);

    processor->setDefaultPresetProperty (0, StateIds::globalTheme, extra);
    // First and last position agree when the key occurs once, but also when it is absent, so the
    // next line checks that it is there.
    EXPECT_EQ (xmlTextOf (second).indexOf ("vt_mrvolt_globaltheme_opt"), xmlTextOf (second).lastIndexOf ("vt_mrvolt_globaltheme_opt"));
    EXPECT_TRUE (xmlTextOf (second).contains ("<EXTRA id=\"vt_mrvolt_globaltheme_opt\" value=\"0\"/>"));
}

TEST_F (SharedSettingsTest, KeysMatchWithTheirExactCase)
{
    auto processor = makeProcessor();
    processor->setDefaultPresetProperty (2, StateIds::labels, extra);

    // The labels key is present, yet this spelling does not find it; the write below adds a second
    // entry and leaves the first at 2.
    EXPECT_EQ (processor->getDefaultPresetProperty ("VT_K83_GLBL_BTN", extra).toString(), "InvalidTree");

    processor->setDefaultPresetProperty (1, "VT_K83_GLBL_BTN", extra);

    EXPECT_EQ (processor->getDefaultPresetProperty ("VT_K83_GLBL_BTN", extra).toString(), "1");
    EXPECT_EQ (processor->getDefaultPresetProperty (StateIds::labels, extra).toString(), "2");
}

TEST_F (SharedSettingsTest, AnEmptyFirstFileReadsAsMinusOneAndIsNotWritten)
{
    auto processor = makeProcessor();
    defaultPreset().deleteFile();
    defaultPreset().create();
    ASSERT_TRUE (defaultPreset().existsAsFile());
    ASSERT_EQ (defaultPreset().getSize(), 0);

    // The type matters: an empty file gives the integer -1, a missing key gives a string.
    EXPECT_TRUE (processor->getDefaultPresetProperty (StateIds::labels, extra).isInt());
    EXPECT_EQ ((int) processor->getDefaultPresetProperty (StateIds::labels, extra), -1);

    processor->setDefaultPresetProperty (2, StateIds::labels, extra);
    EXPECT_TRUE (defaultPreset().existsAsFile());
    EXPECT_EQ (defaultPreset().getSize(), 0);
}

TEST_F (SharedSettingsTest, ReadCreatesAMissingDefaultPreset)
{
    auto processor = makeProcessor();
    defaultPreset().deleteFile();

    EXPECT_EQ (processor->getDefaultPresetProperty (StateIds::width, extra).toString(), "285.0");
    EXPECT_TRUE (defaultPreset().existsAsFile());
}

TEST (SharedSettingsEntries, ReadTheFirstMatchingEntryOfOneFile)
{
    const auto block = [] (const char* xml)
    { return StateBlock::fromXml (*juce::parseXML (xml)); };

    struct Case
    {
        juce::MemoryBlock content;
        const char* expected;
    };

    // Tag and root name match ignoring case and the first entry wins, so the first row gives a.
    // Attributes with names other than id and value are still read, giving c. The key's case
    // counts, and a foreign root or unreadable bytes give the same text as a missing key.
    const Case cases[] = {
        { block ("<MRVT><extra id=\"k\" value=\"a\"/><EXTRA id=\"k\" value=\"b\"/></MRVT>"), "a" },
        { block ("<MRVT><EXTRA key=\"k\" setting=\"c\"/></MRVT>"), "c" },
        { block ("<mrvt><EXTRA id=\"k\" value=\"d\"/></mrvt>"), "d" },
        { block ("<OTHER><EXTRA id=\"k\" value=\"e\"/></OTHER>"), "InvalidTree" },
        { block ("<MRVT><EXTRA id=\"K\" value=\"f\"/></MRVT>"), "InvalidTree" },
        { juce::MemoryBlock ("garbage", 7), "InvalidTree" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SharedSettings::readEntry (c.content, "k", "EXTRA").toString(), juce::String (c.expected));
}
