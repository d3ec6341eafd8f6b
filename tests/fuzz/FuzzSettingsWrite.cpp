#include "FuzzProcessor.h"

// Arbitrary bytes as a top-level preset file while a shared setting is written into every one.

namespace
{
PresetStore& store()
{
    static PresetStore shared;
    return shared;
}

// Text inside elements is kept but read by nothing; adjacent pieces merge when written.
void removeText (juce::XmlElement& element)
{
    element.deleteAllTextElements();

    for (auto* child : element.getChildIterator())
        removeText (*child);
}

// juce::MemoryBlock's comparison hands memcmp a null pointer when both are empty
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock content;
    file.loadFileAsData (content);
    return content;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzProcessor::initialise();
    FuzzProcessor::presetRoot().createDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = FuzzProcessor::presetRoot().getChildFile ("Fuzz" + StateIds::presetExtension);
    const juce::MemoryBlock input (data, size);

    if (! file.replaceWithData (data, size))
        FuzzProcessor::fail ("cannot write the preset file");

    SharedSettings settings (store());
    settings.write (2, StateIds::labels, StateIds::settingsGroup);

    const auto written = contentOf (file);
    const auto before = StateBlock::decode (input);

    if (before == nullptr)
    {
        if (! sameBytes (written, input))
            FuzzProcessor::fail ("a refused file was changed");

        return 0;
    }

    const auto after = StateBlock::decode (written);

    if (after == nullptr)
        FuzzProcessor::fail ("our own writer produced a refused block");

    auto expected = std::make_unique<juce::XmlElement> (*before);
    SharedSettings::writeEntry (*expected, 2, StateIds::labels, StateIds::settingsGroup);
    auto actual = std::make_unique<juce::XmlElement> (*after);
    removeText (*expected);
    removeText (*actual);

    if (! actual->isEquivalentTo (expected.get(), false))
        FuzzProcessor::fail ("the written file does not hold what was written");

    if (! sameBytes (StateBlock::fromXml (*after), written))
        FuzzProcessor::fail ("the written file changes when it is written again");

    // an entry is read from its second attribute and written as "value": they meet when the
    // second attribute is "value", as in every file written here
    for (const auto* entry : after->getChildIterator())
    {
        if (! entry->getTagName().equalsIgnoreCase (StateIds::settingsGroup) || entry->getNumAttributes() == 0 || entry->getAttributeValue (0) != StateIds::labels)
            continue;

        if (entry->getNumAttributes() > 1 && entry->getAttributeName (1) == "value"
            && SharedSettings::readEntry (written, StateIds::labels, StateIds::settingsGroup).toString() != "2")
            FuzzProcessor::fail ("the written setting does not read back");

        break;
    }

    return 0;
}
