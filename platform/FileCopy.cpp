#include "platform/FileCopy.h"

#include "platform/AtomicFile.h"

bool FileCopy::copyOverwriting (const juce::File& source, const juce::File& target)
{
    if (source == target)
        return source.existsAsFile();

    if (! source.existsAsFile() || target.isDirectory())
        return false;

    juce::MemoryBlock content;

    if (! source.loadFileAsData (content))
        return false;

    return AtomicFile::replace (target, content);
}
