/*
 * Checks the settings menu in two ways: by building it through a click on the button and turning
 * it into one line of text, and by handing result ids straight to handleMenuResult(), as if an
 * item had been chosen. The effects are then read from three places that must agree: the preset
 * files, the state of the running instance and the knobs as drawn. Files that must stay untouched
 * are compared byte by byte with a copy read beforehand. The flag nonParameterEditPending is
 * cleared before an action, so that finding it set afterwards proves the action set it.
 */
#include <gtest/gtest.h>

#include "editor/EditorFixture.h"
#include "engine/StateBlock.h"
#include "helpers/Screenshot.h"

// The settings menu: its items, every result id, Show Labels for all instances and the default
// size in the Default preset. Presets are real files in the temporary documents folder.

namespace
{
// Serves both as the group name in the processor's property calls and as the tag of the entries in
// the preset files.
const char* const extra = "EXTRA";

// "id text" per item, "[...]" around a submenu, "*" for a tick, "-" for a disabled item
juce::String describe (const juce::PopupMenu& menu)
{
    juce::StringArray items;

    // The iterator stands before the first item, so next() has to run before getItem(), here in
    // the loop condition.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // An id of 0 is left out, which is how the parents of submenus appear: "User Guide" has no
        // number, while "1 About" has one.
        auto text = (item.itemID != 0 ? juce::String (item.itemID) + " " : juce::String()) + item.text;

        if (item.isTicked)
            text << "*";
        if (! item.isEnabled)
            text << "-";
        // Submenus go through the same function, so nesting of any depth ends up in the one line.
        if (item.subMenu != nullptr)
            text << " [" << describe (*item.subMenu) << "]";

        items.add (text);
    }

    return items.joinIntoString (" | ");
}

// The tick follows the labels item in both states: "24 Show Labels: OFF*" is as ticked as the ON
// version, and the text alone tells them apart.
juce::String expectedMenu (const char* labelsItem)
{
    return juce::String ("1 About | User Guide [Print Mode [4 English | 6 German | 8 Japanese] | Dark Mode [11 English | 13 German | 15 Japanese]] | 24 ")
           + labelsItem + "* | 19 Set Default Size";
}

// Comparing raw bytes also catches a file that was rewritten with equal content in another form. A
// file that does not exist gives an empty block.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// the value of an entry in a preset file, read as the shared settings read it
juce::String entryIn (const juce::File& file, const juce::String& id)
{
    const auto block = bytesOf (file);
    const auto xml = StateBlock::toXml (block.getData(), (int) block.getSize());

    // The two texts returned for a failure differ from each other and from the values the tests
    // expect, so a failed check shows whether the file was unreadable or only lacked the entry.
    if (xml == nullptr)
        return "no state";

    for (const auto* child : xml->getChildIterator())
        if (child->getTagName() == extra && child->getStringAttribute ("id") == id)
            return child->getStringAttribute ("value");

    return "missing";
}

// entryIn() stops at the first match and would not notice a duplicate, so this counts the children
// with the id, whatever their tag. An unreadable file counts as 0.
int countOf (const juce::File& file, const juce::String& id)
{
    const auto block = bytesOf (file);
    const auto xml = StateBlock::toXml (block.getData(), (int) block.getSize());
    int count = 0;

    if (xml != nullptr)
        for (const auto* child : xml->getChildIterator())
            count += child->getStringAttribute ("id") == id ? 1 : 0;

    return count;
}
} // namespace

using EditorTest::closeEveryDialog;
using EditorTest::findDialog;

// Adds preset paths, knob access and cleanup to the editor fixture.
class SettingsMenu : public EditorFixture
{
protected:
    void TearDown() override
    {
        // Open menus and dialogs are registered with JUCE globally, not with the test. One left
        // behind would still be counted as a modal component in the next test.
        juce::PopupMenu::dismissAllActiveMenus();
        closeEveryDialog();
    }

    // The path may contain folders: "Drums/Snare" is a preset one level below the root, which the
    // tests use to tell top-level presets from nested ones.
    juce::File preset (const juce::String& relativePath) const { return home.presetRoot().getChildFile (relativePath + ".MarvoltPreset"); }

    // The five knobs whose labels follow the setting. The pointers lead into the editor's panel
    // and are valid only while that editor lives.
    std::array<MSlider*, 5> labelledKnobs (PluginEditor& editor)
    {
        auto& panel = editor.mainPanel;
        return { &panel.attackKnob, &panel.releaseKnob, &panel.inKnob, &panel.outKnob, &panel.mixKnob };
    }

