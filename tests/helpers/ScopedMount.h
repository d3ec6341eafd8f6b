#pragma once

#include <juce_core/juce_core.h>

/** A file system mounted at an existing folder for as long as it lives, and unmounted again
    however the test ends. Mounting needs root with the right to mount (tests run so here and
    in CI); where it is refused, mounted() is false and failure() says why, for a skip message.
*/
class ScopedMount
{
public:
    /** A fresh tmpfs of the given size at the folder. */
    static ScopedMount tmpfs (const juce::File& at, int megabytes = 16);

    /** The source folder shown again at the folder, read-only when asked. */
    static ScopedMount bind (const juce::File& source, const juce::File& at, bool readOnly);

    ScopedMount (ScopedMount&&) noexcept;
    ~ScopedMount();

    bool mounted() const noexcept { return isMounted; }
    const juce::String& failure() const noexcept { return why; }

private:
    ScopedMount (const juce::File& at, bool mountedThere, const juce::String& reason);

    /** Where the mount is now: a test that fails may have moved it along with its folder. */
    juce::String currentMountPoint() const;

    juce::File folder;
    juce::String mountId;
    bool isMounted = false;
    juce::String why;
};
