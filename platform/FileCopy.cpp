#include "platform/FileCopy.h"

bool FileCopy::copyOverwriting (const juce::File& source, const juce::File& target)
{
    if (! source.existsAsFile() || target.isDirectory() || source == target)
        return source == target && source.existsAsFile();

    juce::MemoryBlock content;

    if (! source.loadFileAsData (content))
        return false;

    return target.replaceWithData (content.getData(), content.getSize());
}
