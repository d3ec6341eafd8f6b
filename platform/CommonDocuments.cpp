/*
 * Asks JUCE for the user's documents folder on every call, caching nothing.
 */
#include "platform/CommonDocuments.h"

juce::File CommonDocuments::folder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}
