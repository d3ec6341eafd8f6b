/*
 * Constructs the processor once and checks that it has 15 parameters.
 */
#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"

TEST (ProcessorSmoke, Constructs)
{
    PluginProcessor p;
    EXPECT_EQ (p.getParameters().size(), 15);
}
