#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "helpers/TemporaryHome.h"

// The loaded plug-in resolves its documents folder through HOME, so the host tests give it a
// temporary one before anything is loaded.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;

    return RUN_ALL_TESTS();
}
