/*
 * Runs the plugin window: it sizes the main panel, paints the background behind it, and handles
 * the settings menu, the user guides and the about overlay. The width kept in the instance state
 * sets the size on opening, and each resize rebuilds a stretched copy of the background that
 * paint() then copies. Clicks and menu choices change the overlay only through
 * versionWindow.overlayShowing; a timer compares that with overlayShownState and switches the
 * components over. A loaded preset likewise leaves a flag that the next paint picks up. Edits that
 * touch no parameter set nonParameterEditPending, which the panel's timer reports to the host.
 */
#include "editor/PluginEditor.h"

#include "editor/DefaultPresetSize.h"
#include "editor/SnapshotBlur.h"
#include "editor/UserGuides.h"
#include "editor/controls/Artwork.h"
#include "editor/controls/PixelCopy.h"
#include "engine/PluginProcessor.h"
#include "platform/CommonDocuments.h"
#include "platform/FileAttributes.h"
#include "platform/ShellOpener.h"
#include "plugin/Identifiers.h"

namespace
{
// Half the panel's 570 x 1104 design grid, so the smallest window keeps the same proportions.
constexpr int minimumWidth = 285;
constexpr int minimumHeight = 552;

// a stored width from a damaged state must not overflow the height computed from it
constexpr double largestStoredWidth = 16384.0;

// shown beside the tint while the about overlay covers the window
constexpr float overlayTintOpacity = 0.2f;
} // namespace

//==============================================================================
PluginEditor::PluginEditor (PluginProcessor& p)
    : juce::AudioProcessorEditor (p)
    , audioProcessor (p)
    , mainPanel (p)
    , versionWindow (p)
{
    // Held as a function object, so the way a guide is opened can be replaced without touching
    // openUserGuide().
    openDocument = [] (const juce::File& document)
    { return ShellOpener::openDocument (document); };
    // Must run before the version is written further down: it takes a missing settings group as
    // the sign of a state never stored, and that write goes into the same group.
    connectPresetStoreForAax();
    useEmbeddedTypeface();
    fillUserGuideNames();
    setupResizing();
    setupSettingsButton (settingsButton, settingsButtonLAF);

    addChildComponent (versionWindow);
    versionWindow.setVisible (false);

    audioProcessor.setStateProperty (Identity::version, StateIds::version, StateIds::settingsGroup);

    // every click anywhere in the window passes through mouseDown
    addMouseListener (this, true);

    applyShowLabels();

    // last and in one go, so that the window's 30 ms timers and the meters' polls share their
    // wake-ups of the message thread
    startTimer (overlayTimerId, overlayTimerMs);
    mainPanel.restartTimersTogether();
}

// The menu goes first, while the editor is still whole. The size is stored last, for
// restoreEditorSize() to read when the window is next opened on this instance.
PluginEditor::~PluginEditor()
{
    settingsMenu.clear();
    juce::PopupMenu::dismissAllActiveMenus();
    storeWindowSize();
}

void PluginEditor::connectPresetStoreForAax()
{
    // an AAX instance leaves this to its editor, which does it once, on a state never stored
    if (! audioProcessor.isAaxWrapper() || audioProcessor.parameters.state.getChildWithName (StateIds::settingsGroup).isValid())
        return;

    audioProcessor.connectPresetStore();
    mainPanel.presetManager.updatePresetNameDisplay();
}

void PluginEditor::useEmbeddedTypeface()
{
    // The default look-and-feel is shared by everything in the process that uses JUCE's default.
    // The editor's own is set as well, since it may be a different object.
    const auto face = Artwork::typeface();
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (face);
    getLookAndFeel().setDefaultSansSerifTypeface (face);
}

//==============================================================================
void PluginEditor::restoreEditorSize()
{
    // A missing property reads as 0, which leaves the reference size in force below. The cap
    // limits only the top end; zero and negative widths are caught by the test on storedWidth.
    const auto storedWidth = juce::jmin ((double) audioProcessor.getStateProperty (StateIds::width, StateIds::settingsGroup), largestStoredWidth);
    audioProcessor.referenceHeight = 552.0;

    auto width = referenceWidth;
    auto height = (int) audioProcessor.referenceHeight;

    if (storedWidth > 0.0)
    {
        width = (int) storedWidth;
        // Height is derived from the width instead of read from the state, so a stored pair with
        // other proportions cannot distort the window.
        height = (int) (storedWidth / (double) referenceWidth * 552.0);
    }

    setBounds (getX(), getY(), width, height);
    repaint();
}

