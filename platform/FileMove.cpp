#include "platform/FileMove.h"

#include <cstdio>
#include <fcntl.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

bool FileMove::renameWithoutReplacing (const juce::File& source, const juce::File& target)
{
    if (source.getFullPathName().isEmpty() || target.getFullPathName().isEmpty())
        return false;

    // the kernel checks for an existing target and renames in one step, so a file that
    // appears at the target meanwhile is never overwritten
    return renameat2 (AT_FDCWD, source.getFullPathName().toRawUTF8(), AT_FDCWD, target.getFullPathName().toRawUTF8(), RENAME_NOREPLACE) == 0;
}