    static bool showsLabel (const juce::Slider& knob) { return knob.getTextBoxPosition() != juce::Slider::NoTextBox; }

    /** The knobs' look-and-feels set their text boxes up when they next draw. */
    static void draw (PluginEditor& editor) { EditorTest::render (editor); }
};

TEST_F (SettingsMenu, ItemsTextsIdsTicksAndNestingFollowTheShowLabelsSetting)
{
    struct Case
    {
        juce::var entry;
        const char* item;
    };

    // Only 1 means off; a missing entry and an unknown value such as 7 both count as on. The row
    // without an entry must stay first, as the others leave theirs in the Default preset.
    const Case cases[] = {
        { juce::var(), "Show Labels: ON" },
        { 1, "Show Labels: OFF" },
        { 2, "Show Labels: ON" },
        { 7, "Show Labels: ON" },
    };

    auto editor = openEditor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);

        if (! c.entry.isVoid())
            processor->setDefaultPresetProperty (c.entry, StateIds::labels, extra);

        // rebuilt on every click, so it always reads the setting as it is now
        editor->buttonClicked (&editor->settingsButton);
        EXPECT_EQ (describe (editor->settingsMenu), expectedMenu (c.item));
        EXPECT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

        // The menu has to be gone before the next pass, or the count of modal components above
        // would be met by the old one.
        juce::PopupMenu::dismissAllActiveMenus();
        EditorTest::runMessageLoop (20);
    }

    // clicks on other buttons open nothing
    editor->settingsMenu.clear();
    editor->buttonClicked (&editor->mainPanel.abButton);
    EXPECT_EQ (editor->settingsMenu.getNumItems(), 0);
}

TEST_F (SettingsMenu, ShowLabelsFlipReachesEveryTopLevelPresetAndTheInstance)
{
    const auto vocals = preset ("Vocals");
    const auto nested = preset ("Drums/Snare");
    writeState (vocals, "<MRVT><EXTRA id=\"vt_mrvolt_presetname\" value=\"Vocals\"/></MRVT>");
    writeState (nested, "<MRVT><EXTRA id=\"vt_mrvolt_presetname\" value=\"Drums\\Snare\"/></MRVT>");
    const auto nestedBytes = bytesOf (nested);
    // Starting from off makes the first flip write 2. Vocals has no labels entry yet, so that flip
    // has to add one.
    processor->setDefaultPresetProperty (1, StateIds::labels, extra);

    auto editor = openEditor();
    draw (*editor);

    for (auto* knob : labelledKnobs (*editor))
        EXPECT_FALSE (showsLabel (*knob)) << knob->getName();

    processor->nonParameterEditPending = false;
    editor->handleMenuResult (PluginEditor::showLabelsId);

    EXPECT_EQ (entryIn (preset ("Default"), StateIds::labels), "2");
    EXPECT_EQ (entryIn (vocals, StateIds::labels), "2");
    // The preset in the subfolder keeps every byte: the flip covers the files directly in the
    // preset root, not those below it.
    EXPECT_EQ (bytesOf (nested), nestedBytes);
    EXPECT_EQ (entry (StateIds::labels).toString(), "2");
    EXPECT_TRUE (processor->nonParameterEditPending);

    draw (*editor);
    for (auto* knob : labelledKnobs (*editor))
        EXPECT_TRUE (showsLabel (*knob)) << knob->getName();

    EXPECT_FALSE (showsLabel (editor->mainPanel.ratioKnob));
    EXPECT_FALSE (showsLabel (editor->mainPanel.scHpfKnob));

    // and back: one entry per file, not a new one on each flip
    editor->handleMenuResult (PluginEditor::showLabelsId);
    EXPECT_EQ (entryIn (vocals, StateIds::labels), "1");
    // The first flip added the entry, the second must replace its value; appending would give 2
    // here.
    EXPECT_EQ (countOf (vocals, StateIds::labels), 1);
    EXPECT_EQ (entry (StateIds::labels).toString(), "1");

    draw (*editor);
    for (auto* knob : labelledKnobs (*editor))
        EXPECT_FALSE (showsLabel (*knob)) << knob->getName();
}

