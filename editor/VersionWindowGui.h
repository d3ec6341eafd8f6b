#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The about overlay. The editor shows it while overlayShowing is nonzero; its timer turns each
    change of overlayShowing into visibility and records it in overlayShownState.
*/
class VersionWindowGui : public juce::AudioProcessorEditor
{
public:
    //==============================================================================
    explicit VersionWindowGui (juce::AudioProcessor&);
    ~VersionWindowGui() override;

    //==============================================================================
    void paint (juce::Graphics&) override {}

    /** Nonzero while the overlay should show; set by the settings menu, cleared by a click. */
    int overlayShowing = 0;

    /** The overlayShowing value the editor last applied; -1 before the first. */
    int overlayShownState = -1;

    /** The maker's web site; a click on it leaves the overlay open. */
    juce::HyperlinkButton websiteLink;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionWindowGui)
};
