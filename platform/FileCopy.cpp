#include "platform/FileCopy.h"

bool FileCopy::copyOverwriting (const juce::File& source, const juce::File& target)
{
    if (source == target)
        return source.existsAsFile();

    if (! source.existsAsFile() || target.isDirectory())
        return false;

    juce::MemoryBlock content;

    if (! source.loadFileAsData (content))
        return false;

    return target.replaceWithData (content.getData(), content.getSize());
}
