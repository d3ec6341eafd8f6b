#pragma once

#include <juce_core/juce_core.h>

/** Moves that never replace what stands at the target. */
class FileMove
{
public:
    /** Renames source to target in one step, failing when anything exists at the target.
        Fails too when both lie on different file systems (nothing is moved then). On file
        systems that refuse the kernel's no-replace rename (NFS, 9p, many FUSE ones), a file is
        moved as a hard link and an unlink, a folder by claiming the target name with an empty
        folder that the rename then takes: neither form replaces anything either. A file whose
        name another instance gave to a newer file meanwhile stays where it is. On failure errno
        says why; EXDEV alone means that the two lie on different file systems.
    */
    static bool renameWithoutReplacing (const juce::File& source, const juce::File& target);

    /** Makes every move take the form for file systems without the no-replace rename, for
        tests of that form on any file system.
    */
    static void useFallbackForTesting (bool useFallback) noexcept;
};
