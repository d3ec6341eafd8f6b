/*
 * Builds a hyperlink button without text whose click passes its address, parameters included, to a
 * replaceable opener, provided the address is well formed.
 */
#include "editor/controls/WebsiteLink.h"

#include "platform/ShellOpener.h"

WebsiteLink::WebsiteLink (const juce::String& address)
    : juce::HyperlinkButton ({}, juce::URL (address))
    , openAddress ([] (const juce::String& target)
                   { return ShellOpener::openAddress (target); })
{
}

WebsiteLink::~WebsiteLink() = default;

void WebsiteLink::clicked()
{
    if (getURL().isWellFormed() && openAddress != nullptr)
        openAddress (getURL().toString (true));
}
