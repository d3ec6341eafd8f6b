/*
 * Hands the host a newly allocated processor, which the caller then owns.
 */
#include "engine/PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
