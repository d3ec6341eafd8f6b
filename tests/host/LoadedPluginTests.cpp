#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

TEST (LoadedPlugin, Placeholder)
{
    EXPECT_TRUE (juce::File (MARVOLT_VST3_PATH).exists());
}
