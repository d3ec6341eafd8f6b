#include "platform/ShellOpener.h"

#include <sys/wait.h>
#include <unistd.h>

bool ShellOpener::openDocument (const juce::File& document)
{
    if (! document.existsAsFile())
        return false;

    return launchDetached (document.getFullPathName());
}

bool ShellOpener::openAddress (const juce::String& address)
{
    const juce::URL url (address);
    const auto scheme = url.getScheme().toLowerCase();

    if (scheme != "http" && scheme != "https")
        return false;

    return launchDetached (url.toString (true));
}

bool ShellOpener::launchDetached (const juce::String& target)
{
    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    const std::string opener = "xdg-open";
    const std::string argument = target.toStdString();
    char* const arguments[] = { const_cast<char*> (opener.c_str()), const_cast<char*> (argument.c_str()), nullptr };

    const auto child = fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        // The grandchild runs the opener; the child exits at once so that nobody has to reap it later.
        if (fork() == 0)
        {
            setsid();
            execvp (arguments[0], arguments);
        }

        _exit (0);
    }

    int status = 0;
    return waitpid (child, &status, 0) == child;
}
