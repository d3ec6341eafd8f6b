/*
 * Tests the overlay that shows the logo, version text and website link: its layout at two sizes,
 * its initial state, its text, its link and its drawn pixels. An overlay is built on a real
 * processor, from which it takes the wrapper and system names. The layout follows from setSize, so
 * the tests that measure, click or draw set a size first. Clicks go through OnScreen and need the
 * message loop to run before their effect is checked.
 */
#include "editor/EditorTestSupport.h"
#include "editor/VersionWindowGui.h"
#include "helpers/ProcessorTest.h"
#include "helpers/Screenshot.h"

class VersionWindowGuiTest : public ProcessorTest
{
protected:
    void SetUp() override { EditorTest::useEmbeddedFont(); }

    // The framework builds a new fixture for each test, so names changed on the processor in one
    // test do not reach another.
    std::unique_ptr<PluginProcessor> processor = makeProcessor();
};

TEST_F (VersionWindowGuiTest, LayoutAtTheReferenceSize)
{
    VersionWindowGui overlay (*processor);
    overlay.setSize (275, 300);

    // The numbers are shares of the size: 5.5 is 2 % of 275 and 18 is 6 % of 300.
    EXPECT_FLOAT_EQ (overlay.cornerSize(), 5.5f);
    EXPECT_FLOAT_EQ (overlay.fontHeight(), 18.0f);
    // The logo is a square of 30 % of the width, 82.5, centred at (275 - 82.5) / 2 = 96.25.
    EXPECT_EQ (overlay.logoArea(), juce::Rectangle<float> (96.25f, 18.75f, 82.5f, 82.5f));
    EXPECT_EQ (overlay.textArea(), juce::Rectangle<int> (0, 90, 275, 210));
    EXPECT_EQ (overlay.websiteLink.getBounds(), juce::Rectangle<int> (55, 275, 165, 21));
}

TEST_F (VersionWindowGuiTest, LayoutAtTwiceTheReferenceSize)
{
    VersionWindowGui overlay (*processor);
    overlay.setSize (550, 600);

    EXPECT_FLOAT_EQ (overlay.cornerSize(), 11.0f);
    EXPECT_FLOAT_EQ (overlay.fontHeight(), 36.0f);
    EXPECT_EQ (overlay.logoArea(), juce::Rectangle<float> (192.5f, 37.5f, 165.0f, 165.0f));
    // The top is 549, not twice 275, because rounding comes after scaling. A share of 0.915, for
    // example, gives 274.5, rounded to 275, at height 300 and exactly 549 at height 600.
    EXPECT_EQ (overlay.websiteLink.getBounds(), juce::Rectangle<int> (110, 549, 330, 42));
}

TEST_F (VersionWindowGuiTest, StartsHiddenAndUnappliedWithTheVersionAndBuildDate)
{
    VersionWindowGui overlay (*processor);

    EXPECT_EQ (overlay.overlayShowing, 0);
    // The value -1 equals neither hidden nor shown, so the first state to be applied counts as a
    // change.
    EXPECT_EQ (overlay.overlayShownState, -1);
    EXPECT_EQ (overlay.getWidth(), 500);
    EXPECT_EQ (overlay.getHeight(), 250);
    EXPECT_EQ (overlay.versionString, "1.5.1");

    // "Mmm d yyyy" without the compiler's padding blank
    const auto date = juce::StringArray::fromTokens (overlay.buildDate, " ", "");
    // The compiler pads a one-digit day with a second blank, which would split into an extra empty
    // token and make four.
    ASSERT_EQ (date.size(), 3);
    EXPECT_TRUE (juce::StringArray ({ "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" }).contains (date[0]));
    // Converting to a number and back also rules out a leading zero: "05" would return as "5".
    EXPECT_EQ (date[1], juce::String (date[1].getIntValue()));
    EXPECT_EQ (date[2].length(), 4);
}

TEST_F (VersionWindowGuiTest, TextNamesProductVersionDateWrapperAndSystem)
{
    VersionWindowGui overlay (*processor);

    struct Case
    {
        const char* wrapper;
        const char* os;
        const char* lastLine;
    };

    const Case cases[] = {
        { "VST3", "Windows 11", "VST3 plug-in for Windows" },
        { "AAX", "Linux", "AAX plug-in for Linux" },
        { "Standalone", "", "Standalone plug-in for " },
    };

    for (const auto& c : cases)
    {
        // The names are changed after the overlay was built, so infoText must read them at each
        // call. An empty system name leaves the last line ending in a blank.
        processor->wrapperTypeName = c.wrapper;
        processor->osName = c.os;
        EXPECT_EQ (overlay.infoText(), "Marvolt v1.5.1\n\nBuild date: " + overlay.buildDate + "\n\n" + c.lastLine);
    }
}

TEST_F (VersionWindowGuiTest, LinkPointsAtTheExampleSiteAndOpensOnlyThroughTheWebOpener)
{
    VersionWindowGui overlay (*processor);
    overlay.setSize (275, 300);

    EXPECT_EQ (overlay.websiteLink.getURL().toString (true), "https://www.example.com/marvolt");
    EXPECT_EQ (overlay.websiteLink.getTooltip(), "https://www.example.com/marvolt");
    EXPECT_EQ (overlay.websiteLink.getButtonText(), "www.example.com");
    EXPECT_TRUE (overlay.websiteLink.isVisible());
    EXPECT_EQ (overlay.websiteLink.getParentComponent(), &overlay);

    juce::StringArray opened;
    // Takes the place of the web opener, so that the click is recorded and no browser starts.
    overlay.websiteLink.openAddress = [&] (const juce::String& address)
    {
        opened.add (address);
        return true;
    };

    EditorTest::OnScreen screen (overlay);
    EditorTest::runMessageLoop (50);
    screen.click (overlay.websiteLink.getBounds().getCentre().toFloat());
    EditorTest::runMessageLoop (20);
    // This point lies left of and above the link, which spans x 55 to 220 and y 275 to 296, so it
    // must not add a second address.
    screen.click ({ 20.0f, 150.0f });
    EditorTest::runMessageLoop (20);

    EXPECT_EQ (opened, juce::StringArray ("https://www.example.com/marvolt"));
}

TEST_F (VersionWindowGuiTest, DrawsLogoAndTextOnATranslucentPanel)
{
    VersionWindowGui overlay (*processor);
    overlay.setSize (275, 300);
    const auto image = EditorTest::render (overlay);
    saveScreenshot (image, "about-overlay-275x300");

    // the panel itself: black at 80 % inside, rounded off at the corner
    const auto inside = image.getPixelAt (10, 250);
    EXPECT_EQ (inside.getRed(), 0);
    // 80 % of 255 is 204; the tolerance of 1 allows for rounding in the blend.
    EXPECT_NEAR (inside.getAlpha(), 204, 1);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);

    // the logo's square is drawn on; the band between logo and text is not
    auto litPixels = [&image] (juce::Rectangle<int> area)
    {
        int lit = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                lit += image.getPixelAt (x, y).getBrightness() > 0.3f ? 1 : 0;
        return lit;
    };

    // These are the whole pixels inside the logo's square, which runs from 96.25 to 178.75 across
    // and from 18.75 to 101.25 down.
    EXPECT_GT (litPixels ({ 97, 19, 81, 81 }), 300);
    EXPECT_EQ (litPixels ({ 0, 102, 275, 10 }), 0);
    // Trimming 40 rows ends the area at y 260, above the link at 275, so the link cannot supply
    // the lit pixels.
    EXPECT_GT (litPixels (overlay.textArea().withTrimmedBottom (40)), 300);
}
