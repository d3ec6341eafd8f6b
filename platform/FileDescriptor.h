#pragma once

#include <juce_core/juce_core.h>

/** An open file descriptor, closed however the code that holds it ends (an allocation that
    fails halfway through a copy too).
*/
class FileDescriptor
{
public:
    explicit FileDescriptor (int descriptor) noexcept;
    ~FileDescriptor();

    int get() const noexcept { return fd; }
    bool isOpen() const noexcept { return fd >= 0; }

    /** Writes every byte, going on after short writes and interruptions. */
    bool writeAll (const void* data, size_t size) const;

    /** Closes it now; false when closing reports an error, which some file systems keep for
        a write that failed late.
    */
    bool close() noexcept;

private:
    int fd;

    JUCE_DECLARE_NON_COPYABLE (FileDescriptor)
};
