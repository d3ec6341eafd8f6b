#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** File access as an ordinary user for tests of permissions, which root would bypass. When the
    tests run as root (as in CI), the calling thread's file-system ids become those of the
    unprivileged user "nobody" while an object lives: setfsuid acts on one thread only, so the
    rest of the process, the test runner among it, stays root. As any other user nothing
    changes: that user is an ordinary one already.
*/
class OrdinaryUser
{
public:
    OrdinaryUser();
    ~OrdinaryUser();

    /** True when file access now is an ordinary user's. */
    bool isActive() const noexcept { return active; }

    /** Gives the file or folder to the user file access will use, and lets that user pass
        through the temporary folders above it. Call it before the object is made.
    */
    static void handOver (const juce::File& file);

private:
    bool dropped = false;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE (OrdinaryUser)
};
