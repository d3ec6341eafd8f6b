#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The framework's hyperlink button, except that a click hands its address to an opener
    that accepts only http and https addresses and runs no shell, instead of the framework's
    own launcher.
*/
class WebsiteLink : public juce::HyperlinkButton
{
public:
    //==============================================================================
    /** The address is given here, once: see VersionWindowGui::setupHyperlink. */
    explicit WebsiteLink (const juce::String& address);
    ~WebsiteLink() override;

    /** Opens an address; the platform layer's web opener unless a test replaces it. */
    std::function<bool (const juce::String& address)> openAddress;

protected:
    void clicked() override;
    void clicked (const juce::ModifierKeys&) override { clicked(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebsiteLink)
};
