#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "helpers/TemporaryHome.h"

// Every test runs with HOME pointing at a temporary folder, so nothing can reach the real
// documents or settings folders, and with JUCE's message manager and GUI set up.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;

    return RUN_ALL_TESTS();
}
