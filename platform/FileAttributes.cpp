#include "platform/FileAttributes.h"

bool FileAttributes::exists (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.exists();
}

bool FileAttributes::isDirectory (const juce::File& file)
{
    return exists (file) && file.isDirectory();
}

bool FileAttributes::isHidden (const juce::File& file)
{
    return file.getFileName().startsWithChar ('.');
}
