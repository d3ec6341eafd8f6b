#pragma once

#include <juce_core/juce_core.h>

/** The file systems mounted in this process's view of the system (/proc/self/mountinfo). Paths
    asked about are real paths, every link resolved: a path's text can lead through a link onto
    another disk.
*/
class MountTable
{
public:
    /** The folder at which the file system holding the path is mounted: the nearest mount point
        at or above it. Found by walking up while the device stays the same when the table
        cannot be read.
    */
    static juce::String mountPointOf (const juce::String& realPath);

    /** True when a file system is mounted at the path itself or anywhere inside it. */
    static bool hasMountAtOrBelow (const juce::String& realPath);

private:
    static juce::StringArray mountPoints();
};