juce::Point<int> PluginEditor::maximumSizeFor (juce::Rectangle<int> userArea, double referenceHeight)
{
    const auto w = userArea.getWidth();
    const auto h = userArea.getHeight();

    if ((double) h >= (double) w * (double) referenceWidth / referenceHeight)
        return { w, h };

    return { (int) (0.9 * w), (int) (0.9 * h) };
}

void PluginEditor::setupResizing()
{
    // Comes first because it also sets referenceHeight, which the aspect ratio and the maximum
    // size below are computed from.
    restoreEditorSize();

    getConstrainer()->setFixedAspectRatio (juce::jmax (0.0, (double) referenceWidth / audioProcessor.referenceHeight));
    setResizable (true, true);

    // Without a primary display the maximum stays equal to the minimum, so the limits allow one
    // size only.
    auto maximum = juce::Point<int> (minimumWidth, minimumHeight);

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        maximum = maximumSizeFor (display->userArea, audioProcessor.referenceHeight);

    setResizeLimits (minimumWidth, minimumHeight, maximum.x, maximum.y);

    addAndMakeVisible (mainPanel);

    // one pass at another size makes the resize and the panel's layout run at the restored one
    setBounds (getX(), getY(), getWidth() + 1, getHeight() + 1);
    // JUCE calls resized() only when the size really changes, hence the extra pixel before this
    // call. It also brings back the stored size if setting the limits has altered it.
    restoreEditorSize();
}

// The button does not take ownership of the look-and-feel, so imageLAF has to outlive it.
void PluginEditor::setupSettingsButton (juce::ToggleButton& button, LAFs::ButtonLAF& imageLAF)
{
    button.setClickingTogglesState (true);
    button.setLookAndFeel (&imageLAF);
    button.addListener (this);
    addAndMakeVisible (button);
}

//==============================================================================
int PluginEditor::scaledX (int referenceUnits) const
{
    // Units here are those of the window at its reference size, not of the panel's 570 x 1104
    // grid. The result is truncated to whole pixels.
    return (int) ((double) ((float) getWidth() * (float) referenceUnits) / (double) referenceWidth);
}

int PluginEditor::scaledY (int referenceUnits) const
{
    // With a reference height of 552, a window 1104 high turns 126 units into 252 pixels.
    return (int) ((double) ((float) getHeight() * (float) referenceUnits) / audioProcessor.referenceHeight);
}

void PluginEditor::resized()
{
    // The panel is laid out before sizeBackground() runs, because that reads the meter's bounds to
    // cut out the piece behind it.
    mainPanel.setBounds (0, 0, getWidth(), getHeight());
    versionWindow.setBounds (scaledX (5), scaledY (126), scaledX (275), scaledY (300));
    settingsButton.setBounds (scaledX (260), scaledY (3), scaledX (23), scaledY (19));
    settingsButtonLAF.setImageSize ((float) settingsButton.getWidth(), (float) settingsButton.getHeight(), 0.0f, 0.0f, 0.0f, 0.0f);

    // ready before the first paint at this size; the meters have their new size already
    sizeBackground();
}

// Spans the full width and takes its height from the image's proportions, not from the window.
// Integer division truncates: a 570 x 1104 image in a window 400 wide gives 774, not 774.7.
// Without an image the height is 0.
juce::Rectangle<float> PluginEditor::backgroundArea() const
{
    const auto& background = mainPanel.backgroundImage;
    const auto drawnHeight = background.isValid() ? (getWidth() * background.getHeight()) / background.getWidth() : 0;
    return { 0.0f, 0.0f, (float) getWidth(), (float) drawnHeight };
}

bool PluginEditor::sizedBackgroundIsStale() const
{
    // Comparing images compares which pixel data they refer to, not the pixels, so this is cheap
    // enough for each paint. The stretched copy must have exactly the size of backgroundArea(), or
    // paint() would rebuild it every time.
    return sizedBackgroundSource != mainPanel.backgroundImage || sizedBackground.getBounds().toFloat() != backgroundArea();
}

