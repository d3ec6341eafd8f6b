#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/MRVTGUI.h"
#include "editor/VersionWindowGui.h"
#include "editor/controls/ButtonLAF.h"

class PluginProcessor;

/** Marvolt's editor window: the main panel over the whole window, the settings button in the
    top right corner and the about overlay. It keeps a fixed aspect ratio while the host or the
    user resizes it, paints the panel's background, and keeps its size in the instance state.

    Layout numbers are in a reference system 285 wide and referenceHeight (552) high.
*/
class PluginEditor : public juce::AudioProcessorEditor,
                     public juce::Button::Listener,
                     public juce::Slider::Listener,
                     public juce::MultiTimer
{
public:
    //==============================================================================
    explicit PluginEditor (PluginProcessor&);
    ~PluginEditor() override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The host index of the parameter named like the component, or -1. */
    int getControlParameterIndex (juce::Component&) override;

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override {}

    /** Timer 4 (30 ms) turns changes of the overlay's overlayShowing into visibility. */
    void timerCallback (int timerId) override;

    //==============================================================================
    /** The largest window for a display with this user area: all of it when it is tall enough
        for the aspect ratio, otherwise nine tenths of each side.
    */
    static juce::Point<int> maximumSizeFor (juce::Rectangle<int> userArea, double referenceHeight);

    //==============================================================================
    /** Carries out a settings-menu choice; 0 and the ids that name nothing do nothing. */
    void handleMenuResult (int resultId);

    /** Writes the size into the Default preset alone, the size new editors open at. */
    void saveDefaultSize (float width, float height);

    /** The fourteen user-guide paths under the documents folder. */
    void fillUserGuideNames();

    /** Opens the guide with the desktop's default application, or says that it is missing. */
    void openUserGuide (const juce::File& guide);

    /** The asynchronous "File does not exist!" dialog. */
    void showMissingFileAlert();

    /** Blurs a snapshot of the window and asks for the about overlay over it. */
    void showVersionWindow();

    /** Hands an existing document to its default application: the platform layer's opener,
        which runs no shell; tests put a recorder here.
    */
    std::function<bool (const juce::File&)> openDocument;

    /** Settings-menu result ids. The three theme ids, which the menu does not offer, set the
        global theme option: to always theme 1, always theme 0, or the per-instance switch.
    */
    enum MenuIds
    {
        aboutId = 1,
        setDefaultSizeId = 19,
        themeOneId = 21,
        themeZeroId = 22,
        themeFromSwitchId = 23,
        showLabelsId = 24
    };

    static constexpr int overlayTimerId = 4;
    static constexpr int overlayTimerMs = 30;
    static constexpr int referenceWidth = 285;

    //==============================================================================
    PluginProcessor& audioProcessor;
    MRVTGUI mainPanel;
    juce::PopupMenu settingsMenu;
    LAFs::ButtonLAF settingsButtonLAF { 9, false, true };
    juce::ToggleButton settingsButton;
    juce::Image blurredSnapshot;
    juce::Colour overlayTint { 0xFF232323 };
    VersionWindowGui versionWindow;
    std::array<juce::File, 14> userGuideFiles;

private:
    // the panel's background as drawn at the window's size, and the image it was drawn from
    juce::Image sizedBackground, sizedBackgroundSource;

    //==============================================================================
    void connectPresetStoreForAax();
    void useEmbeddedTypeface();
    void restoreEditorSize();
    void setupResizing();
    void setupSettingsButton (juce::ToggleButton&, LAFs::ButtonLAF&);
    void applyShowLabels();
    void buildSettingsMenu();
    void flipShowLabels();
    void setGlobalThemeOption (int option);
    void setOverlayVisible (bool shouldShowOverlay);
    void refreshAfterPresetLoad();
    void storeWindowSize();
    juce::Rectangle<float> backgroundArea() const;
    bool sizedBackgroundIsStale() const;
    void sizeBackground();

    int scaledX (int referenceUnits) const;
    int scaledY (int referenceUnits) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
