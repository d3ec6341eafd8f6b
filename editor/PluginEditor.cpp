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

PluginEditor::~PluginEditor()
{
    settingsMenu.clear();
    juce::PopupMenu::dismissAllActiveMenus();
    mainPanel.writePanelSize();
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
    const auto storedWidth = juce::jmin ((double) audioProcessor.getStateProperty (StateIds::width, StateIds::settingsGroup), largestStoredWidth);
    audioProcessor.referenceHeight = 552.0;

    auto width = referenceWidth;
    auto height = (int) audioProcessor.referenceHeight;

    if (storedWidth > 0.0)
    {
        // a host may have shown the panel below its minimum; a new editor still opens whole
        const auto w = juce::jmax (storedWidth, (double) referenceWidth);
        width = (int) w;
        height = (int) (w / (double) referenceWidth * 552.0);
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

juce::Rectangle<int> PluginEditor::panelAreaFor (int width, int height, double referenceHeight)
{
    const auto ratio = (double) referenceWidth / referenceHeight;

    // whichever side limits the panel is used whole; the other is rounded, which keeps it within
    if ((double) width >= (double) height * ratio)
    {
        const auto panelWidth = juce::jmin (width, juce::roundToInt ((double) height * ratio));
        return { (width - panelWidth) / 2, 0, panelWidth, height };
    }

    return { 0, 0, width, juce::jmin (height, juce::roundToInt ((double) width / ratio)) };
}

juce::Point<int> PluginEditor::nearestAllowedSize (int width, int height)
{
    // the largest panel that fits the given size, no smaller or larger than the limits allow
    const auto* limits = getConstrainer();
    const auto w = (double) referenceWidth, h = audioProcessor.referenceHeight;
    const auto smallest = juce::jmax (limits->getMinimumWidth() / w, limits->getMinimumHeight() / h);
    const auto largest = juce::jmin (limits->getMaximumWidth() / w, limits->getMaximumHeight() / h);
    const auto scale = juce::jlimit (smallest, juce::jmax (smallest, largest), juce::jmin (width / w, height / h));

    return { juce::roundToInt (w * scale), juce::roundToInt (h * scale) };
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
juce::Rectangle<int> PluginEditor::panelArea() const
{
    return panelAreaFor (getWidth(), getHeight(), audioProcessor.referenceHeight);
}

juce::Rectangle<int> PluginEditor::scaledBounds (juce::Rectangle<int> panel, int x, int y, int w, int h) const
{
    const auto scaledX = [&] (int units)
    { return (int) ((double) ((float) panel.getWidth() * (float) units) / (double) referenceWidth); };
    const auto scaledY = [&] (int units)
    { return (int) ((double) ((float) panel.getHeight() * (float) units) / audioProcessor.referenceHeight); };

    return { panel.getX() + scaledX (x), panel.getY() + scaledY (y), scaledX (w), scaledY (h) };
}

void PluginEditor::resized()
{
    const auto panel = panelArea();
    mainPanel.setBounds (panel);
    versionWindow.setBounds (scaledBounds (panel, 5, 126, 275, 300));
    settingsButton.setBounds (scaledBounds (panel, 260, 3, 23, 19));
    settingsButtonLAF.setImageSize ((float) settingsButton.getWidth(), (float) settingsButton.getHeight(), 0.0f, 0.0f, 0.0f, 0.0f);

    // ready before the first paint at this size; the meters have their new size already
    sizeBackground();
    askForSizeKeepingAspectRatio();
}

void PluginEditor::askForSizeKeepingAspectRatio()
{
    // A host may size the window without asking checkSizeConstraint first. The wrapper hands a
    // size set while it resizes the editor to nobody, so the question waits for the message
    // loop; a host whose window cannot shrink answers with the same size, which is not asked
    // about again.
    const auto given = juce::Point<int> (getWidth(), getHeight());
    const auto wanted = nearestAllowedSize (given.x, given.y);

    if (wanted == given || given == sizeAskedAbout)
        return;

    sizeAskedAbout = given;

    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<PluginEditor> (this), given, wanted]
                                     {
        if (editor != nullptr && editor->getWidth() == given.x && editor->getHeight() == given.y)
            editor->askHostFor (wanted, given); });
}

void PluginEditor::askHostFor (juce::Point<int> wanted, juce::Point<int> given)
{
    setSize (wanted.x, wanted.y);

    // A host that declines keeps its window, and the wrapper around the editor, as they were:
    // the editor fills it again, so that what lies around the panel is still painted.
    if (const auto* wrapper = getParentComponent(); wrapper != nullptr && wrapper->getWidth() == given.x && wrapper->getHeight() == given.y)
        setBounds (wrapper->getLocalBounds());
}

juce::Rectangle<float> PluginEditor::backgroundArea() const
{
    // the artwork has the panel's shape: stretched over the whole panel, whichever side's
    // rounding gave the panel its size, so no row of it is left bare
    const auto panel = panelArea();
    return (mainPanel.backgroundImage.isValid() ? panel : panel.withHeight (0)).toFloat();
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
    sizedBackgroundSource = mainPanel.backgroundImage;
    sizedBackground = PixelCopy::withoutAlphaIfOpaque (PixelCopy::stretched (sizedBackgroundSource, backgroundArea(), sizedBackgroundTopLeft));

    // the dial meter repaints most often: with what lies behind it, nothing behind it repaints
    auto& meter = mainPanel.ioMeter;
    const auto behindMeter = getLocalArea (&meter, meter.getLocalBounds());
    const auto behindMeterInImage = behindMeter - sizedBackgroundTopLeft;

    if (sizedBackground.getBounds().contains (behindMeterInImage))
        meter.setBackdrop (sizedBackground.getClippedImage (behindMeterInImage), sizedBackgroundSource, backgroundArea() - behindMeter.getPosition().toFloat());
    else
        meter.setBackdrop ({});
}

void PluginEditor::paint (juce::Graphics& g)
{
    const auto& background = mainPanel.backgroundImage;
    const auto area = backgroundArea();
    paintAroundPanel (g);

    if (versionWindow.overlayShowing == 0)
    {
        if (background.isValid() && ! PixelCopy::drawsUnscaled (g))
            g.drawImage (background, area, juce::RectanglePlacement::stretchToFit);
        else if (background.isValid())
        {
            // a theme applied since the last paint may have brought another background
            if (sizedBackgroundIsStale())
                sizeBackground();

            PixelCopy::draw (g, sizedBackground, sizedBackgroundTopLeft);
        }
    }
    else
    {
        if (background.isValid() && blurredSnapshot.isValid())
            g.drawImage (blurredSnapshot, area, juce::RectanglePlacement::stretchToFit);

        g.setColour (overlayTint);
        g.setOpacity (overlayTintOpacity);
        g.fillAll();
    }

    refreshAfterPresetLoad();
}

void PluginEditor::paintAroundPanel (juce::Graphics& g) const
{
    const auto panel = panelArea();

    if (panel == getLocalBounds())
        return;

    const juce::Graphics::ScopedSaveState state (g);
    g.excludeClipRegion (panel);
    g.fillAll (surroundColour);
}

void PluginEditor::refreshAfterPresetLoad()
{
    auto& presets = mainPanel.presetManager;

    if (presets.pendingEditorRefresh == 0)
        return;

    presets.pendingEditorRefresh = 0;

    for (auto* knob : { &mainPanel.releaseKnob, &mainPanel.attackKnob })
    {
        knob->updateText();
        knob->repaint();
    }

    // a loaded preset keeps the panel at the size it has
    mainPanel.writePanelSize();

    const auto themeOff = (int) audioProcessor.getStateProperty (StateIds::theme, StateIds::settingsGroup) == 1;
    mainPanel.themeButton.setToggleState (! themeOff, juce::dontSendNotification);
    mainPanel.applyTheme();
    presets.clearModifiedFlag();
}

//==============================================================================
void PluginEditor::mouseDown (const juce::MouseEvent&)
{
    if (versionWindow.overlayShowing != 0 && ! versionWindow.websiteLink.isMouseOver (false))
        versionWindow.overlayShowing = 0;

    auto& presets = mainPanel.presetManager;

    if (! presets.isBrowserOpen())
        return;

    // the preset bar's own edge counts as outside
    const auto p = mainPanel.getMouseXYRelative();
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
            saveDefaultSize ((float) mainPanel.getWidth(), (float) mainPanel.getHeight());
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
    const auto snapshot = createComponentSnapshot (panelArea(), true, 1.0f);
    blurredSnapshot = SnapshotBlur::blurred (snapshot);
    versionWindow.overlayShowing = 1;
}
