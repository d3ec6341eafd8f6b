/*
 * Pins down where the preset browser puts its parts, to the pixel, and how its panels and symbols
 * are drawn. The fixture builds a manager of 552 by 285 for a test, and most checks read child
 * bounds right after a size is set, so layout has to happen inside setSize. What bounds cannot
 * show is rendered into an image and compared by pixel, with one input changed between two
 * renders. Button clicks are asynchronous, so the tests that click also run the message loop
 * before looking at the result.
 */
#include "presets/PresetBrowserTestSupport.h"

#include "editor/EditorTestSupport.h"

class PresetBrowserLayout : public PresetManagerTest
{
protected:
    // GoogleTest calls this once, before the first fixture of the suite is constructed, so the
    // font is in place before a manager exists.
    static void SetUpTestSuite() { EditorTest::useEmbeddedFont(); }
    PresetBrowserLayout() { makeManager(); }
};

TEST_F (PresetBrowserLayout, APanelOf552By285)
{
    auto& m = *manager;
    // The bar is centred: 44 pixels stay free on the left, and the next button ends at 478 + 30 =
    // 508, which leaves 552 - 508 = 44 on the right. Gaps of 2 separate the name from the arrows
    // (74 to 76 and 476 to 478).
    EXPECT_EQ (m.presetNameButton.getBounds(), juce::Rectangle<int> (76, 0, 400, 19));
    EXPECT_EQ (m.previousButton.getBounds(), juce::Rectangle<int> (44, 0, 30, 20));
    EXPECT_EQ (m.nextButton.getBounds(), juce::Rectangle<int> (478, 0, 30, 20));

    // Tree and list share the width equally, 552 / 2 = 276. They start under the name button at 19
    // and end at 19 + 247 = 266, where the bottom row begins; 266 + 19 closes the height of 285.
    EXPECT_EQ (m.tree.getBounds(), juce::Rectangle<int> (0, 19, 276, 247));
    EXPECT_EQ (m.fileList.getBounds(), juce::Rectangle<int> (276, 19, 276, 247));
    EXPECT_EQ (m.fileList.getRowHeight(), 22);

    // The array order is the order on screen from left to right, since the loop derives the
    // expected x from the index.
    juce::ToggleButton* bottomRow[] = { &m.newFolderButton, &m.saveButton, &m.saveAsButton, &m.renameButton, &m.deleteButton, &m.closeButton };

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (bottomRow[i]->getBounds(), juce::Rectangle<int> (92 * i, 266, 92, 19)) << bottomRow[i]->getButtonText();

    // The five panels share one place, about a tenth of the width in (55.2) and eight tenths wide
    // (441.6), with fractions cut off; 114 is 0.4 of the height 285.
    for (auto* panel : std::initializer_list<juce::Component*> { &m.overwritePanel, &m.deletePanel, &m.renameWarningPanel, &m.saveAsPanel, &m.renamePanel })
        EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (55, 85, 441, 114));

    EXPECT_EQ (m.newFolderButton.getButtonText(), "New Folder");
    EXPECT_EQ (m.saveButton.getButtonText(), "Save");
    EXPECT_EQ (m.saveAsButton.getButtonText(), "Save as");
    EXPECT_EQ (m.renameButton.getButtonText(), "Rename");
    EXPECT_EQ (m.deleteButton.getButtonText(), "Delete");
    EXPECT_EQ (m.closeButton.getButtonText(), "Close");
}

TEST_F (PresetBrowserLayout, AWidthNotAMultipleOfSixLeavesAStripAtTheRight)
{
    manager->setSize (556, 285);
    // Position and width lose their fractions separately: 5 * 556 / 6 = 463.3 becomes 463 and 556
    // / 6 = 92.7 becomes 92. The last button therefore ends at 555, one pixel short of the edge.
    EXPECT_EQ (manager->closeButton.getBounds(), juce::Rectangle<int> (463, 266, 92, 19));
}

TEST_F (PresetBrowserLayout, TheRedDotIsACircleAtTheNameButtonsCorner)
{
    juce::Component background;
    background.setSize (552, 285);

    // Both renders use the same manager and backdrop, so the flag set between them is the one
    // thing that can change a pixel.
    const auto dotOff = EditorTest::render (*manager, juce::Colours::grey);
    processor->presetModified = true;
    const auto dotOn = EditorTest::render (*manager, juce::Colours::grey);

    // 19 / 2.5 = 7.6 across from (76, 0): red in the middle, untouched beyond it
    EXPECT_EQ (dotOn.getPixelAt (79, 3), juce::Colour (0xFFFF0000));
    EXPECT_NE (dotOff.getPixelAt (79, 3), juce::Colour (0xFFFF0000));

    // The dot covers x 76 to 83.6 and y 0 to 7.6, so these points lie just past its right and
    // lower edges. A dot that is too large or shifted would colour one of them.
    for (const auto& outside : { juce::Point<int> (84, 3), juce::Point<int> (79, 8) })
        EXPECT_EQ (dotOn.getPixelAt (outside.x, outside.y), dotOff.getPixelAt (outside.x, outside.y));

    // the open browser is framed and dims what lies below the bar
    manager->setBrowserOpen (true);
    // The level is read straight after the call, without running the message loop, so it has to be
    // set at once and not by a timed fade.
    EXPECT_FLOAT_EQ (manager->dimLevel, 0.7f);
    manager->setBrowserOpen (false);
    EXPECT_FLOAT_EQ (manager->dimLevel, 0.0f);
    EXPECT_FALSE (manager->isBrowserOpen());
}

