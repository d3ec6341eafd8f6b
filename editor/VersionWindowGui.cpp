/*
 * Draws the about overlay and places its link, with all geometry derived from the current size, so
 * it scales with the window. The constructor fixes the version, build date and logo once, while
 * each paint() asks infoText() for the lines and so picks up the processor's present names. The
 * processor is held by plain pointer and must outlive the overlay.
 */
#include "editor/VersionWindowGui.h"

#include "editor/BuildDate.h"
#include "editor/controls/Artwork.h"
#include "engine/PluginProcessor.h"
#include "plugin/Identifiers.h"

// A reserved example domain: the link must never lead anyone to a real third party's site.
const juce::String VersionWindowGui::websiteAddress { "https://www.example.com/marvolt" };

VersionWindowGui::VersionWindowGui (PluginProcessor& processorToShow)
    : juce::AudioProcessorEditor (processorToShow)
    , websiteLink (websiteAddress)
    , versionString (Identity::version)
    , buildDate (BuildDate::ofThisBuild().toText())
    , pluginProcessor (&processorToShow)
{
    // setSize() calls resized() at once, which moves websiteLink, so the link has to be
    // constructed before this point.
    setSize (500, 250);
    logo = Artwork::image ("logo_png");
    setupHyperlink (websiteLink, websiteAddress, juce::URL (websiteAddress).getDomain());
}

VersionWindowGui::~VersionWindowGui() = default;

void VersionWindowGui::setupHyperlink (juce::HyperlinkButton& link, const juce::String& address, const juce::String& text)
{
    // Assigning a URL copies its empty post data with a null memcpy in this framework version,
    // which the sanitizer build stops at: the link is made with its address, and only a
    // different one is assigned.
    if (link.getURL().toString (true) != address)
        link.setURL (juce::URL (address));

    link.setTooltip (address);
    link.setButtonText (text);
    addAndMakeVisible (link);
}

//==============================================================================
float VersionWindowGui::cornerSize() const
{
    return (float) getWidth() * 0.02f;
}

float VersionWindowGui::fontHeight() const
{
    // The font is 15 high at a height of textScaleHeight (250) and 30 at 500. textScaleHeight is a
    // divisor and must not be zero.
    return (float) getHeight() * 15.0f / (float) textScaleHeight;
}

juce::Rectangle<float> VersionWindowGui::logoArea() const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // A square centred at half the width and a fifth of the height: at 500 x 250 its side is 150
    // and its centre (250, 50).
    return { 0.35f * w, 0.2f * h - 0.15f * w, 0.3f * w, 0.3f * w };
}

juce::Rectangle<int> VersionWindowGui::textArea() const
{
    const auto t = juce::jmin (getHeight(), (int) ((double) getHeight() * 0.7));
    return { 0, getHeight() - t, getWidth(), t };
}

juce::String VersionWindowGui::infoText() const
{
    // The system name is cut to seven characters, so "Windows 11" would read "Windows".
    return Identity::pluginName + " v" + versionString + "\n\nBuild date: " + buildDate + "\n\n"
           + pluginProcessor->wrapperTypeName + " plug-in for " + pluginProcessor->osName.substring (0, 7);
}

//==============================================================================
void VersionWindowGui::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff000000));
    // setColour() replaces the opacity too, so the 0.8 has to come after it.
    g.setOpacity (0.8f);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize());

    g.setOpacity (1.0f);
    g.setFont (juce::Font (fontHeight(), juce::Font::plain));
    g.setColour (juce::Colour (0xffffffff));

    if (logo.isValid())
        g.drawImage (logo, logoArea(), juce::RectanglePlacement::stretchToFit);

    // The text has five lines, two of them blank; the limit of ten leaves room for wrapping, and
    // the scale of 1.0 forbids squeezing the letters.
    g.drawFittedText (infoText(), textArea(), juce::Justification::centred, 10, 1.0f);
}

void VersionWindowGui::resized()
{
    // At 500 x 250 the link is 300 x 17 with its corner at (100, 229), centred near the bottom
    // edge.
    const auto w = (int) ((double) getWidth() * 0.6);
    const auto h = (int) ((double) getHeight() * 0.07);
    const auto x = (int) ((double) getWidth() * 0.5) - w / 2;
    const auto y = (int) ((double) getHeight() * 0.95) - h / 2;
    websiteLink.setBounds (x, y, w, h);
}