TEST_F (SettingsMenu, FirstShowLabelsFlipWithoutAnEntryTurnsThemOff)
{
    auto editor = openEditor();
    // "InvalidTree" is the text the processor answers with when the entry does not exist, so this
    // confirms the test really starts without one.
    ASSERT_EQ (processor->getDefaultPresetProperty (StateIds::labels, extra).toString(), "InvalidTree");
    draw (*editor);

    for (auto* knob : labelledKnobs (*editor))
        ASSERT_TRUE (showsLabel (*knob));

    // A missing entry counts as labels on, so the first flip has to write 1 and not 2.
    editor->handleMenuResult (PluginEditor::showLabelsId);

    EXPECT_EQ (entryIn (preset ("Default"), StateIds::labels), "1");
    EXPECT_EQ (entry (StateIds::labels).toString(), "1");

    draw (*editor);
    for (auto* knob : labelledKnobs (*editor))
        EXPECT_FALSE (showsLabel (*knob)) << knob->getName();
}

TEST_F (SettingsMenu, GlobalThemeIdsTheMenuDoesNotOfferStillSetTheOption)
{
    struct Case
    {
        int resultId;
        const char* option;
        bool backgroundLoaded, themeButtonVisible;
    };

    // 22 gives theme 0, which loads no background; the editor opened with one loaded already
    const Case cases[] = {
        { 21, "2", true, false },
        { 22, "1", true, false },
        { 23, "3", true, true },
    };

    // One editor serves all rows, so each starts from what the last one left: the theme button
    // hidden by 21 and 22 has to come back with 23.
    auto editor = openEditor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.resultId);
        processor->nonParameterEditPending = false;
        editor->handleMenuResult (c.resultId);

        EXPECT_EQ (entry (StateIds::globalTheme).toString(), c.option);
        EXPECT_EQ (entryIn (preset ("Default"), StateIds::globalTheme), c.option);
        EXPECT_EQ (editor->mainPanel.backgroundImage.isValid(), c.backgroundLoaded);
        EXPECT_EQ (editor->mainPanel.themeButton.isVisible(), c.themeButtonVisible);
        EXPECT_TRUE (processor->nonParameterEditPending);
    }
}

TEST_F (SettingsMenu, IdsThatNameNothingChangeNothing)
{
    auto editor = openEditor();
    const auto defaultBytes = bytesOf (preset ("Default"));
    const auto stateBefore = stateOf (*processor);
    processor->nonParameterEditPending = false;

    // 0 is what a JUCE menu reports when it is dismissed without a choice. None of the others is
    // an id found in the menu.
    for (const auto id : { 0, 2, 17, 18, 20, 25, 99, -1 })
        editor->handleMenuResult (id);

    // A dialog or the overlay could appear with a delay, so the loop runs before their absence is
    // checked.
    EditorTest::runMessageLoop (40);

    EXPECT_EQ (bytesOf (preset ("Default")), defaultBytes);
    EXPECT_EQ (stateOf (*processor), stateBefore);
    EXPECT_FALSE (processor->nonParameterEditPending);
    EXPECT_EQ (findDialog ("WARNING"), nullptr);
    EXPECT_EQ (editor->versionWindow.overlayShowing, 0);
}

