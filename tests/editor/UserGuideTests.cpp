/*
 * Drives the editor's menu handler with result ids and checks which guide file it passes on. SetUp
 * replaces the opener with a recorder, so a successful choice adds one path to the opened array
 * and a failed one leaves it alone and brings up a dialog. The dialog appears asynchronously, so
 * the message loop has to run before a test looks for it or claims that it is absent.
 */
#include <gtest/gtest.h>

#include "editor/EditorFixture.h"
#include "editor/UserGuides.h"

// The user guides: fourteen paths under the documents folder, opened through the platform
// layer's opener (a recorder here), and the warning dialog when a guide is not there.

using EditorTest::closeEveryDialog;
using EditorTest::findDialog;

namespace
{
struct Guide
{
    int resultId;
    const char* fileName;
};

// every id the handler knows; the menu offers 4, 6, 8, 11, 13 and 15
const Guide guides[] = {
    { 3, "Marvolt User Guide-ZH.pdf" },
    { 4, "Marvolt User Guide-EN.pdf" },
    { 5, "Marvolt User Guide-FR.pdf" },
    { 6, "Marvolt User Guide-DE.pdf" },
    { 7, "Marvolt User Guide-IT.pdf" },
    { 8, "Marvolt User Guide-JA.pdf" },
    { 9, "Marvolt User Guide-ES.pdf" },
    { 10, "Marvolt User Guide-ZH_D.pdf" },
    { 11, "Marvolt User Guide-EN_D.pdf" },
    { 12, "Marvolt User Guide-FR_D.pdf" },
    { 13, "Marvolt User Guide-DE_D.pdf" },
    { 14, "Marvolt User Guide-IT_D.pdf" },
    { 15, "Marvolt User Guide-JA_D.pdf" },
    { 16, "Marvolt User Guide-ES_D.pdf" },
};
} // namespace

class UserGuide : public EditorFixture
{
protected:
    void SetUp() override
    {
        editor = openEditor();
        // Returning true tells the editor that the document was opened. No real viewer is started.
        editor->openDocument = [this] (const juce::File& document)
        {
            opened.add (document);
            return true;
        };
    }

    // A dialog left open would be found by the next test that searches for the same title.
    void TearDown() override { closeEveryDialog(); }

    juce::File guideFolder() const { return home.documents().getChildFile ("Veltrona/Marvolt/User Guides"); }

    // Creates the folder if necessary and writes a stub, since the tests need a file at the path
    // but not a readable document. False means that it could not be written.
    bool install (const char* fileName) const
    {
        guideFolder().createDirectory();
        return guideFolder().getChildFile (fileName).replaceWithText ("%PDF-1.4");
    }

    std::unique_ptr<PluginEditor> editor;
    juce::Array<juce::File> opened;
};

TEST_F (UserGuide, EveryResultIdOpensItsGuideFromTheDocumentsFolder)
{
    for (const auto& g : guides)
        ASSERT_TRUE (install (g.fileName));

    for (const auto& g : guides)
    {
        SCOPED_TRACE (g.fileName);
        opened.clear();
        editor->handleMenuResult (g.resultId);

        ASSERT_EQ (opened.size(), 1);
        EXPECT_EQ (opened[0], guideFolder().getChildFile (g.fileName));
    }

    // A warning would come up late, so its absence means something only after the loop has run.
    EditorTest::runMessageLoop (20);
    EXPECT_EQ (findDialog ("WARNING"), nullptr);
}

TEST_F (UserGuide, PathsAreFilledAtConstructionInTheTablesOrder)
{
    // No guide is installed here: the paths are filled in whether or not the files exist.
    ASSERT_EQ ((int) editor->userGuideFiles.size(), UserGuides::count);

    for (const auto& g : guides)
    {
        const auto index = UserGuides::indexForResult (g.resultId);
        ASSERT_GE (index, 0);
        EXPECT_EQ (editor->userGuideFiles[(size_t) index], guideFolder().getChildFile (g.fileName)) << g.resultId;
    }

    // The ids just outside 3 to 16 have no index, and callers can recognise them by the -1.
    EXPECT_EQ (UserGuides::indexForResult (17), -1);
    EXPECT_EQ (UserGuides::indexForResult (2), -1);
    // Without a documents folder the result is an empty file, not a relative path.
    EXPECT_EQ (UserGuides::file (juce::File(), 0), juce::File());
}

TEST_F (UserGuide, AMissingGuideOrAFolderInItsPlaceShowsTheWarning)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> prepare;
    };

    // The second row puts a folder where the guide belongs, so a check that merely asks whether
    // the path exists would wrongly pass it on.
    const Case cases[] = {
        { "no guides installed", [] (const juce::File&) {} },
        { "a folder with the guide's name", [] (const juce::File& guide)
          { guide.createDirectory(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto guide = guideFolder().getChildFile ("Marvolt User Guide-JA_D.pdf");
        c.prepare (guide);

        editor->handleMenuResult (15);
        // The array is not cleared between the rows, as it has to stay empty through both.
        EXPECT_TRUE (opened.isEmpty());

        // asynchronous: the call has returned, the dialog comes up on the message loop
        EditorTest::runMessageLoop (30);
        auto* dialog = findDialog ("WARNING");
        ASSERT_NE (dialog, nullptr);

        EXPECT_EQ (dialog->getBackgroundColour(), juce::Colour (0xFF555555));
        EXPECT_TRUE (dialog->isUsingNativeTitleBar());
        EXPECT_TRUE (dialog->isResizable());

        auto* label = dynamic_cast<juce::Label*> (dialog->getContentComponent());
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getText(), "File does not exist!");
        // made 300 x 200; the window fits itself around it
        EXPECT_GE (label->getWidth(), 300);
        EXPECT_GE (label->getHeight(), 200);
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xFFF5F5F5));

        // the escape key closes it
        static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        // The dialog must be gone before the next row, which would otherwise find this one instead
        // of its own.
        EditorTest::runMessageLoop (30);
        EXPECT_EQ (findDialog ("WARNING"), nullptr);

        // Removes the folder made by the second row; in the first row there is nothing to delete.
        guide.deleteRecursively();
    }
}

TEST_F (UserGuide, AGuideInstalledWhileTheEditorIsOpenIsFoundAtTheNextChoice)
{
    editor->handleMenuResult (4);
    EditorTest::runMessageLoop (30);
    ASSERT_NE (findDialog ("WARNING"), nullptr);
    closeEveryDialog();

    ASSERT_TRUE (install ("Marvolt User Guide-EN.pdf"));
    // The same editor gets the same id again, so the file must be looked up at each choice and not
    // remembered from construction or from the first failure.
    editor->handleMenuResult (4);

    // Exactly one entry also proves that the first, failed choice never reached the opener.
    EXPECT_EQ (opened, juce::Array<juce::File> (guideFolder().getChildFile ("Marvolt User Guide-EN.pdf")));
}
