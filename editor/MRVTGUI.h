#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/controls/ButtonLAF.h"
#include "editor/controls/CrossMovement.h"
#include "editor/controls/CustomMeter.h"
#include "editor/controls/IOMeter.h"
#include "editor/controls/MSlider.h"
#include "editor/controls/MToggleButton.h"
#include "editor/controls/MeterSuppliers.h"
#include "editor/controls/SliderLAF.h"
#include "plugin/Identifiers.h"
#include "presets/MPresetManager.h"

/** The main control panel: every control bound to a parameter, the A/B pair, the meters, the
    preset bar and the quick-value buttons over the two stepped selectors. It draws nothing
    itself; the editor paints backgroundImage behind it.

    Children are laid out in a 570 x 1104 design grid scaled to the panel's size. Members are
    declared in construction order: each look-and-feel before the control it draws, the
    attachments last, so they are the first to go.
*/
class MRVTGUI : public juce::AudioProcessorEditor,
                public juce::Button::Listener,
                public juce::Slider::Listener,
                public juce::MultiTimer
{
public:
    //==============================================================================
    /** The processor must outlive the panel. */
    explicit MRVTGUI (PluginProcessor&);
    ~MRVTGUI() override;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override {}
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override {}

    /** Timer 0 (100 ms): tells the host about edits that touch no parameter and runs the
        Ctrl+Alt switch-off. Timer 4 (30 ms): shows the oversampling type only while
        oversampling is on; it runs from a change of the oversampling switch until the type
        follows it.
    */
    void timerCallback (int timerId) override;

    //==============================================================================
    /** Resolves the theme from the global option and the theme switch, loads the background
        and hands the theme to the controls and meters that depend on it.
    */
    void applyTheme();

    /** Writes the panel's size into the instance state, as the size the editor opens at, and
        has the host told of the edit.
    */
    void storePanelSize();

    /** The same, without telling the host: for the editor's own stores on close and after a
        preset load.
    */
    void writePanelSize();

    /** Starts the panel's and the meters' running timers again, all at once: timers of equal
        periods started together keep firing together, so that one wake-up of the message
        thread serves them all. The editor calls it when the window is built.
    */
    void restartTimersTogether();

    //==============================================================================
    /** Timer ids of the panel and their periods. */
    static constexpr int editTimerId = 0;
    static constexpr int editTimerMs = 100;
    static constexpr int fadeTimerId = 4;
    static constexpr int fadeTimerMs = 30;

    /** Shape of the gain-reduction lamp scale. */
    static constexpr float reductionSkew = 0.9f;

    //==============================================================================
    // Reached by the editor, its settings menu and the tests.
    juce::Image backgroundImage;
    PluginProcessor& processor;

    LAFs::ButtonLAF themeLAF { 27, false, false };
    MToggleButton themeButton;
    LAFs::ButtonLAF quickValueLAF { 0, false, false };
    MToggleButton infoDumpButton;
    LAFs::ButtonLAF bypassLAF { 2, false, false };
    MToggleButton bypassButton { ParamIds::bypass };
    LAFs::ButtonLAF phaseLAF { 3, false, false };
    MToggleButton phaseButton { ParamIds::phaseFlip };
    LAFs::ButtonLAF osLAF { 4, false, false };
    MToggleButton osButton { ParamIds::oversampling };
    LAFs::SliderLAF osTypeLAF { 1, true };
    MSlider osTypeSlider { ParamIds::oversamplingType };

    MPresetManager presetManager { &processor };

    LAFs::ButtonLAF abLAF { 7, false, false };
    MToggleButton abButton;
    LAFs::ButtonLAF copyLAF { 8, false, true };
    MToggleButton copyButton;
    LAFs::ButtonLAF storeSizeLAF { 16, false, true };
    MToggleButton storeSizeButton;

    LAFs::SliderLAF attackLAF { 2, false };
    MSlider attackKnob { ParamIds::attack };
    LAFs::SliderLAF releaseLAF { 3, false };
    MSlider releaseKnob { ParamIds::release };
    LAFs::SliderLAF ratioLAF { 4, false };
    MSlider ratioKnob { ParamIds::ratio };
    LAFs::SliderLAF inLAF { 5, false };
    MSlider inKnob { ParamIds::inputGain };
    LAFs::SliderLAF outLAF { 6, false };
    MSlider outKnob { ParamIds::outputGain };
    LAFs::SliderLAF mixLAF { 7, false };
    MSlider mixKnob { ParamIds::mix };
    LAFs::SliderLAF scHpfLAF { 8, false };
    MSlider scHpfKnob { ParamIds::scHpf };

    LAFs::ButtonLAF hammerLAF { 28, false, false };
    MToggleButton hammerButton;

    // built once, then moved into the two meters
    MeterSuppliers meterSuppliers = MeterSuppliers::create (processor, bypassButton);
    IOMeter ioMeter { processor,
                      std::move (meterSuppliers.inputRms),
                      std::move (meterSuppliers.inputPeak),
                      std::move (meterSuppliers.outputRms),
                      std::move (meterSuppliers.outputPeak) };

    LAFs::ButtonLAF scLAF { 6, false, false };
    MToggleButton scButton { ParamIds::sideChain };

    meters::CustomMeter gainReductionMeter { std::move (meterSuppliers.reductionLevel), reductionSkew, std::move (meterSuppliers.bypassed) };

    LAFs::ButtonLAF subLAF { 25, false, false };
    MToggleButton subButton;

    // links OUT to a Shift-drag of IN; never shown
    CrossMovement crossMovement { &inKnob, &outKnob };

    juce::OwnedArray<juce::ToggleButton> ratioQuickButtons, scHpfQuickButtons;

private:
    //==============================================================================
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    void attachControls();
    void buildControls();
    void applyAbSlotToControls();

    void setupButton (juce::Button&, LAFs::ButtonLAF&);
    void setupSlider (MSlider&, LAFs::SliderLAF&);
    void createQuickValueButtons (juce::OwnedArray<juce::ToggleButton>&, const juce::String& prefix, const juce::Array<float>& values);

    //==============================================================================
    int scaledX (float designUnits) const;
    int scaledY (float designUnits) const;
    void setScaledBounds (float x, float y, float w, float h, juce::Component&);
    void setButtonBounds (float x, float y, float w, float h, juce::Button&, LAFs::ButtonLAF&);
    void setSliderBounds (float x, float y, float w, float h, MSlider&, LAFs::SliderLAF&);
    void layoutRatioButtons (juce::Slider& ratioSlider, juce::OwnedArray<juce::ToggleButton>&);
    void layoutScHpfButtons (juce::Slider& scHpfSlider, juce::OwnedArray<juce::ToggleButton>&);

    //==============================================================================
    void switchAbSlot (bool toB);
    void copyToOtherSlot();
    void applyQuickValue (juce::Button*);

    void endGesturesInProgress();
    void restoreSwitchedOffKnobs();
    void setKnobDisabledWhileModifiersHeld (juce::Slider&);
    void restoreKnobWhenModifiersReleased (juce::Slider&);

    //==============================================================================
    // created in this order, destroyed in the reverse one
    std::unique_ptr<ButtonAttachment> infoDumpAttachment, bypassAttachment, phaseAttachment, osAttachment;
    std::unique_ptr<SliderAttachment> osTypeAttachment;
    std::unique_ptr<ButtonAttachment> scAttachment;
    std::unique_ptr<SliderAttachment> attackAttachment, ratioAttachment, releaseAttachment, inAttachment,
        outAttachment, mixAttachment, scHpfAttachment;
    std::unique_ptr<ButtonAttachment> subAttachment, hammerAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MRVTGUI)
};
