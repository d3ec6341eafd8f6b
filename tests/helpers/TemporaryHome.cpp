#include "helpers/TemporaryHome.h"

#include <cstdlib>

TemporaryHome::TemporaryHome()
{
    if (const auto* current = std::getenv ("HOME"))
    {
        hadHome = true;
        previousHome = current;
    }

    folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getChildFile ("marvolt-test-home")
                 .getNonexistentChildFile ("home", {}, false);
    folder.createDirectory();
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
