#include "engine/StateBlock.h"
#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

#include <malloc.h>

namespace
{
const juce::String extra { "EXTRA" };

// Skips the 8 header bytes and leaves off the final zero, so a 60-byte block gives 51 bytes of
// text. The block must hold at least 9 bytes, or the length goes negative.
juce::String xmlTextOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

juce::MemoryBlock blockWithText (const juce::String& xmlText)
{
    // Text that doesn't parse gives an empty block, so the malformed texts have to go through
    // rawBlock instead.
    if (auto xml = juce::parseXML (xmlText))
        return StateBlock::fromXml (*xml);

    return {};
}

// Writes the length as given, without measuring the text, so a test can make the two disagree.
// Both integers go out in little-endian order, and the final zero isn't counted in the length.
juce::MemoryBlock rawBlock (juce::uint32 magic, juce::int32 length, const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt (length);
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Looks only at direct children of the state tree and compares the type with its exact case, so
// "extra" entries don't count as "EXTRA".
int countEntries (PluginProcessor& processor, const juce::String& type)
{
    int count = 0;
    for (const auto child : processor.parameters.state)
        count += child.hasType (type) ? 1 : 0;
    return count;
}
} // namespace

class StateBlockAndProperties : public ProcessorTest
{
};

TEST_F (StateBlockAndProperties, BlockHasTheMagicTheLengthAndOneLineOfXml)
{
    auto processor = makeProcessor();
    const auto block = stateOf (*processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // Has to stop the test on failure: the lines below index into the header, and the unsigned
    // size minus 9 would wrap round for a smaller block.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // The stored length covers the text alone, without the 8 header bytes and the final zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = xmlTextOf (block);
    // A space follows the XML declaration where a line break would usually stand, which keeps the
    // text on one line.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MRVT"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.contains ("<PARAM id=\"vt_mrvolt_ratio_sldr\" value=\"2.0\"/>"));
}

TEST_F (StateBlockAndProperties, SavedStateRestoresEveryParameterAndSetting)
{
    auto source = makeProcessor();
    setValue (*source, ParamIds::ratio, 5.0f);
    setValue (*source, ParamIds::inputGain, -6.5f);
    setValue (*source, ParamIds::bypass, 1.0f);
    // The name mixes a backslash, a two-byte UTF-8 character and the characters XML must escape,
    // so it only survives if both encoding and escaping work. The space after \xa9 also ends the
    // hex escape.
    source->setStateProperty (juce::String::fromUTF8 ("Drums\\Caf\xc3\xa9 & \"Snare\" <1>"), StateIds::presetName, extra);
    source->setStateProperty (1, StateIds::theme, extra);
    const auto saved = stateOf (*source);

    auto target = makeProcessor();
    target->setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_FLOAT_EQ (valueOf (*target, ParamIds::ratio), 5.0f);
    EXPECT_FLOAT_EQ (valueOf (*target, ParamIds::inputGain), -6.5f);
    EXPECT_FLOAT_EQ (valueOf (*target, ParamIds::bypass), 1.0f);
    EXPECT_EQ (target->getStateProperty (StateIds::presetName, extra).toString(), juce::String::fromUTF8 ("Drums\\Caf\xc3\xa9 & \"Snare\" <1>"));
    // The theme was written as a number, but XML attributes hold text, so the comparison is made
    // on strings.
    EXPECT_EQ (target->getStateProperty (StateIds::theme, extra).toString(), "1");
    // Byte equality also covers the order of the entries and the way numbers are formatted, which
    // the single values above can't show.
    EXPECT_EQ (stateOf (*target), saved);
}

TEST_F (StateBlockAndProperties, RootTagMatchesIgnoringCaseAndForeignRootsAreIgnored)
{
    auto processor = makeProcessor();

    const auto lower = blockWithText ("<mrvt><PARAM id=\"vt_mrvolt_ratio_sldr\" value=\"6\"/></mrvt>");
    processor->setStateInformation (lower.getData(), (int) lower.getSize());
    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::ratio), 6.0f);