TEST_F (PresetBrowserLayout, InlinePanelsOf441By114)
{
    SaveAsInlinePanel saveAs;
    saveAs.setSize (441, 114);
    // The field takes about six tenths of the width (441 * 0.6 = 264.6) and starts at two tenths
    // (88.2), both cut to whole pixels. The font height keeps its fraction, 114 * 0.15 = 17.1.
    EXPECT_EQ (saveAs.nameEditor.getBounds(), juce::Rectangle<int> (88, 22, 264, 22));
    EXPECT_NEAR (saveAs.nameEditor.getFont().getHeight(), 17.1f, 1.0e-4f);
    // Cancel and confirm touch at x 220, the middle of the panel: 132 + 88 = 220.
    EXPECT_EQ (saveAs.cancelButton.getBounds(), juce::Rectangle<int> (132, 79, 88, 28));
    EXPECT_EQ (saveAs.confirmButton.getBounds(), juce::Rectangle<int> (220, 79, 88, 28));
    EXPECT_EQ (saveAs.confirmButton.getTooltip(), "Save");
    EXPECT_EQ (saveAs.cancelButton.getTooltip(), "Cancel");
    // The button text is the symbol itself, and InlinePanelButtonLAF::symbolFor picks its drawing
    // from these same characters, so text and drawing must change together. The words are in the
    // tooltips.
    EXPECT_EQ (saveAs.confirmButton.getButtonText(), juce::String::charToString ((juce::juce_wchar) 0x2714));
    EXPECT_EQ (saveAs.cancelButton.getButtonText(), juce::String::charToString ((juce::juce_wchar) 0x2718));

    WarningInlinePanel warning;
    warning.setSize (441, 114);
    EXPECT_EQ (warning.cancelButton.getBounds(), juce::Rectangle<int> (132, 79, 88, 28));
    EXPECT_EQ (warning.confirmButton.getBounds(), juce::Rectangle<int> (220, 79, 88, 28));
    warning.setMessageOnly (true);
    // The single button is centred, 176 + 88 / 2 = 220. The mode has to be reversible because the
    // same panel serves for questions and for plain messages.
    EXPECT_EQ (warning.confirmButton.getBounds(), juce::Rectangle<int> (176, 79, 88, 28));
    EXPECT_FALSE (warning.cancelButton.isVisible());
    warning.setMessageOnly (false);
    EXPECT_TRUE (warning.cancelButton.isVisible());
}

TEST_F (PresetBrowserLayout, InlinePanelsWithoutCallbacks)
{
    SaveAsInlinePanel saveAs;
    saveAs.setSize (441, 114);
    saveAs.setVisible (true);
    // triggerClick posts a message instead of clicking at once, so nothing happens until the loop
    // has run. Without an onConfirm the panel stays open, while cancel hides it with no help from
    // an owner.
    saveAs.confirmButton.triggerClick();
    PresetBrowserTest::pumpMessages (20);
    EXPECT_TRUE (saveAs.isVisible());
    saveAs.cancelButton.triggerClick();
    PresetBrowserTest::pumpMessages (20);
    EXPECT_FALSE (saveAs.isVisible());

    WarningInlinePanel warning;
    warning.showMessage ("Question?");
    warning.confirmButton.triggerClick();
    PresetBrowserTest::pumpMessages (20);
    EXPECT_TRUE (warning.isVisible());
    warning.cancelButton.triggerClick();
    PresetBrowserTest::pumpMessages (20);
    EXPECT_FALSE (warning.isVisible());

    // an empty name is the owner's to judge
    juce::String received = "none";
    // The starting text "none" tells a callback that ran with an empty name from one that did not
    // run at all.
    saveAs.onConfirm = [&] (const juce::String& text)
    { received = text; };
    saveAs.open ({});
    // Calling the handler directly stands in for the return key, so the panel needs neither a
    // window nor the keyboard focus.
    saveAs.nameEditor.onReturnKey();
    EXPECT_EQ (received, "");
}

