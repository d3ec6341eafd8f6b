#pragma once

#include <juce_core/juce_core.h>

/** What the preset code needs to know about a path before it touches it. */
class FileAttributes
{
public:
    /** True when anything, file or folder, exists at the path. */
    static bool exists (const juce::File& file);

    /** True when the path is an existing folder. */
    static bool isDirectory (const juce::File& file);

    /** True when the name marks the entry as hidden: here, a name that starts with ".". */
    static bool isHidden (const juce::File& file);

    enum class Kind
    {
        missing,
        file,
        folder,
        link,
        other
    };

    /** What stands at the path, asked of the entry itself unless links are to be followed. The
        framework's own test takes a socket for a folder and a named pipe for a file.
    */
    static Kind kindOf (const juce::File& entry, bool followLinks = false);

    /** The entry called name inside the folder, or an invalid File when the name is not one path
        element. Built from the text itself: the framework's child lookup reads "~..." as a path
        from the home folder.
    */
    static juce::File childNamed (const juce::File& folder, const juce::String& name);

    /** The path with every link resolved, or an empty text when it cannot be resolved. */
    static juce::String realPath (const juce::File& file);

    /** The longest start of the text that fits in maximumBytes of UTF-8, never cutting a
        character: for names built from another name that must still fit the file system.
    */
    static juce::String firstBytesOf (const juce::String& text, int maximumBytes);
};
