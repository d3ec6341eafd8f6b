#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The byte block that holds an instance's state tree: the host chunk, every preset file and
    both A/B slots. Magic 0x21324356, the text length (block size - 9), the state as single-line
    UTF-8 XML with its declaration, and a terminating zero.
*/
class StateBlock
{
public:
    static constexpr juce::uint32 magic = 0x21324356;
    static constexpr int headerSize = 8;

    /** The block for an XML element. */
    static juce::MemoryBlock fromXml (const juce::XmlElement& xml);

    /** The block for a state tree. */
    static juce::MemoryBlock fromTree (const juce::ValueTree& tree);

    /** The XML inside a block, or null when the block is too short, lacks the magic, carries a
        length of zero or less, or holds text that does not parse. A length larger than the block
        reads only what the block holds.
    */
    static std::unique_ptr<juce::XmlElement> toXml (const void* data, int sizeInBytes);

    /** Removes parameter values that are not finite numbers ("nan", "inf", out of float range),
        so that those parameters take their defaults instead of carrying NaN into the audio.
    */
    static void dropNonFiniteParameterValues (juce::XmlElement& state);

    /** True when the XML's root is a state tree ("MRVT", ignoring letter case). */
    static bool isStateRoot (const juce::XmlElement& xml);
};
