/*
 * Follows an address or a document path from ShellOpener through a launched process into a text
 * file, and compares that text with what was asked for. The fixture puts its own script first on
 * the PATH and restores the PATH afterwards; opened() waits for the record, reads it and deletes
 * it.
 */
#include <gtest/gtest.h>

#include "helpers/TemporaryHome.h"
#include "platform/ShellOpener.h"

#include <cstdlib>
#include <thread>

// The opener is run for real, with an "xdg-open" of our own first on the PATH that writes down
// the one argument it was given.

class ShellOpenerLaunch : public testing::Test
{
protected:
    // Saves the PATH before changing it, since the change holds for the whole process until the
    // destructor undoes it.
    ShellOpenerLaunch()
        : previousPath (std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "")
    {
        bin().createDirectory();
        const auto opener = bin().getChildFile ("xdg-open");
        // Writes to a temporary name and then renames it, so the record is complete as soon as it
        // exists, which is all that opened() waits for.
        opener.replaceWithText ("#!/bin/sh\n"
                                "printf '%s' \"$1\" > \"$(dirname \"$0\")/opened.tmp\" && mv \"$(dirname \"$0\")/opened.tmp\" \""
                                    + record().getFullPathName() + "\"\n",
                                false,
                                false,
                                "\n");
        opener.setExecutePermission (true);
        setenv ("PATH", (bin().getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }

    ~ShellOpenerLaunch() override { setenv ("PATH", previousPath.toRawUTF8(), 1); }

    juce::File bin() const { return home.home().getChildFile ("bin"); }
    juce::File record() const { return home.home().getChildFile ("opened.txt"); }

    /** What the opener was given, once it has run (the launch does not wait for it). */
    juce::String opened (int waitMilliseconds = 5000) const
    {
        for (int waited = 0; ! record().existsAsFile() && waited < waitMilliseconds; waited += 20)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));

        const auto text = record().loadFileAsString();
        // Deleted so that the next call waits for its own record and does not read this one.
        record().deleteFile();
        return text;
    }

    TemporaryHome home;
    juce::String previousPath;
};

TEST_F (ShellOpenerLaunch, WebAddressesReachTheOpenerAsOneArgument)
{
    for (const char* address : { "http://example.com/", "https://example.com/guide?lang=en&page=2", "https://example.com/a%20b" })
    {
        const auto launched = ShellOpener::openAddress (address);
        EXPECT_TRUE (launched) << address;

        // Without a launch no record would come, and opened() would wait its full five seconds.
        if (launched)
        {
            EXPECT_EQ (opened(), juce::String (address));
        }
    }
}

TEST_F (ShellOpenerLaunch, DocumentsReachTheOpenerAsOneArgument)
{
    // Spaces, quotes, the semicolon and $(x) would be split or changed if a shell read the path
    // unquoted.
    const auto guide = home.home().getChildFile ("Guides/Marvolt User Guide-EN 'copy' \"2\"; $(x).pdf");
    guide.create();
    ASSERT_TRUE (guide.existsAsFile());

    EXPECT_TRUE (ShellOpener::openDocument (guide));
    EXPECT_EQ (opened(), guide.getFullPathName());
}

TEST_F (ShellOpenerLaunch, RefusedTargetsNeverReachTheOpener)
{
    for (const char* refused : { "file:///etc/passwd", "javascript:alert(1)", "ftp://example.com", "example.com", "" })
        EXPECT_FALSE (ShellOpener::openAddress (refused)) << refused;

    EXPECT_FALSE (ShellOpener::openDocument (home.home().getChildFile ("missing.pdf")));
    // Nothing is expected, so the whole wait is spent: 15 rounds of 20 ms, not the usual 250.
    EXPECT_EQ (opened (300), juce::String());
}