    const auto before = stateOf (*processor);
    const auto foreign = blockWithText ("<OTHER><PARAM id=\"vt_mrvolt_ratio_sldr\" value=\"1\"/></OTHER>");
    processor->setStateInformation (foreign.getData(), (int) foreign.getSize());
    EXPECT_EQ (stateOf (*processor), before);
}

TEST_F (StateBlockAndProperties, MalformedBlocksChangeNothing)
{
    auto processor = makeProcessor();
    setValue (*processor, ParamIds::ratio, 4.0f);
    processor->setStateProperty ("kept", StateIds::presetName, extra);
    const auto before = stateOf (*processor);

    const auto good = blockWithText ("<MRVT><PARAM id=\"vt_mrvolt_ratio_sldr\" value=\"1\"/></MRVT>");
    const juce::String text = xmlTextOf (good);

    // The header still announces the full length, while the text breaks off halfway.
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);
    juce::MemoryBlock eightBytes (good.getData(), 8);

    // All rows run on one processor and compare with the same saved block, so a row that changes
    // the state can make later rows fail too. A length beyond the text is no reason for rejection,
    // as the oversized-length test expects, so the last two rows must fail on their text: the
    // character reference row claims 32 bytes but holds 30.
    const std::pair<juce::MemoryBlock, const char*> cases[] = {
        { {}, "empty" },
        { eightBytes, "eight bytes" },
        { truncated, "truncated in the middle of the text" },
        { rawBlock (0x12345678, text.getNumBytesAsUTF8(), text), "foreign magic" },
        { rawBlock (StateBlock::magic, 0, text), "zero length" },
        { rawBlock (StateBlock::magic, -5, text), "negative length" },
        { rawBlock (StateBlock::magic, 10, text), "length shorter than the text" },
        { rawBlock (StateBlock::magic, 3, "<MR"), "unparseable text" },
        { rawBlock (StateBlock::magic, 32, "<MRVT><EXTRA id=\"k\" value=\"&#x"), "character reference cut at the end" },
        { rawBlock (StateBlock::magic, 200, "<!DOCTYPE MRVT [<!ENTITY e \"x\">]><MRVT><EXTRA id=\"k\" value=\"&e;\"/></MRVT>"), "document type declaration" },
    };

    for (const auto& [block, what] : cases)
    {
        processor->setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (stateOf (*processor), before) << what;
    }

    processor->setStateInformation (nullptr, 0);
    EXPECT_EQ (stateOf (*processor), before);
}

TEST_F (StateBlockAndProperties, OversizedLengthReadsOnlyWhatTheBlockHolds)
{
    auto processor = makeProcessor();
    const juce::String text = "<MRVT><PARAM id=\"vt_mrvolt_ratio_sldr\" value=\"3\"/></MRVT>";

    // This is the largest 32-bit signed length, so adding the header size to it in 32 bits would
    // overflow. The length has to be limited to the bytes that remain in the block.
    const auto block = rawBlock (StateBlock::magic, 0x7fffffff, text);
    processor->setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::ratio), 3.0f);
}

TEST_F (StateBlockAndProperties, PropertyWritesAppendOnceAndMatchIgnoringCase)
{
    auto processor = makeProcessor();
    // The baseline isn't zero, since a new processor already carries entries from the Default
    // preset.
    const auto entriesBefore = countEntries (*processor, extra);

    processor->setStateProperty (1, StateIds::theme, extra);
    EXPECT_EQ (countEntries (*processor, extra), entriesBefore + 1);

    // Key and type both differ in case from the entry just written, yet the write must find it and
    // turn its 1 into 0 instead of appending a second one.
    processor->setStateProperty (0, "VT_MRVOLT_THEME_BTN", "extra");
    EXPECT_EQ (countEntries (*processor, extra), entriesBefore + 1);
    EXPECT_EQ ((int) processor->getStateProperty (StateIds::theme, extra), 0);
    EXPECT_EQ ((int) processor->getStateProperty ("Vt_Mrvolt_Theme_Btn", extra), 0);

    // the Default preset brought the width entry; a key differing only in case finds it
    processor->setStateProperty (320.0, "VT_MRVOLT_WIDTH", extra);
    EXPECT_EQ (countEntries (*processor, extra), entriesBefore + 1);
    EXPECT_EQ (processor->getStateProperty (StateIds::width, extra).toString(), "320.0");

    // The appended entry comes last in the tree, with its id set before its value.
    auto last = processor->parameters.state.getChild (processor->parameters.state.getNumChildren() - 1);
    EXPECT_EQ (last.getPropertyName (0).toString(), "id");
    EXPECT_EQ (last.getPropertyName (1).toString(), "value");

    // A failed lookup returns this text, not an empty value, so callers have to compare with it.
    EXPECT_EQ (processor->getStateProperty ("never_written", extra).toString(), "Invalid Tree!!");
}

