#include "editor/VersionWindowGui.h"

VersionWindowGui::VersionWindowGui (juce::AudioProcessor& owner)
    : juce::AudioProcessorEditor (owner)
{
    websiteLink.setVisible (false);
    addChildComponent (websiteLink);
}

VersionWindowGui::~VersionWindowGui() = default;