//==============================================================================
TEST_F (SettingsMenu, SetDefaultSizeRewritesTheDefaultPresetAlone)
{
    struct Case
    {
        const char* what;
        const char* fileName;
        const char* xml; // null: keep the Default preset the processor made
        bool rewritten;
    };

    const Case cases[] = {
        { "Default preset as made", "Default", nullptr, true },
        { "without size entries", "Default", "<MRVT><EXTRA id=\"vt_mrvolt_presetname\" value=\"Default\"/></MRVT>", true },
        { "without any entry", "Default", "<MRVT><PARAM id=\"vt_mrvolt_ratio_sldr\" value=\"2\"/></MRVT>", true },
        { "name in other letter case", "dEFAULT", "<MRVT><EXTRA id=\"vt_mrvolt_width\" value=\"285\"/><EXTRA id=\"vt_mrvolt_height\" value=\"552\"/></MRVT>", true },
        { "foreign root", "Default", "<OTHER><EXTRA id=\"vt_mrvolt_width\" value=\"285\"/></OTHER>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every row starts without presets; the processor made next puts a new Default preset
        // there.
        home.presetRoot().deleteRecursively();

        auto instance = makeProcessor();
        const auto target = preset (c.fileName);

        if (c.xml != nullptr)
        {
            // Removed before writing, because on a file system that tells letter case apart
            // "Default" and "dEFAULT" would otherwise exist side by side.
            preset ("Default").deleteFile();
            writeState (target, c.xml);
        }

        const auto vocals = preset ("Vocals");
        // Has the name of the target but lies in a subfolder, so a search by name that went into
        // folders would be caught.
        const auto nested = preset ("Drums/Default");
        writeState (vocals, "<MRVT><EXTRA id=\"vt_mrvolt_width\" value=\"285\"/><EXTRA id=\"vt_mrvolt_height\" value=\"552\"/></MRVT>");
        writeState (nested, "<MRVT><EXTRA id=\"vt_mrvolt_width\" value=\"285\"/><EXTRA id=\"vt_mrvolt_height\" value=\"552\"/></MRVT>");
        const auto vocalsBytes = bytesOf (vocals);
        const auto nestedBytes = bytesOf (nested);
        const auto targetBytes = bytesOf (target);

        {
            auto* editor = dynamic_cast<PluginEditor*> (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            editor->setSize (400, 774);
            instance->nonParameterEditPending = false;
            editor->handleMenuResult (PluginEditor::setDefaultSizeId);

            // the panel's own store runs as well
            EXPECT_EQ (instance->getStateProperty (StateIds::width, extra).toString(), "400");
            EXPECT_EQ (instance->getStateProperty (StateIds::height, extra).toString(), "774");
            EXPECT_TRUE (instance->nonParameterEditPending);
            // The caller owns the editor, and it has to go before its processor does at the end of
            // the pass.
            delete editor;
        }

        if (c.rewritten)
        {
            EXPECT_EQ (entryIn (target, StateIds::width), "400");
            EXPECT_EQ (entryIn (target, StateIds::height), "774");
            // The rows differ in whether the size entries exist beforehand, so this covers both
            // adding them and replacing them without duplicates.
            EXPECT_EQ (countOf (target, StateIds::width), 1);
            EXPECT_EQ (countOf (target, StateIds::height), 1);
        }
        else
        {
            EXPECT_EQ (bytesOf (target), targetBytes);
        }

        EXPECT_EQ (bytesOf (vocals), vocalsBytes);
        EXPECT_EQ (bytesOf (nested), nestedBytes);
        // The search does not enter folders, so the two files are the target and Vocals; a
        // leftover from the rewriting would make three.
        EXPECT_EQ (home.presetRoot().findChildFiles (juce::File::findFiles, false, "*").size(), 2) << "no temporary file is left";
    }
}

TEST_F (SettingsMenu, ADefaultPresetThatIsNoStateBlockKeepsItsBytes)
{
    const auto target = preset ("Default");
    const char garbage[] = "VC2!\x05\x00\x00\x00<MRVT";
    // The array holds zero bytes in its middle, so sizeof gives the length; a string length would
    // end at the first of them. The closing zero is written too and is part of the comparison.
    ASSERT_TRUE (target.replaceWithData (garbage, sizeof (garbage)));

    auto editor = openEditor();
    // Called directly, past the menu, so that only the writing of the preset file is tested.
    editor->saveDefaultSize (400.0f, 774.0f);

    const auto bytes = bytesOf (target);
    EXPECT_EQ (bytes, juce::MemoryBlock (garbage, sizeof (garbage)));
}

TEST_F (SettingsMenu, WithoutADefaultPresetNothingIsWrittenButThePanelStoresItsSize)
{
    auto editor = openEditor();
    preset ("Default").deleteFile();
    editor->setSize (400, 774);

    editor->handleMenuResult (PluginEditor::setDefaultSizeId);

    // Saving the default size changes an existing preset but does not create one.
    EXPECT_FALSE (preset ("Default").exists());
    EXPECT_EQ (entry (StateIds::width).toString(), "400");
}

TEST_F (SettingsMenu, ANewInstanceOpensAtTheStoredDefaultSize)
{
    {
        auto editor = openEditor();
        editor->setSize (400, 774);
        editor->handleMenuResult (PluginEditor::setDefaultSizeId);
    }

    // This processor receives no state from the first, so the size can reach it only through the
    // Default preset on disk.
    auto fresh = makeProcessor();
    // Declared after the processor and therefore destroyed before it, as JUCE requires of an
    // editor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (fresh->createEditorIfNeeded());

    EXPECT_EQ (editor->getWidth(), 400);
    EXPECT_EQ (editor->getHeight(), 774);
}
