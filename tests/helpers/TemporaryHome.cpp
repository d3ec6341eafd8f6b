#include "helpers/TemporaryHome.h"

#include <cstdlib>
#include <string>

TemporaryHome::TemporaryHome()
{
    if (const auto* current = std::getenv ("HOME"))
    {
        hadHome = true;
        previousHome = current;
    }

    // mkdtemp picks and creates the folder in one step, so test processes running side by side
    // never share a home
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("marvolt-home-XXXXXX").getFullPathName().toStdString();

    // without a temporary home, a test would reach the real one: stop instead
    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();

    folder = juce::File (pattern);
    folder.getChildFile ("Documents").createDirectory();

    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
}

TemporaryHome::~TemporaryHome()
{
    if (hadHome)
        setenv ("HOME", previousHome.toRawUTF8(), 1);
    else
        unsetenv ("HOME");

    folder.deleteRecursively();
}

juce::File TemporaryHome::documents() const
{
    return folder.getChildFile ("Documents");
}

juce::File TemporaryHome::presetRoot() const
{
    return documents().getChildFile ("Veltrona/Marvolt/Presets");
}
