#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/MRVTGUI.h"
#include "editor/VersionWindowGui.h"
#include "editor/controls/ButtonLAF.h"

class PluginProcessor;

/** Marvolt's editor window: the main panel, the settings button in its top right corner and
    the about overlay. It keeps a fixed aspect ratio while the host or the user resizes it,
    paints the panel's background, and keeps the panel's size in the instance state.

    A host may give the window any size: the panel then takes the largest area of its aspect
    ratio that fits, at the top, centred across, and the rest is painted plain.

    Layout numbers are in a reference system 285 wide and referenceHeight (552) high, laid over
    the panel's area.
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

    /** Where the panel lies in a window of this size: the largest area of 285 : referenceHeight
        that fits, at the top, centred across.
    */
    static juce::Rectangle<int> panelAreaFor (int width, int height, double referenceHeight);

    /** The size that keeps the aspect ratio and the resize limits nearest to the one given: what
        the editor asks a host for when the host gives it another.
    */
    juce::Point<int> nearestAllowedSize (int width, int height);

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

    /** Paints the window around the panel when the host's size is off the aspect ratio. */
    static inline const juce::Colour surroundColour { 0xff1c1d20 };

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
    // the panel's background as drawn at the panel's size, and the image it was drawn from
    juce::Image sizedBackground, sizedBackgroundSource;
    juce::Point<int> sizedBackgroundTopLeft;

    // the last size off the aspect ratio that the editor asked the host to change: asked once,
    // so that a host which keeps its own size is not asked again and again
    juce::Point<int> sizeAskedAbout;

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
    void askForSizeKeepingAspectRatio();
    void askHostFor (juce::Point<int> wanted, juce::Point<int> given);
    juce::Rectangle<int> panelArea() const;
    juce::Rectangle<float> backgroundArea() const;
    void paintAroundPanel (juce::Graphics&) const;
    bool sizedBackgroundIsStale() const;
    void sizeBackground();

    juce::Rectangle<int> scaledBounds (juce::Rectangle<int> panel, int x, int y, int w, int h) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