void PluginEditor::sizeBackground()
{
    // Stretched once per size and background, so that each repaint copies pixels instead of
    // resampling the whole image for a few small areas.
    juce::Point<int> topLeft;
    // Remembered so that sizedBackgroundIsStale() can tell when the theme has brought in another
    // image.
    sizedBackgroundSource = mainPanel.backgroundImage;
    sizedBackground = PixelCopy::withoutAlphaIfOpaque (PixelCopy::stretched (sizedBackgroundSource, backgroundArea(), topLeft));

    // the dial meter repaints most often: with what lies behind it, nothing behind it repaints
    auto& meter = mainPanel.ioMeter;
    // In the editor's coordinates, which are also those of the stretched background, as it starts
    // at 0, 0.
    const auto behindMeter = getLocalArea (&meter, meter.getLocalBounds());

    // A clipped image is cut to what the source covers, so a meter reaching past the background
    // would get a piece smaller than itself. It then gets an empty backdrop, which also replaces
    // one left from an earlier size.
    if (sizedBackground.getBounds().contains (behindMeter))
        meter.setBackdrop (sizedBackground.getClippedImage (behindMeter), sizedBackgroundSource, backgroundArea() - behindMeter.getPosition().toFloat());
    else
        meter.setBackdrop ({});
}

void PluginEditor::paint (juce::Graphics& g)
{
    const auto& background = mainPanel.backgroundImage;
    const auto area = backgroundArea();

    if (versionWindow.overlayShowing == 0)
    {
        // On a scaled context the copy made for window pixels would not match the device's pixels,
        // so the original image is resampled there.
        if (background.isValid() && ! PixelCopy::drawsUnscaled (g))
            g.drawImage (background, area, juce::RectanglePlacement::stretchToFit);
        else if (background.isValid())
        {
            // a theme applied since the last paint may have brought another background
            if (sizedBackgroundIsStale())
                sizeBackground();

            PixelCopy::draw (g, sizedBackground, {});
        }
    }
    else
    {
        // The panel is hidden while the overlay shows, so this snapshot stands in for the controls
        // as well as the background.
        if (background.isValid() && blurredSnapshot.isValid())
            g.drawImage (blurredSnapshot, area, juce::RectanglePlacement::stretchToFit);

        g.setColour (overlayTint);
        // Has to follow setColour(), which would otherwise replace this opacity with the colour's
        // own. At 0.2 the snapshot stays clearly visible through the tint.
        g.setOpacity (overlayTintOpacity);
        g.fillAll();
    }

    // Runs after drawing, so a background changed by the preset's theme appears from the following
    // paint, where the staleness test catches it.
    refreshAfterPresetLoad();
}

void PluginEditor::refreshAfterPresetLoad()
{
    auto& presets = mainPanel.presetManager;

    // Preset loading only raises this flag; the work waits for a paint, so a load has to be
    // followed by a repaint to show up here.
    if (presets.pendingEditorRefresh == 0)
        return;

    // Cleared before the work, so that a request raised while it runs is kept for the next paint.
    presets.pendingEditorRefresh = 0;

    for (auto* knob : { &mainPanel.releaseKnob, &mainPanel.attackKnob })
    {
        knob->updateText();
        knob->repaint();
    }

    // a loaded preset keeps the window at the size it has
    storeWindowSize();

    // Only 1 means off; a missing property reads as 0 and counts as on.
    const auto themeOff = (int) audioProcessor.getStateProperty (StateIds::theme, StateIds::settingsGroup) == 1;
    // Set without notification, so no click handler runs; applyTheme() is therefore called
    // explicitly.
    mainPanel.themeButton.setToggleState (! themeOff, juce::dontSendNotification);
    mainPanel.applyTheme();
    // Last, so that a modified mark raised by the steps above is cleared too.
    presets.clearModifiedFlag();
}

//==============================================================================
void PluginEditor::mouseDown (const juce::MouseEvent&)
{
    // Only requests the closing; timerCallback() hides the overlay. A click on the website link
    // leaves it open.
    if (versionWindow.overlayShowing != 0 && ! versionWindow.websiteLink.isMouseOver (false))
        versionWindow.overlayShowing = 0;

    auto& presets = mainPanel.presetManager;

    if (! presets.isBrowserOpen())
        return;

    // the preset bar's own edge counts as outside
    const auto p = getMouseXYRelative();
    const auto area = presets.getBounds();

    if (! (p.x > area.getX() && p.x < area.getRight() && p.y > area.getY() && p.y < area.getBottom()))
        presets.setBrowserOpen (false);
}

