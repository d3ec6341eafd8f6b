#pragma once

#include "helpers/TemporaryHome.h"
#include "presets/BrowserTestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>

/** A tree fixture over the preset folder of a temporary home. Each test class lays out its
    folders and files in SetUp and then makes the fixture; every alert is closed at the end.
*/
class PresetTreeTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        fixture.reset();
        BrowserTest::closeAlerts();
    }

    /** The row of a folder below the preset folder; a missing row ends the test as a failure. */
    MTreeViewItem& item (const juce::String& relativePath)
    {
        auto* found = fixture->itemFor (root.getChildFile (relativePath));

        if (found == nullptr)
            throw std::runtime_error ("no row for " + relativePath.toStdString());

        return *found;
    }

    TemporaryHome home;
    juce::File root = home.presetRoot();
    std::unique_ptr<BrowserTest::TreeFixture> fixture;
};