TEST_F (PresetBrowserLayout, ALongMessageStaysOnOneLine)
{
    WarningInlinePanel warning;
    warning.setSize (441, 114);
    // The repeated name alone is 15 * 12 = 180 characters, so the panel has to shorten or squeeze
    // the text to keep it on one line.
    warning.showMessage ("Overwrite the preset '" + juce::String::repeatedString ("Very Long Name ", 12) + "'?");
    const auto image = EditorTest::render (warning);

    // white text only between y 34 and 56 (inside the frame, above the buttons)
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // The starting values lie outside the image on the opposite sides, so the first bright pixel
    // replaces both. The scan skips the two outermost pixels for the frame and stops at y 79,
    // where the buttons begin.
    int top = 999, bottom = -1;

    for (int y = 2; y < image.getHeight(); ++y)
        for (int x = 2; x < image.getWidth() - 2; ++x)
            if (data.getPixelColour (x, y).getBrightness() > 0.6f && y < 79)
                top = juce::jmin (top, y), bottom = juce::jmax (bottom, y);

    EXPECT_GE (top, 34);
    EXPECT_LT (bottom, 56);
}

TEST_F (PresetBrowserLayout, TreeChevronFollowsTheSmallerSide)
{
    // The shorter side is 10 and s is 0.35 of it, 3.5; the centre is (10, 5). Taking the width of
    // 20 instead would double the arrow.
    const juce::Rectangle<float> box (0.0f, 0.0f, 20.0f, 10.0f);

    // closed: pointing right, 0.4 s left and 0.6 s right of the centre, s = 3.5
    const auto closed = LookAndFeel_MTree::chevron (box, false).getBounds();
    // 0.4 * 3.5 = 1.4 to the left and 0.6 * 3.5 = 2.1 to the right, while the height is 2 * 3.5 =
    // 7.
    EXPECT_NEAR (closed.getX(), 10.0f - 1.4f, 1.0e-4f);
    EXPECT_NEAR (closed.getRight(), 10.0f + 2.1f, 1.0e-4f);
    EXPECT_NEAR (closed.getHeight(), 7.0f, 1.0e-4f);

    // open: pointing down
    const auto open = LookAndFeel_MTree::chevron (box, true).getBounds();
    // This is not the closed shape turned by a quarter: it reaches 0.5 * 3.5 = 1.75 above the
    // centre, where the closed one reaches 1.4 to the left.
    EXPECT_NEAR (open.getWidth(), 7.0f, 1.0e-4f);
    EXPECT_NEAR (open.getY(), 5.0f - 1.75f, 1.0e-4f);
    EXPECT_NEAR (open.getBottom(), 5.0f + 2.1f, 1.0e-4f);

    // the background argument plays no part; hovering only brightens it
    LookAndFeel_MTree laf;
    // Each call draws the closed box into a new, cleared image, so two results can differ only
    // through the background and the hover flag.
    const auto drawn = [&] (juce::Colour background, bool over)
    {
        juce::Image image (juce::Image::ARGB, 20, 10, true);
        juce::Graphics g (image);
        laf.drawTreeviewPlusMinusBox (g, box, background, false, over);
        return image;
    };

    EXPECT_TRUE (EditorTest::samePixels (drawn (juce::Colours::red, false), drawn (juce::Colours::blue, false)));
    EXPECT_FALSE (EditorTest::samePixels (drawn (juce::Colours::red, false), drawn (juce::Colours::red, true)));
}

TEST_F (PresetBrowserLayout, NameEditorsHaveATranslucentDarkBackground)
{
    TreeEditorLAF laf;
    juce::TextEditor editor;
    editor.setSize (40, 10);
    editor.setEnabled (false);

    juce::Image image (juce::Image::ARGB, 40, 10, true);
    juce::Graphics g (image);
    laf.fillTextEditorBackground (g, 40, 10, editor);
    // The image starts fully transparent, so the pixel shows the fill's own alpha: 0x4C is 76, and
    // 76 / 255 is about 0.3 black.
    EXPECT_EQ (image.getPixelAt (20, 5), juce::Colour (0x4C000000));
}

TEST_F (PresetBrowserLayout, TheCheckMarkAndTheCrossAreDrawnWithoutTheFont)
{
    const juce::Rectangle<float> box (0.0f, 0.0f, 88.0f, 28.0f);
    const auto check = InlinePanelButtonLAF::symbolFor (juce::String::charToString ((juce::juce_wchar) 0x2714), box);
    const auto cross = InlinePanelButtonLAF::symbolFor (juce::String::charToString ((juce::juce_wchar) 0x2718), box);

    EXPECT_FALSE (check.isEmpty());
    EXPECT_FALSE (cross.isEmpty());
    // Other text gives an empty path, which is how a caller can tell that there is no symbol to
    // draw.
    EXPECT_TRUE (InlinePanelButtonLAF::symbolFor ("Save", box).isEmpty());

    // both stand in the middle of the box, half its height tall
    for (const auto& symbol : { check, cross })
    {
        // Reducing the box leaves x 30 to 58 and y 6 to 22, which is 16 high and so has room for a
        // symbol of 28 / 2 = 14. The centre may be off by one pixel.
        EXPECT_TRUE (box.reduced (30.0f, 6.0f).contains (symbol.getBounds()));
        EXPECT_NEAR (symbol.getBounds().getCentreX(), 44.0f, 1.0f);
    }
}