void PluginEditor::timerCallback (int timerId)
{
    // overlayShowing is the state asked for, overlayShownState the one on screen. They are made
    // equal below, so the switch-over runs once per change.
    if (timerId != overlayTimerId || versionWindow.overlayShowing == versionWindow.overlayShownState)
        return;

    setOverlayVisible (versionWindow.overlayShowing != 0);
    versionWindow.overlayShownState = versionWindow.overlayShowing;
    repaint();
}

void PluginEditor::setOverlayVisible (bool shouldShowOverlay)
{
    // Panel and settings button are the inverse of the overlay: hidden, they take no clicks while
    // it is up.
    versionWindow.setVisible (shouldShowOverlay);
    settingsButton.setVisible (! shouldShowOverlay);
    mainPanel.setVisible (! shouldShowOverlay);
}

//==============================================================================
int PluginEditor::getControlParameterIndex (juce::Component& component)
{
    // Relies on a control's component name being its parameter ID. Any other component gives -1,
    // meaning no parameter.
    if (auto* parameter = audioProcessor.parameters.getParameter (component.getName()))
        return parameter->getParameterIndex();

    return -1;
}

void PluginEditor::applyShowLabels()
{
    // 1 hides the labels; a missing entry or file leaves them on
    const auto labelsOn = (int) audioProcessor.getDefaultPresetProperty (StateIds::labels, StateIds::settingsGroup) != 1;
    // One look-and-feel answers for all five, which holds as long as they are only changed
    // together, as in the loop below.
    const auto labelsShown = mainPanel.mixLAF.showValueLabel;

    if (labelsShown == labelsOn)
        return;

    for (auto* imageLAF : { &mainPanel.attackLAF, &mainPanel.releaseLAF, &mainPanel.inLAF, &mainPanel.outLAF, &mainPanel.mixLAF })
        imageLAF->setShowValueLabel (labelsOn);
}

void PluginEditor::storeWindowSize()
{
    // restoreEditorSize() reads back the width alone.
    audioProcessor.setStateProperty (getWidth(), StateIds::width, StateIds::settingsGroup);
    audioProcessor.setStateProperty (getHeight(), StateIds::height, StateIds::settingsGroup);
}

//==============================================================================
void PluginEditor::buttonClicked (juce::Button* button)
{
    if (button != &settingsButton)
        return;

    buildSettingsMenu();

    // The menu may still be open when the host closes the editor, and dismissing it then calls
    // back later: the callback must not reach a deleted editor.
    settingsMenu.showMenuAsync (juce::PopupMenu::Options(),
                                [editor = juce::Component::SafePointer<PluginEditor> (this)] (int resultId)
                                {
        if (editor != nullptr)
            editor->handleMenuResult (resultId);
    });
}

void PluginEditor::buildSettingsMenu()
{
    // Rebuilt at each click, so that the label item's text matches the current setting.
    settingsMenu.clear();
    settingsMenu.addItem (aboutId, "About");

    juce::PopupMenu printMode, darkMode, userGuide;
    // These ids must be the ones UserGuides::indexForResult() knows and must differ from the other
    // items' ids, since handleMenuResult() tests for a guide first.
    printMode.addItem (4, "English");
    printMode.addItem (6, "German");
    printMode.addItem (8, "Japanese");
    darkMode.addItem (11, "English");
    darkMode.addItem (13, "German");
    darkMode.addItem (15, "Japanese");
    userGuide.addSubMenu ("Print Mode", printMode);
    userGuide.addSubMenu ("Dark Mode", darkMode);
    settingsMenu.addSubMenu ("User Guide", userGuide);

    const auto labelsOff = (int) audioProcessor.getDefaultPresetProperty (StateIds::labels, StateIds::settingsGroup) == 1;
    settingsMenu.addItem (showLabelsId, labelsOff ? "Show Labels: OFF" : "Show Labels: ON", true, true);
    settingsMenu.addItem (setDefaultSizeId, "Set Default Size");
}

