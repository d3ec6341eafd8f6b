/*
 * Checks how a processor finds, loads or creates its default preset while it is being constructed,
 * and how the preset store lists files. The tests for existing presets must therefore write their
 * files before calling makeProcessor. Results are read in two places: the processor's parameters
 * and properties show what was loaded, and the files on disk show what was written or left alone.
 * The last test uses a store that is not connected to a processor.
 */
#include "engine/StateBlock.h"
#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

namespace
{
juce::MemoryBlock contentOf (const juce::File& file)
{
    // The result of loading is not checked: a missing file leaves the block empty, and the
    // caller's comparison or decoding then fails.
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}
} // namespace

class PresetStoreTest : public ProcessorTest
{
};

TEST_F (PresetStoreTest, FirstInstanceCreatesTheDefaultPresetFromItsDefaults)
{
    // Confirms that the folder is absent beforehand, so the file found later must come from this
    // instance.
    ASSERT_FALSE (home.presetRoot().exists());

    auto processor = makeProcessor();

    ASSERT_TRUE (defaultPreset().existsAsFile());
    EXPECT_EQ (processor->presetStore.getPresetFolder(), home.presetRoot());

    const auto block = contentOf (defaultPreset());
    const auto xml = StateBlock::toXml (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "MRVT");

    int params = 0;
    for (const auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        auto* parameter = processor->parameters.getParameter (child->getStringAttribute ("id"));
        ASSERT_NE (parameter, nullptr);
        // The file stores values in the parameter's own units, so the default position is
        // converted before the comparison.
        EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), parameter->convertFrom0to1 (parameter->getDefaultValue()));
        ++params;
    }
    // Without this count, a preset with missing parameters would pass, since the loop only looks
    // at those it finds.
    EXPECT_EQ (params, 15);

    juce::StringArray entries;
    for (const auto* child : xml->getChildWithTagNameIterator ("EXTRA"))
        entries.add (child->getStringAttribute ("id") + "=" + child->getStringAttribute ("value"));
    // The order of the entries is compared as well, not just their presence.
    EXPECT_EQ (entries, juce::StringArray ({ "vt_mrvolt_presetname=Default", "vt_mrvolt_width=285.0", "vt_mrvolt_height=552.0" }));

    // Saving the untouched instance must give the same bytes as the file, so both are expected to
    // use one format and order.
    EXPECT_EQ (stateOf (*processor), block);
}

TEST_F (PresetStoreTest, LaterInstancesLoadTheDefaultPresetWithoutRewritingIt)
{
    // Ratio 5 and width 400 differ from the defaults of 2 and 285.0, so a preset that was not
    // loaded cannot go unnoticed.
    writeState (defaultPreset(), "<MRVT><PARAM id=\"vt_mrvolt_ratio_sldr\" value=\"5\"/>"
                                 "<EXTRA id=\"vt_mrvolt_presetname\" value=\"Default\"/>"
                                 "<EXTRA id=\"vt_mrvolt_width\" value=\"400\"/></MRVT>");
    const auto before = contentOf (defaultPreset());

    auto first = makeProcessor();
    auto second = makeProcessor();

    EXPECT_EQ (contentOf (defaultPreset()), before);
    // Counts files in the root folder alone, to show that neither instance wrote a second preset
    // beside the first.
    EXPECT_EQ (home.presetRoot().getNumberOfChildFiles (juce::File::findFiles), 1);

    for (auto* processor : { first.get(), second.get() })
    {
        EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::ratio), 5.0f);
        EXPECT_EQ (processor->getStateProperty (StateIds::width, "EXTRA").toString(), "400");
    }
}

