/*
 * Copies a single entry or a whole tree by kind: copyEntry sends links to copyLink, files to
 * copyOverwriting and folders to copyFolderContents, which calls copyEntry again for each child.
 * The first failure ends the walk and is passed up as false. A file's content is held in memory in
 * full between the read and the replacing write.
 */
#include "platform/FileCopy.h"

#include "platform/AtomicFile.h"
#include "platform/FileAttributes.h"

#include <sys/stat.h>
#include <unistd.h>

bool FileCopy::copyOverwriting (const juce::File& source, const juce::File& target, size_t limit)
{
    // Copying a file onto itself writes nothing and ignores the limit; it succeeds when the path
    // leads to a regular file.
    if (source == target)
        return FileAttributes::kindOf (source, true) == FileAttributes::Kind::file;

    if (target.isDirectory())
        return false;

    juce::MemoryBlock content;

    if (! RegularFileReader::read (source, content, limit))
        return false;

    return AtomicFile::replace (target, content);
}

bool FileCopy::copyLink (const juce::File& source, const juce::File& target)
{
    std::vector<char> text (4096);
    const auto length = ::readlink (source.getFullPathName().toRawUTF8(), text.data(), text.size() - 1);

    // readlink cuts a long text silently, so a result that fills the 4095 bytes offered is
    // refused; 4094 is the longest accepted.
    if (length < 0 || (size_t) length >= text.size() - 1)
        return false;

    // readlink adds no terminator, and symlink needs one.
    text[(size_t) length] = 0;
    return ::symlink (text.data(), target.getFullPathName().toRawUTF8()) == 0;
}

bool FileCopy::copyFolderContents (const juce::File& source, const juce::File& target)
{
    for (const auto& entry : juce::RangedDirectoryIterator (source, false, "*", juce::File::findFilesAndDirectories))
        if (! copyEntry (entry.getFile(), FileAttributes::childNamed (target, entry.getFile().getFileName())))
            return false;

    return true;
}

bool FileCopy::copyEntry (const juce::File& source, const juce::File& target)
{
    // Links are not followed here, so even a dangling link at the target blocks the copy.
    if (FileAttributes::kindOf (target) != FileAttributes::Kind::missing)
        return false;

    switch (FileAttributes::kindOf (source))
    {
        case FileAttributes::Kind::link:
            // copied as a link, never followed: a link to a folder above cannot make the copy endless
            return copyLink (source, target);

        case FileAttributes::Kind::folder:
            return target.createDirectory() && copyFolderContents (source, target);

        case FileAttributes::Kind::file:
            return copyOverwriting (source, target, RegularFileReader::anySize);

        case FileAttributes::Kind::missing:
        case FileAttributes::Kind::other:
            break;
    }

    return false;
}