void PluginEditor::handleMenuResult (int resultId)
{
    // A negative index means the choice is no guide. A menu dismissed without a choice returns 0
    // and ends in the default case.
    if (const auto guide = UserGuides::indexForResult (resultId); guide >= 0)
    {
        openUserGuide (userGuideFiles[(size_t) guide]);
        return;
    }

    switch (resultId)
    {
        case aboutId:
            audioProcessor.updateHostInfo();
            showVersionWindow();
            break;

        case setDefaultSizeId:
            saveDefaultSize ((float) getWidth(), (float) getHeight());
            mainPanel.storePanelSize();
            break;

        case themeOneId:
            setGlobalThemeOption (2);
            break;

        case themeZeroId:
            setGlobalThemeOption (1);
            break;

        case themeFromSwitchId:
            setGlobalThemeOption (3);
            break;

        case showLabelsId:
            flipShowLabels();
            break;

        default:
            break;
    }
}

void PluginEditor::flipShowLabels()
{
    // a missing entry or file counts as on, so the first flip turns the labels off
    const auto current = (int) audioProcessor.getDefaultPresetProperty (StateIds::labels, StateIds::settingsGroup);
    // 1 becomes 2, while 2 and a missing entry (0) become 1.
    const auto flipped = current == 1 ? 2 : 1;

    // Written before applyShowLabels(), which reads this entry and not the instance state.
    audioProcessor.setDefaultPresetProperty (flipped, StateIds::labels, StateIds::settingsGroup);
    audioProcessor.setStateProperty (flipped, StateIds::labels, StateIds::settingsGroup);
    // Labels are no parameter, so the host would not hear of the change; the panel's 100 ms timer
    // passes it on.
    audioProcessor.nonParameterEditPending = true;
    applyShowLabels();
    repaint();
}

void PluginEditor::setGlobalThemeOption (int option)
{
    // Both writes come before applyTheme(), which resolves the theme from the global option.
    audioProcessor.setStateProperty (option, StateIds::globalTheme, StateIds::settingsGroup);
    audioProcessor.setDefaultPresetProperty (option, StateIds::globalTheme, StateIds::settingsGroup);
    mainPanel.applyTheme();
    audioProcessor.nonParameterEditPending = true;
}

void PluginEditor::saveDefaultSize (float width, float height)
{
    DefaultPresetSize::save (audioProcessor.presetStore.findPresetFiles ({}), width, height);
}

//==============================================================================
void PluginEditor::fillUserGuideNames()
{
    // Only paths are built here, whether or not the files exist. The position in the array is the
    // index that handleMenuResult() looks up.
    for (int i = 0; i < UserGuides::count; ++i)
        userGuideFiles[(size_t) i] = UserGuides::file (CommonDocuments::folder(), i);
}

void PluginEditor::openUserGuide (const juce::File& guide)
{
    // checked at each choice, so a guide installed while the editor is open is found
    if (guide.getFullPathName().isEmpty() || ! FileAttributes::exists (guide) || FileAttributes::isDirectory (guide))
    {
        showMissingFileAlert();
        return;
    }

    if (openDocument != nullptr)
        openDocument (guide);
}

void PluginEditor::showMissingFileAlert()
{
    auto message = std::make_unique<juce::Label>();
    message->setSize (300, 200);
    message->setText ("File does not exist!", juce::dontSendNotification);
    message->setJustificationType (juce::Justification::centred);
    message->setColour (juce::Label::textColourId, juce::Colour (0xFFF5F5F5));

    juce::DialogWindow::LaunchOptions options;
    // Ownership passes to the dialog, which deletes the label with itself; the label must not be
    // used after this.
    options.content.setOwned (message.release());
    options.dialogTitle = "WARNING";
    options.dialogBackgroundColour = juce::Colour (0xFF555555);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;

    // nothing waits for it: the host's message loop goes on
    options.launchAsync();
}

//==============================================================================
void PluginEditor::showVersionWindow()
{
    // rendered from the component tree, so it shows the window as it is now
    const auto snapshot = createComponentSnapshot (getLocalBounds(), true, 1.0f);
    blurredSnapshot = SnapshotBlur::blurred (snapshot);
    // Raised only once the blurred image is ready; the timer then hides the panel and shows the
    // overlay.
    versionWindow.overlayShowing = 1;
}
