#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "helpers/TemporaryHome.h"

// Every test runs with HOME pointing at a temporary folder, so nothing can reach the real
// documents or settings folders, and with JUCE's message manager and GUI set up.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto result = RUN_ALL_TESTS();

    // A refused drag leaves its image gliding back; torn down at shutdown it would reach for the
    // X connection after it has gone.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    return result;
}
