/*
 * Feeds damaged input to setStateInformation and to the shared settings functions, then saves or
 * reads again to see that the result is well formed. Each mutation starts from the same valid
 * block, so damage does not pile up there, while the instance being loaded lives on and carries
 * its state from one input to the next. Fixed seeds make a failing round repeatable.
 */
#include "engine/StateBlock.h"
#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

// Random and mutated state blocks and preset files: whatever arrives, nothing crashes, the
// instance keeps a valid state, and every parameter stays a finite value inside its range.
// The sanitizer build runs these under AddressSanitizer and UndefinedBehaviorSanitizer.

namespace
{
// nextInt leaves out its bound, so sizes run from 0 to maximumSize and an empty block can occur.
juce::MemoryBlock randomBytes (juce::Random& random, int maximumSize)
{
    juce::MemoryBlock block ((size_t) random.nextInt (maximumSize + 1));
    random.fillBitsRandomly (block.getData(), block.getSize());
    return block;
}

// Applies one of five kinds of damage to a copy. The original must be longer than 9 bytes, because
// the cases rely on the 8-byte header, some text and the terminating zero being there.
juce::MemoryBlock mutated (const juce::MemoryBlock& original, juce::Random& random)
{
    auto block = original;
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    const auto size = (int) block.getSize();

    switch (random.nextInt (5))
    {
        case 0: // flip a few bytes
            for (int i = 0, n = 1 + random.nextInt (8); i < n; ++i)
                bytes[random.nextInt (size)] = (juce::uint8) random.nextInt (256);
            break;
        case 1: // cut it short
            // The new size is between 0 and size - 1, so at least one byte goes.
            block.setSize ((size_t) random.nextInt (size));
            break;
        case 2: // a length field that lies
            *reinterpret_cast<juce::uint32*> (bytes + 4) = juce::ByteOrder::swapIfBigEndian ((juce::uint32) random.nextInt());
            break;
        case 3: // random text with a valid header
            // Leaves the header and the last byte alone: of 100 bytes, those at 8 to 98 are
            // replaced.
            random.fillBitsRandomly (bytes + 8, (size_t) (size - 9));
            break;
        default: // garbage inserted in the middle
        {
            const auto at = (size_t) random.nextInt (size);
            const auto extraBytes = randomBytes (random, 32);
            block.insert (extraBytes.getData(), extraBytes.getSize(), at);
            break;
        }
    }

    return block;
}

// Checks what a host would save now and the normalised value of each parameter. A failed ASSERT
// leaves only this function, not the calling test.
void expectSaneState (PluginProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto xml = StateBlock::toXml (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_TRUE (StateBlock::isStateRoot (*xml));

    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        ASSERT_TRUE (std::isfinite (value));
        ASSERT_GE (value, 0.0f);
        ASSERT_LE (value, 1.0f);
    }
}
} // namespace

class StateFuzz : public ProcessorTest
{
};

TEST_F (StateFuzz, RandomAndMutatedBlocksLeaveAValidState)
{
    auto processor = makeProcessor();
    processor->setStateProperty ("Drums\\Snare", StateIds::presetName, "EXTRA");
    const auto valid = stateOf (*processor);
    juce::Random random (0x4d617276);

    for (int i = 0; i < 20000; ++i)
    {
        const auto block = (i % 4 == 0) ? randomBytes (random, 256) : mutated (valid, random);
        processor->setStateInformation (block.getData(), (int) block.getSize());

        if (i % 50 == 0)
            expectSaneState (*processor);
    }

    // The loop last checks at round 19950, so this covers the final 49 inputs.
    expectSaneState (*processor);
}

TEST_F (StateFuzz, EveryTruncationOfAValidBlockIsRefused)
{
    auto processor = makeProcessor();
    processor->setStateProperty ("kept", StateIds::presetName, "EXTRA");
    const auto valid = stateOf (*processor);

    auto other = makeProcessor();
    // The ratio of 6 and the missing name make this state differ from the block, so an accepted
    // block would show.
    setValue (*other, ParamIds::ratio, 6.0f);
    const auto before = stateOf (*other);

    // the last two bytes are the root's closing '>' and the terminating zero
    for (size_t size = 0; size + 2 < valid.getSize(); ++size)
    {
        other->setStateInformation (valid.getData(), (int) size);
        ASSERT_EQ (stateOf (*other), before) << "accepted a block cut at " << size << " bytes";
    }
}

TEST_F (StateFuzz, ParameterValuesFromAFileStayFiniteAndInRange)
{
    auto processor = makeProcessor();

    // 1e39 is too large for a float and would become infinite, while 1e30 still fits and must be
    // brought into range; other rows are words, empty text and hexadecimal.
    for (const char* value : { "nan", "NaN", "inf", "-inf", "1e39", "-1e39", "1e30", "", "abc", "0x10" })
    {
        const auto xml = juce::String ("<MRVT><PARAM id=\"vt_mrvolt_ratio_sldr\" value=\"") + value
                         + "\"/><PARAM id=\"vt_mrvolt_in_sldr\" value=\"" + value + "\"/></MRVT>";
        const auto block = StateBlock::fromXml (*juce::parseXML (xml));
        processor->setStateInformation (block.getData(), (int) block.getSize());

        SCOPED_TRACE (value);
        expectSaneState (*processor);
        EXPECT_TRUE (std::isfinite (valueOf (*processor, ParamIds::ratio)));
        EXPECT_TRUE (std::isfinite (valueOf (*processor, ParamIds::inputGain)));
    }
}

TEST (SharedSettingsFuzz, RandomFilesAreReadAndWrittenSafely)
{
    juce::Random random (0x53455454);
    const auto valid = StateBlock::fromXml (*juce::parseXML ("<MRVT><EXTRA id=\"vt_k83_glbl_btn\" value=\"1\"/><EXTRA id=\"vt_mrvolt_presetname\" value=\"Default\"/></MRVT>"));

    for (int i = 0; i < 20000; ++i)
    {
        const auto content = (i % 3 == 0) ? randomBytes (random, 256) : mutated (valid, random);
        const auto result = SharedSettings::readEntry (content, StateIds::labels, "EXTRA");
        ASSERT_TRUE (result.isString() || (result.isInt() && (int) result == -1));

        // Unreadable content gives a null pointer and ends the round here; whatever could be
        // parsed must still parse after an entry is written into it.
        if (auto xml = StateBlock::toXml (content.getData(), (int) content.getSize()))
        {
            SharedSettings::writeEntry (*xml, 2, StateIds::labels, "EXTRA");
            const auto written = StateBlock::fromXml (*xml);
            ASSERT_NE (StateBlock::toXml (written.getData(), (int) written.getSize()), nullptr);
        }
    }
}
