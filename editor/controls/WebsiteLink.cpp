#include "editor/controls/WebsiteLink.h"

#include "platform/ShellOpener.h"

WebsiteLink::WebsiteLink()
    : openAddress ([] (const juce::String& address)
                   { return ShellOpener::openAddress (address); })
{
}

WebsiteLink::~WebsiteLink() = default;

void WebsiteLink::clicked()
{
    if (getURL().isWellFormed() && openAddress != nullptr)
        openAddress (getURL().toString (true));
}
