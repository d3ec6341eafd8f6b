#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/controls/WebsiteLink.h"

class PluginProcessor;

/** The about overlay: a translucent rounded panel with the logo, the product and version, the
    build date, the plug-in format and the operating system, and a link to the maker's site.
    The editor owns it as a child; its showVersionWindow asks for it through overlayShowing and
    the editor's timer shows or hides it.
*/
class VersionWindowGui : public juce::AudioProcessorEditor
{
public:
    //==============================================================================
    explicit VersionWindowGui (PluginProcessor&);
    ~VersionWindowGui() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    /** Where paint puts things, for the overlay's current size. */
    float cornerSize() const;
    float fontHeight() const;
    juce::Rectangle<float> logoArea() const;
    juce::Rectangle<int> textArea() const;

    /** The lines of text, built from the processor's current names. */
    juce::String infoText() const;

    static const juce::String websiteAddress;

    //==============================================================================
    WebsiteLink websiteLink;
    juce::String versionString;
    juce::String buildDate;

    /** 1 while the overlay is asked for; the editor's timer applies it. */
    int overlayShowing = 0;

    /** The overlayShowing value the editor's timer applied last; -1 before the first tick. */
    int overlayShownState = -1;

    int textScaleHeight = 250;

private:
    void setupHyperlink (juce::HyperlinkButton& link, const juce::String& address, const juce::String& text);

    PluginProcessor* pluginProcessor;
    juce::Image logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionWindowGui)
};