// Keys "k" and "K" count as the same setting. A read stops at the first match and gives "a", while
// a write goes on through both entries, so "a" and "b" each become "c".
TEST_F (StateBlockAndProperties, DuplicateEntriesAreAllWrittenAndTheFirstIsRead)
{
    auto processor = makeProcessor();
    const auto block = blockWithText ("<MRVT><EXTRA id=\"k\" value=\"a\"/><EXTRA id=\"K\" value=\"b\"/></MRVT>");
    processor->setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (processor->getStateProperty ("k", extra).toString(), "a");

    processor->setStateProperty ("c", "k", extra);

    int changed = 0;
    for (const auto child : processor->parameters.state)
        if (child.hasType (extra))
            changed += child.getProperty ("value").toString() == "c" ? 1 : 0;

    EXPECT_EQ (changed, 2);
}

// Settings absent from a block disappear, even those the Default preset brought, whereas
// parameters absent from a block keep their values.
TEST_F (StateBlockAndProperties, ALoadedBlockReplacesEverySetting)
{
    auto processor = makeProcessor();
    processor->setStateProperty (1, StateIds::labels, extra);

    const auto bare = blockWithText ("<MRVT><PARAM id=\"vt_mrvolt_ratio_sldr\" value=\"2\"/></MRVT>");
    processor->setStateInformation (bare.getData(), (int) bare.getSize());

    EXPECT_EQ (countEntries (*processor, extra), 0);
    EXPECT_EQ (processor->getStateProperty (StateIds::labels, extra).toString(), "Invalid Tree!!");
    EXPECT_EQ (processor->getStateProperty (StateIds::presetName, extra).toString(), "Invalid Tree!!");
}

// Reads are stricter than writes: a write finds its entry whatever the case of the type, but a
// read needs the type exactly as stored.
TEST_F (StateBlockAndProperties, TheTypeMustExistWithItsExactCaseToBeRead)
{
    auto processor = makeProcessor();
    const auto block = blockWithText ("<MRVT><extra id=\"k\" value=\"a\"/></MRVT>");
    processor->setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (processor->getStateProperty ("k", extra).toString(), "Invalid Tree!!");
    EXPECT_EQ (processor->getStateProperty ("k", "extra").toString(), "a");
}

TEST_F (StateBlockAndProperties, AlternatingWritesKeepNoHistoryInMemory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer owns malloc: the heap in use is not glibc's to tell";
#endif

    // Host automation of two parameters, or two settings written in turn, for as long as a
    // session runs: nothing of it may stay behind in memory.
    constexpr int writes = 20000;

    for (const auto automated : { true, false })
    {
        SCOPED_TRACE (automated ? "two parameters automated" : "two settings written");
        auto processor = makeProcessor();

        const auto write = [&] (int i)
        {
            if (automated)
            {
                setValue (*processor, i % 2 == 0 ? ParamIds::attack : ParamIds::release, (float) (i % 200) - 100.0f);

                // flushes the parameters into the tree, as the framework's timer does
                processor->parameters.copyState();
            }
            else
            {
                processor->setStateProperty (i, i % 2 == 0 ? StateIds::width : StateIds::height, StateIds::settingsGroup);
            }
        };

        for (int i = 0; i < 1000; ++i)
            write (i);

        const auto before = mallinfo2().uordblks;

        for (int i = 0; i < writes; ++i)
            write (i);

        EXPECT_LT ((double) mallinfo2().uordblks - (double) before, 64.0 * 1024.0);
    }
}
