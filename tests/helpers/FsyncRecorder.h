#pragma once

#include <juce_core/juce_core.h>

/** Records which folders the process syncs to disk while an object lives, by standing in for
    the C library's fsync in the test program (the real one still runs). Syncing a folder is
    what makes a rename in it survive a power cut, and nothing else shows it from outside.
*/
class FsyncRecorder
{
public:
    FsyncRecorder();
    ~FsyncRecorder();

    /** False where the stand-in cannot be used (under ThreadSanitizer, which has its own). */
    static bool isAvailable() noexcept;

    /** The folders synced so far, in order, as full paths. */
    juce::StringArray syncedFolders() const;

    JUCE_DECLARE_NON_COPYABLE (FsyncRecorder)
};
