#include "editor/MRVTGUI.h"

#include "editor/controls/Artwork.h"
#include "engine/PluginProcessor.h"

namespace
{
// the design grid is twice the editor's 285-wide reference
constexpr double referenceWidth = 285.0;
constexpr float designToReference = 0.5f;

// drag distance for a full turn, in knob widths
constexpr float knobDragWidths = 3.5f;
constexpr float selectorDragWidths = 0.9f;

// where the quick-value buttons sit over the printed step values, as fractions of the selector
constexpr float ratioQuickPositions[] = { 0.08f, 0.2f, 0.33f, 0.46f, 0.58f, 0.71f, 0.835f };
// Position i belongs to quick value i, so this table and ValueTables::scHpfQuickValues must keep
// the same order.
constexpr float scHpfQuickPositions[] = { 0.07f, 0.17f, 0.25f, 0.335f, 0.425f, 0.51f, 0.595f, 0.677f, 0.765f, 0.852f };
constexpr float ratioQuickTop = 0.6f;
constexpr float scHpfQuickTop = 0.55f;

// the stored values of the theme switch
constexpr int themeSwitchOff = 1;
constexpr int themeSwitchOn = 2;

// Text without a number converts to 0. Both callers take 0 for "nothing stored": the theme switch
// starts on, and applyTheme falls back to the switch.
int stateInt (PluginProcessor& processor, const juce::String& id)
{
    return (int) processor.getStateProperty (id, StateIds::settingsGroup);
}
} // namespace