TEST_F (PresetStoreTest, DefaultPresetMatchesIgnoringCaseOnlyInTheRoot)
{
    // The two files carry different ratios, so the loaded value tells which one was picked: 1 from
    // the root, 6 from the sub-folder.
    writeState (home.presetRoot().getChildFile ("dEFAULT.MarvoltPreset"), "<MRVT><PARAM id=\"vt_mrvolt_ratio_sldr\" value=\"1\"/></MRVT>");
    writeState (home.presetRoot().getChildFile ("Drums/Default.MarvoltPreset"), "<MRVT><PARAM id=\"vt_mrvolt_ratio_sldr\" value=\"6\"/></MRVT>");

    auto processor = makeProcessor();

    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::ratio), 1.0f);
    // On a case-sensitive file system a missed match would have left a second file here, under the
    // usual spelling.
    EXPECT_EQ (home.presetRoot().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (PresetStoreTest, ADefaultPresetInASubFolderDoesNotCount)
{
    writeState (home.presetRoot().getChildFile ("Drums/Default.MarvoltPreset"), "<MRVT><PARAM id=\"vt_mrvolt_ratio_sldr\" value=\"6\"/></MRVT>");

    auto processor = makeProcessor();

    EXPECT_TRUE (defaultPreset().existsAsFile());
    // Ratio 2 is the parameter's default, so the nested preset's 6 was not applied.
    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::ratio), 2.0f);
}

TEST_F (PresetStoreTest, AnEmptyDefaultPresetIsWrittenAgainAsAFreshOne)
{
    home.presetRoot().createDirectory();
    // Creates a file of zero length, which exists but holds no state to load.
    ASSERT_TRUE (defaultPreset().create());

    auto processor = makeProcessor();

    const auto block = contentOf (defaultPreset());
    const auto xml = StateBlock::decode (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (StateBlock::isStateRoot (*xml));
    EXPECT_EQ (processor->getStateProperty (StateIds::presetName, "EXTRA").toString(), "Default");
    EXPECT_EQ (processor->getStateProperty (StateIds::width, "EXTRA").toString(), "285.0");
    EXPECT_EQ (stateOf (*processor), block);
    EXPECT_EQ (home.presetRoot().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (PresetStoreTest, ADefaultPresetThatIsNotAStateBlockIsIgnored)
{
    defaultPreset().getParentDirectory().createDirectory();
    defaultPreset().replaceWithText ("not a preset");

    auto processor = makeProcessor();

    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::ratio), 2.0f);
    // Unlike an empty file, one with unknown content is kept as it is, so a user's data is not
    // overwritten.
    EXPECT_EQ (defaultPreset().loadFileAsString(), "not a preset");
}

TEST_F (PresetStoreTest, AnEmptyDefaultPresetBehindALinkIsLeftAlone)
{
    const auto elsewhere = home.home().getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.create());
    home.presetRoot().createDirectory();
    // The link appears at the default preset's path and points to the empty file; false means that
    // nothing already there would be replaced.
    ASSERT_TRUE (elsewhere.createSymbolicLink (defaultPreset(), false));

    auto processor = makeProcessor();

    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::ratio), 2.0f);
    EXPECT_TRUE (defaultPreset().isSymbolicLink());
    // A write through the link would have made the target grow, even with the link itself intact.
    EXPECT_EQ (elsewhere.getSize(), 0);
}

TEST_F (PresetStoreTest, FindPresetFilesDeletesHiddenPresetsAndListsOnlyTheRoot)
{
    // Made first, because its construction writes the default preset that the listing below has to
    // return.
    auto processor = makeProcessor();
    const auto hidden = home.presetRoot().getChildFile ("._Default.MarvoltPreset");
    const auto nested = home.presetRoot().getChildFile ("Drums/Kick.MarvoltPreset");
    const auto other = home.presetRoot().getChildFile ("notes.txt");
    hidden.replaceWithText ("x");
    nested.create();
    other.replaceWithText ("keep");

    // Listing has a side effect: presets whose names begin with "._" are deleted on the way. Files
    // of other types and presets in sub-folders are neither listed nor removed.
    const auto files = processor->presetStore.findPresetFiles ({});

    EXPECT_FALSE (hidden.exists());
    EXPECT_TRUE (other.exists());
    EXPECT_TRUE (nested.exists());
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0], defaultPreset());
}

TEST_F (PresetStoreTest, AnUnconnectedStoreCreatesNothing)
{
    // With no processor attached there is no state to save, so the call must return an empty list
    // and not even create the folder.
    PresetStore store;
    const auto files = store.ensureDefaultPreset ({});

    EXPECT_TRUE (files.isEmpty());
    EXPECT_FALSE (home.presetRoot().exists());
}
