#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The byte block that holds an instance's state tree: the host chunk, every preset file and
    both A/B slots. Magic 0x21324356, the text length (block size - 9), the state as single-line
    UTF-8 XML with its declaration, and a terminating zero.

    Read every block with decode, never with the framework's getXmlFromBinary or parseXML:
    decode first passes the text through the gate that keeps the parser's faults out.
*/
class StateBlock
{
public:
    static constexpr juce::uint32 magic = 0x21324356;
    static constexpr int headerSize = 8;

    /** The block for an XML element; text inside elements is left out. */
    static juce::MemoryBlock fromXml (const juce::XmlElement& xml);

    /** The block for a state tree. */
    static juce::MemoryBlock fromTree (const juce::ValueTree& tree);

    /** The XML inside a block: the one way in for every reader of state blocks (host state,
        preset files, the Default preset, shared settings, A/B slots). Null when the block is too
        short, lacks the magic, carries a length of zero or less, or holds text that the gate
        (StateTextGate) refuses or that does not parse. A length larger than the block reads only
        what the block holds. Of attributes doubled within an element only the first is kept.
        A null result means: change nothing.
    */
    static std::unique_ptr<juce::XmlElement> decode (const void* data, int sizeInBytes);
    static std::unique_ptr<juce::XmlElement> decode (const juce::MemoryBlock& block);

    /** The same as decode: the name that earlier callers use. */
    static std::unique_ptr<juce::XmlElement> toXml (const void* data, int sizeInBytes) { return decode (data, sizeInBytes); }

    /** Removes the "value" that is not a finite number ("nan", "inf", out of float range) from
        each child of the root whose id names a parameter. The framework binds a parameter to any
        child with its id, whatever its tag, so those parameters take their defaults instead of
        carrying NaN into the audio. For a state from decode, which keeps one attribute of each
        name.
    */
    static void dropNonFiniteParameterValues (juce::XmlElement& state, const juce::StringArray& parameterIds);

    /** True when the XML's root is a state tree ("MRVT", ignoring letter case). */
    static bool isStateRoot (const juce::XmlElement& xml);
};