//==============================================================================
MRVTGUI::MRVTGUI (PluginProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processor (p)
{
    // Creating an attachment pushes the parameter's current value into its control. This comes
    // before buildControls registers the panel as a listener, so these first updates do not arrive
    // in buttonClicked as if they were clicks.
    attachControls();
    buildControls();
}

MRVTGUI::~MRVTGUI()
{
    // Both clean-ups run in the destructor's body, while the knobs still exist and can be asked
    // for their drag state and names.
    endGesturesInProgress();
    restoreSwitchedOffKnobs();
}

// An idle slider reports thumb -1, so only a slider being dragged ends a gesture. The slider's
// name serves as the parameter id; a name that matches no parameter is passed over silently.
void MRVTGUI::endGesturesInProgress()
{
    // A knob's attachment begins a host gesture when a drag starts and ends it on the release,
    // which never comes when the window closes mid-press: a host would keep the control touched.
    // That holds for a knob disabled during its drag too (Ctrl+Alt).
    for (auto* slider : { &osTypeSlider, &attackKnob, &releaseKnob, &ratioKnob, &inKnob, &outKnob, &mixKnob, &scHpfKnob })
        if (slider->getThumbBeingDragged() >= 0)
            if (auto* parameter = processor.parameters.getParameter (slider->getName()))
                parameter->endChangeGesture();
}

// Only the processor's flag is reset here. It outlives the panel, while the alpha and enabled
// state of the knobs vanish with it.
void MRVTGUI::restoreSwitchedOffKnobs()
{
    // the keys' release that would switch them on again no longer reaches a closed panel
    for (auto* knob : { &scHpfKnob, &mixKnob })
        if (! processor.isParameterEnabled (knob->getName()))
            processor.setParameterEnabled (knob->getName(), 1);
}

void MRVTGUI::attachControls()
{
    auto& state = processor.parameters;

    // This button is neither set up in buildControls nor placed in resized. It serves the edit
    // timer, which clicks it from code after an edit that no parameter carries.
    infoDumpAttachment = std::make_unique<ButtonAttachment> (state, ParamIds::infoDump, infoDumpButton);
    bypassAttachment = std::make_unique<ButtonAttachment> (state, ParamIds::bypass, bypassButton);
    phaseAttachment = std::make_unique<ButtonAttachment> (state, ParamIds::phaseFlip, phaseButton);
    osAttachment = std::make_unique<ButtonAttachment> (state, ParamIds::oversampling, osButton);
    osTypeAttachment = std::make_unique<SliderAttachment> (state, ParamIds::oversamplingType, osTypeSlider);
    scAttachment = std::make_unique<ButtonAttachment> (state, ParamIds::sideChain, scButton);
    attackAttachment = std::make_unique<SliderAttachment> (state, ParamIds::attack, attackKnob);
    ratioAttachment = std::make_unique<SliderAttachment> (state, ParamIds::ratio, ratioKnob);
    releaseAttachment = std::make_unique<SliderAttachment> (state, ParamIds::release, releaseKnob);
    inAttachment = std::make_unique<SliderAttachment> (state, ParamIds::inputGain, inKnob);
    outAttachment = std::make_unique<SliderAttachment> (state, ParamIds::outputGain, outKnob);
    mixAttachment = std::make_unique<SliderAttachment> (state, ParamIds::mix, mixKnob);
    scHpfAttachment = std::make_unique<SliderAttachment> (state, ParamIds::scHpf, scHpfKnob);
    subAttachment = std::make_unique<ButtonAttachment> (state, ParamIds::subSwitch, subButton);
    hammerAttachment = std::make_unique<ButtonAttachment> (state, ParamIds::hammerSwitch, hammerButton);
}

void MRVTGUI::buildControls()
{
    // a missing entry reads as text, which counts as on
    themeButton.setToggleState (stateInt (processor, StateIds::theme) != themeSwitchOff, juce::dontSendNotification);

    setupButton (themeButton, themeLAF);
    setupButton (bypassButton, bypassLAF);
    setupButton (phaseButton, phaseLAF);
    setupButton (osButton, osLAF);
    setupSlider (osTypeSlider, osTypeLAF);
    setupButton (abButton, abLAF);
    setupButton (copyButton, copyLAF);

    applyAbSlotToControls();

    setupButton (scButton, scLAF);
    setupSlider (attackKnob, attackLAF);
    setupSlider (releaseKnob, releaseLAF);

    ratioLAF.setShowValueLabel (false);
    setupSlider (ratioKnob, ratioLAF);
    createQuickValueButtons (ratioQuickButtons, "ratio", ValueTables::ratioQuickValues);

    setupSlider (mixKnob, mixLAF);
    scHpfLAF.setShowValueLabel (false);
    setupSlider (scHpfKnob, scHpfLAF);
    createQuickValueButtons (scHpfQuickButtons, "schp", ValueTables::scHpfQuickValues);

    setupSlider (inKnob, inLAF);
    setupSlider (outKnob, outLAF);
    setupButton (storeSizeButton, storeSizeLAF);

    startTimer (editTimerId, editTimerMs);
    startTimer (fadeTimerId, fadeTimerMs);
    // Running both callbacks by hand brings the oversampling type selector's alpha in line with
    // its switch at once. The fade callback also stops its own timer, which stays off until the
    // switch is next clicked.
    timerCallback (fadeTimerId);
    timerCallback (editTimerId);

    addAndMakeVisible (ioMeter);
    setupButton (subButton, subLAF);
    setupButton (hammerButton, hammerLAF);
    addAndMakeVisible (gainReductionMeter);

    applyTheme();

    // last, so that it lies over the meters
    addAndMakeVisible (presetManager);
}

void MRVTGUI::applyAbSlotToControls()
{
    // The slot is read from the processor, so a reopened panel shows the one in use. No
    // notification is sent, as it would run switchAbSlot and save and load states merely for
    // updating the display.
    const auto slotB = processor.abSlot != 0;
    abButton.setToggleState (slotB, juce::dontSendNotification);
    copyLAF.restyle (slotB);
}

void MRVTGUI::setupButton (juce::Button& button, LAFs::ButtonLAF& imageLAF)
{
    // The toggle state has already changed when buttonClicked runs, so the handlers read the new
    // state, not the one before the click.
    button.setClickingTogglesState (true);
    button.setLookAndFeel (&imageLAF);
    addAndMakeVisible (button);
    button.addListener (this);
}

void MRVTGUI::setupSlider (MSlider& slider, LAFs::SliderLAF& imageLAF)
{
    const auto isSelector = &slider == &ratioKnob || &slider == &scHpfKnob;

    slider.setSliderStyle (isSelector ? juce::Slider::RotaryHorizontalDrag : juce::Slider::RotaryHorizontalVerticalDrag);

    // the lower part of a selector belongs to its quick-value buttons
    if (isSelector)
    {
        slider.hitMode = 1;
        slider.hitX = 0.0f;
        slider.hitY = 0.0f;
        slider.hitWidth = 1.0f;
        // The drag area ends at the same fraction where the layout methods place the quick-value
        // buttons. Sharing the constant keeps the two areas from drifting apart.
        slider.hitHeight = &slider == &ratioKnob ? ratioQuickTop : scHpfQuickTop;
    }

    slider.setLookAndFeel (&imageLAF);
    slider.addListener (this);
    addAndMakeVisible (slider);
}

void MRVTGUI::createQuickValueButtons (juce::OwnedArray<juce::ToggleButton>& buttons, const juce::String& prefix, const juce::Array<float>& values)
{
    for (const auto value : values)
    {
        // The array owns the button, and the button's index in it is the index of its value.
        // applyQuickValue relies on that, so the buttons must be created in the order of the value
        // table.
        auto* button = buttons.add (std::make_unique<juce::ToggleButton>());
        button->setName (prefix + juce::String (value, 0) + "btn");

        // invisible but clickable: the step value is printed on the selector beneath
        button->setAlpha (0.0f);
        button->addListener (this);
        button->setLookAndFeel (&quickValueLAF);
        addAndMakeVisible (button);
    }
}

//==============================================================================
int MRVTGUI::scaledX (float designUnits) const
{
    // At a width of 570 one design unit is one pixel: 124 * 0.5 * 570 / 285 = 124. At 285 the same
    // control is 62 wide. Fractions of a pixel are cut off, not rounded.
    return (int) ((double) (designUnits * designToReference * (float) getWidth()) / referenceWidth);
}

int MRVTGUI::scaledY (float designUnits) const
{
    // referenceHeight comes from the processor and is set to 552 by applyTheme. At a height of
    // 1104 a design unit is again one pixel.
    return (int) ((double) (designUnits * designToReference * (float) getHeight()) / processor.referenceHeight);
}

void MRVTGUI::setScaledBounds (float x, float y, float w, float h, juce::Component& component)
{
    component.setBounds (scaledX (x), scaledY (y), scaledX (w), scaledY (h));
}

void MRVTGUI::setButtonBounds (float x, float y, float w, float h, juce::Button& button, LAFs::ButtonLAF& imageLAF)
{
    setScaledBounds (x, y, w, h, button);
    // The size is read back from the button after its bounds are set, so the image gets the
    // whole-pixel size and not the unrounded design size.
    imageLAF.setImageSize ((float) button.getWidth(), (float) button.getHeight(), 0.0f, 0.0f, 0.0f, 0.0f);
}

void MRVTGUI::setSliderBounds (float x, float y, float w, float h, MSlider& slider, LAFs::SliderLAF& imageLAF)
{
    setScaledBounds (x, y, w, h, slider);
    imageLAF.setImageSize ((float) slider.getWidth(), (float) slider.getHeight(), 0.0f, 0.0f, 0.0f, 0.0f);

    // The type selector keeps the drag sensitivity it already has; only the knobs and the two
    // value selectors scale theirs with their width.
    if (&slider == &osTypeSlider)
        return;

    const auto isSelector = &slider == &ratioKnob || &slider == &scHpfKnob;
    // At a panel width of 570 a knob 124 wide needs 434 pixels of drag for its full range, and a
    // selector 423 wide needs 380. Scaling with the width keeps the feel the same at every panel
    // size.
    slider.setMouseDragSensitivity ((int) ((isSelector ? selectorDragWidths : knobDragWidths) * (float) slider.getWidth()));
}

void MRVTGUI::layoutRatioButtons (juce::Slider& ratioSlider, juce::OwnedArray<juce::ToggleButton>& buttons)
{
    const auto knob = ratioSlider.getBounds().toFloat();
    // The sizes here are in reference units, not design units: at 570 x 1104 a button is 40 x 30
    // pixels. The first one then starts at x = 106 + 423 * 0.08, cut to 139, and y = 453 + 87 *
    // 0.6, cut to 505.
    const auto width = (int) ((double) ((float) getWidth() * 20.0f) / referenceWidth);
    const auto height = (int) ((double) ((float) getHeight() * 15.0f) / processor.referenceHeight);

    // Stopping at the shorter of the two lists keeps the position lookup in range; a button beyond
    // the table would get no bounds.
    for (int i = 0; i < buttons.size() && i < (int) std::size (ratioQuickPositions); ++i)
        buttons[i]->setBounds ((int) (knob.getX() + knob.getWidth() * ratioQuickPositions[i]),
                               (int) (knob.getY() + knob.getHeight() * ratioQuickTop),
                               width,
                               height);
}

void MRVTGUI::layoutScHpfButtons (juce::Slider& scHpfSlider, juce::OwnedArray<juce::ToggleButton>& buttons)
{
    const auto knob = scHpfSlider.getBounds().toFloat();
    const auto count = juce::jmin (buttons.size(), (int) std::size (scHpfQuickPositions));
    const auto height = (int) ((double) ((float) getHeight() * 17.5f) / processor.referenceHeight);

    for (int i = 0; i < count; ++i)
    {
        // the outer steps have the longer legends ("OFF", "350"), the second the shortest
        const auto units = (i == 0 || i == count - 1) ? 20.0f : (i == 1 ? 15.0f : 17.5f);
        // At a panel width of 570 the outer buttons are 40 pixels wide, the second 30 and the rest
        // 35.
        const auto width = (int) ((double) ((float) getWidth() * units) / referenceWidth);

        buttons[i]->setBounds ((int) (knob.getX() + knob.getWidth() * scHpfQuickPositions[i]),
                               (int) (knob.getY() + knob.getHeight() * scHpfQuickTop),
                               width,
                               height);
    }
}

void MRVTGUI::resized()
{
    setButtonBounds (2, 1058, 49, 42, bypassButton, bypassLAF);
    setButtonBounds (51, 1060, 45, 38, phaseButton, phaseLAF);
    setButtonBounds (99, 1060, 48, 38, scButton, scLAF);
    setButtonBounds (150, 1060, 65, 38, subButton, subLAF);
    setButtonBounds (218, 1060, 45, 38, osButton, osLAF);
    setSliderBounds (266, 1060, 56, 38, osTypeSlider, osTypeLAF);
    setButtonBounds (325, 1060, 45, 38, hammerButton, hammerLAF);
    setButtonBounds (373, 1060, 77, 38, abButton, abLAF);
    setButtonBounds (452, 1060, 53, 38, copyButton, copyLAF);
    setScaledBounds (2.85f, 6, 564.3f, 552, presetManager);
    setSliderBounds (47, 594, 124, 150, attackKnob, attackLAF);
    setSliderBounds (399, 594, 124, 150, releaseKnob, releaseLAF);
    setSliderBounds (399, 787, 124, 150, outKnob, outLAF);
    setSliderBounds (47, 787, 124, 150, inKnob, inLAF);
    setSliderBounds (106, 453, 423, 87, ratioKnob, ratioLAF);
    // Must follow the line that places the knob, because the buttons are laid out from the knob's
    // current bounds. The same holds for the side-chain selector below.
    layoutRatioButtons (ratioKnob, ratioQuickButtons);
    setSliderBounds (106, 959, 423, 87, scHpfKnob, scHpfLAF);
    layoutScHpfButtons (scHpfKnob, scHpfQuickButtons);
    setSliderBounds (223, 697, 124, 150, mixKnob, mixLAF);
    setScaledBounds (45, 145, 482, 256, ioMeter);
    setScaledBounds (26, 76, 500, 57, gainReductionMeter);
}

//==============================================================================
void MRVTGUI::buttonClicked (juce::Button* button)
{
    if (button == &osButton)
        startTimer (fadeTimerId, fadeTimerMs);

    if (button == &abButton)
        switchAbSlot (abButton.getToggleState());
    else if (button == &copyButton)
        copyToOtherSlot();
    else if (button == &storeSizeButton)
    {
        storePanelSize();
        processor.modifiedPending = true;
    }
    else if (button == &themeButton)
    {
        processor.setStateProperty (themeButton.getToggleState() ? themeSwitchOn : themeSwitchOff, StateIds::theme, StateIds::settingsGroup);
        processor.nonParameterEditPending = true;
        repaint();
    }

    // Runs for every button; one that is in neither quick-value list changes nothing here.
    applyQuickValue (button);
}

void MRVTGUI::switchAbSlot (bool toB)
{
    copyLAF.restyle (toB);

    // Going to B, the live settings are saved into abStateA and abStateB is loaded; going to A,
    // the other way round.
    auto& leaving = toB ? processor.abStateA : processor.abStateB;
    const auto& entering = toB ? processor.abStateB : processor.abStateA;

    processor.abSlot = toB ? 1 : 0;
    // The save has to come before the load. setStateInformation replaces the live settings, so
    // saving afterwards would lose what was set in the slot being left.
    processor.getStateInformation (leaving);
    processor.setStateInformation (entering.getData(), (int) entering.getSize());

    copyButton.repaint();
    presetManager.reloadBrowserAtCurrentPreset();
}

void MRVTGUI::copyToOtherSlot()
{
    // With B selected the live state goes into A, and with A selected into B. The live settings
    // stay as they are; the copy is heard after the next switch.
    processor.getStateInformation (abButton.getToggleState() ? processor.abStateA : processor.abStateB);
}

void MRVTGUI::applyQuickValue (juce::Button* button)
{
    // The cast only lets the pointer be compared with those in the list, and -1 means the button
    // is not there. The knob takes its value at once, while its listeners are told later from the
    // message loop.
    if (const auto index = ratioQuickButtons.indexOf (static_cast<juce::ToggleButton*> (button)); index >= 0)
        ratioKnob.setValue (ValueTables::ratioQuickValues[index], juce::sendNotificationAsync);

    if (const auto index = scHpfQuickButtons.indexOf (static_cast<juce::ToggleButton*> (button)); index >= 0)
        scHpfKnob.setValue (ValueTables::scHpfQuickValues[index], juce::sendNotificationAsync);
}

//==============================================================================
void MRVTGUI::applyTheme()
{
    // The stored option counts from 1. Stored 1 and 2 become 0 and 1 and fix the theme, stored 3
    // becomes 2 and leaves the choice to the switch, and a missing entry gives 0 - 1 = -1.
    auto option = (int) ((float) stateInt (processor, StateIds::globalTheme) - 1.0);

    // no option stored: the theme switch decides, as with option 3
    if (option == -1)
        option = 2;

    const auto themeFlag = (option == 0 || option == 1) ? option : (themeButton.getToggleState() ? 1 : 0);

    // theme 0 draws no background; one loaded earlier stays
    if (themeFlag == 1)
        backgroundImage = Artwork::image ("panel_background_png");

    processor.referenceHeight = 552.0;

    if (const auto showSwitch = option == 2; themeButton.isVisible() != showSwitch)
        themeButton.setVisible (showSwitch);

    scLAF.setTheme (themeFlag);

    for (auto* imageLAF : { &attackLAF, &releaseLAF, &ratioLAF, &mixLAF, &scHpfLAF, &inLAF, &outLAF })
        imageLAF->setTheme (themeFlag);

    storeSizeLAF.setTheme (themeFlag);

    // The flag is set before loadImages, which takes no theme argument of its own. The gain
    // reduction meter follows the same order.
    ioMeter.themeFlag = themeFlag;
    ioMeter.loadImages();
    gainReductionMeter.themeFlag = themeFlag;
    gainReductionMeter.loadImages();

    repaint();
}

void MRVTGUI::storePanelSize()
{
    writePanelSize();
    processor.nonParameterEditPending = true;
}

void MRVTGUI::writePanelSize()
{
    processor.setStateProperty (getWidth(), StateIds::width, StateIds::settingsGroup);
    processor.setStateProperty (getHeight(), StateIds::height, StateIds::settingsGroup);
}

void MRVTGUI::restartTimersTogether()
{
    // Starting a running timer resets its countdown, so the panel and both meters count from the
    // same moment. The fade timer joins only if it is running, since it is otherwise meant to
    // rest.
    startTimer (editTimerId, editTimerMs);

    if (isTimerRunning (fadeTimerId))
        startTimer (fadeTimerId, fadeTimerMs);

    ioMeter.startTimer (IOMeter::pollTimer, IOMeter::pollIntervalMs);
    gainReductionMeter.startTimer (meters::CustomMeter::pollTimer, meters::CustomMeter::pollIntervalMs);
}

//==============================================================================
void MRVTGUI::timerCallback (int timerId)
{
    if (timerId == fadeTimerId)
    {
        const auto alpha = osTypeSlider.getAlpha();

        // The alpha is set only to 0 or 1 here, so 0.5 separates hidden from shown without
        // comparing floats for equality. If it already matches the switch, nothing is repainted.
        if (osButton.getToggleState() && alpha < 0.5f)
        {
            osTypeSlider.setAlpha (1.0f);
            osTypeSlider.repaint();
        }
        else if (! osButton.getToggleState() && alpha > 0.5f)
        {
            osTypeSlider.setAlpha (0.0f);
            osTypeSlider.repaint();
        }

        // Every change of the switch, from the mouse, the host or a restored state, reaches
        // buttonClicked, which starts the timer again: until then it has nothing to watch.
        stopTimer (fadeTimerId);
    }
    else if (timerId == editTimerId)
    {
        // a parameter change is what makes a host mark its project as changed
        if (processor.nonParameterEditPending)
        {
            // Several edits between two ticks share this one flag and so lead to a single click.
            processor.nonParameterEditPending = false;
            infoDumpButton.triggerClick();
        }

        setKnobDisabledWhileModifiersHeld (scHpfKnob);
        setKnobDisabledWhileModifiersHeld (mixKnob);
        restoreKnobWhenModifiersReleased (scHpfKnob);
        restoreKnobWhenModifiersReleased (mixKnob);
    }
}

void MRVTGUI::setKnobDisabledWhileModifiersHeld (juce::Slider& knob)
{
    const auto& mods = juce::ModifierKeys::currentModifiers;

    // Needs both keys down and the mouse on the knob. The last test makes the switch-off happen
    // once per press, not again on every tick while the keys are held.
    if (! (mods.isCtrlDown() && mods.isAltDown()) || ! knob.isMouseOverOrDragging() || ! processor.isParameterEnabled (knob.getName()))
        return;

    processor.setParameterEnabled (knob.getName(), 0);
    knob.setAlpha (0.5f);
    knob.setEnabled (false);
    knob.repaint();
}

void MRVTGUI::restoreKnobWhenModifiersReleased (juce::Slider& knob)
{
    const auto& mods = juce::ModifierKeys::currentModifiers;

    // Both keys must be up before the knob returns. If Ctrl is released while Alt is still down,
    // neither method acts and the knob stays off. The mouse need not be over it any more.
    if (mods.isCtrlDown() || mods.isAltDown() || processor.isParameterEnabled (knob.getName()))
        return;

    processor.setParameterEnabled (knob.getName(), 1);
    knob.setAlpha (1.0f);
    knob.setEnabled (true);
    knob.repaint();
}
