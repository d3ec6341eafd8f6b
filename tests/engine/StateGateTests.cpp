/*
 * Tests the checks a state block must pass before it is loaded: admitsText judges the raw XML
 * text, admitsNumbers the parsed values, and StateBlock::decode gives a null pointer when either
 * refuses. The first group calls these directly. The second sends a shared table of faults through
 * four ways in: host state, preset file, Default preset and shared settings write. Refused input
 * must leave the state or file byte for byte as it was; accepted input must lose its non-finite
 * parameter values and still save to a block that loads again.
 */
#include "engine/StateBlock.h"
#include "engine/StateTextGate.h"
#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

#include <future>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

// The gate in front of the XML parser, and the inputs that used to hang, crash or poison an
// instance (the minimal inputs that fuzzing found; the same bytes are in tests/fuzz/corpus).

namespace
{
const char* const extra = "EXTRA";

// Builds a state block by hand: magic, length, text, zero. The length leaves out the zero, so a
// text of 7 bytes gives a length of 7 in a block of 16 bytes. The text is not checked, which is
// how refused texts get into a block.
juce::MemoryBlock blockOf (std::string_view text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) StateBlock::magic);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return block;
}

/** Runs a job on a thread of its own and waits for it at most the given time. A job that hangs
    cannot be stopped and goes on using the test's objects, so the test fails and the process
    ends there.
*/
void expectFinishesWithin (std::chrono::milliseconds limit, std::function<void()> job)
{
    // Shared with the thread, so the promise still exists when set_value finishes, even if this
    // function has returned by then.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    // Detached, because joining a job that hangs would hang the test as well. The job may hold
    // references to the caller's objects, since this function returns only once the job is done.
    std::thread ([done, job = std::move (job)]
                 { job(); done->set_value(); })
        .detach();

    if (finished.wait_for (limit) != std::future_status::ready)
    {
        ADD_FAILURE() << "did not finish within " << limit.count() << " ms";
        // _Exit need not flush streams and runs no destructors: the failure message must be pushed
        // out first, and the objects that the job still uses stay alive.
        std::fflush (stdout);
        std::_Exit (1);
    }
}

/** Bytes placed so that they end at the last readable byte: the page after them can be neither
    read nor written, so reading a single byte past their end stops the test in every build.
*/
class BytesAtTheEndOfMemory
{
public:
    // With pages of 4096 bytes, a text of 15 bytes starts at offset 4081 and ends at 4095; offset
    // 4096 is the first byte of the closed page. The text must fit into one page.
    explicit BytesAtTheEndOfMemory (std::string_view bytes)
        : pageSize ((size_t) sysconf (_SC_PAGESIZE))
    {
        jassert (bytes.size() <= pageSize);
        auto* mapped = mmap (nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

        // Leaves pages null, which isValid reports; a test has to ask before it uses the view.
        if (mapped == MAP_FAILED)
            return;

        pages = static_cast<char*> (mapped);
        mprotect (pages + pageSize, pageSize, PROT_NONE);
        start = pages + pageSize - bytes.size();
        std::copy (bytes.begin(), bytes.end(), start);
        length = bytes.size();
    }

    ~BytesAtTheEndOfMemory()
    {
        if (pages != nullptr)
            munmap (pages, 2 * pageSize);
    }

    bool isValid() const { return pages != nullptr; }
    std::string_view view() const { return { start, length }; }

private:
    size_t pageSize;
    char* pages = nullptr;
    char* start = nullptr;
    size_t length = 0;
};

// Writes the header for a block without a terminating zero, which blockOf cannot build. Both
// numbers are stored lowest byte first: a length of 300 becomes 2c 01 00 00.
std::string headerFor (std::string_view text)
{
    std::string header (StateBlock::headerSize, '\0');
    const auto write = [&header] (size_t at, juce::uint32 value)
    {
        for (size_t i = 0; i < 4; ++i)
            header[at + i] = (char) ((value >> (8 * i)) & 0xff);
    };

    write (0, StateBlock::magic);
    write (4, (juce::uint32) text.size());
    return header;
}

constexpr std::chrono::seconds oneSecond { 1 };

struct Fault
{
    const char* what;
    std::string_view text;
    bool refused; // false: accepted with the non-finite values dropped
};

// The accepted rows carry no preset name, and the tests rely on that: a name set beforehand must
// be gone after loading. In the overlong row, the bytes c0 b2 are a two-byte spelling of the digit
// 2, which UTF-8 forbids.
const Fault faults[] = {
    { "processing instruction before text (hang)", "<MRVT><?p?>x</MRVT>", true },
    { "text before an element (crash on writing back)", "<MRVT>x<a><b/></a></MRVT>", true },
    { "NaN under any tag that names a parameter", "<MRVT><X id=\"vt_mrvolt_mix_sldr\" value=\"nan\"/></MRVT>", false },
    { "doubled NaN value", "<MRVT><PARAM id=\"vt_mrvolt_mix_sldr\" value=\"nan\" value=\"nan\"/></MRVT>", false },
    { "finite value followed by a NaN one", "<MRVT><PARAM id=\"vt_mrvolt_mix_sldr\" value=\"50\" value=\"nan\"/></MRVT>", false },
    { "exponent that overflows", "<MRVT><PARAM id=\"vt_mrvolt_mix_sldr\" value=\"1e99999999999\"/></MRVT>", true },
    { "overlong UTF-8", "<MRVT><EXTRA id=\"vt_mrvolt_presetname\" value=\"\xc0\xb2\"/><PARAM\xc0\xb2 id=\"vt_mrvolt_mix_sldr\" value=\"3\"/></MRVT>", true },
};

// Runs eight blocks of a 440 Hz sine without a break between them and judges only the last, after
// the processor has had 3584 samples to settle.
double rmsOfProcessedSignal (PluginProcessor& processor)
{
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<double> buffer (4, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 8; ++block)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (block * 512 + i) / 48000.0));

        processor.processBlock (buffer, midi);
    }

    // A bad sample in either of the first two channels makes the result NaN, because the level
    // below is taken from channel 0 alone.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return std::numeric_limits<double>::quiet_NaN();

    return buffer.getRMSLevel (0, 0, buffer.getNumSamples());
}

// Parameters can look right while the audio is broken, so both are checked. The input tone has an
// RMS of about 0.35, and the limit of 0.01 only tells sound from silence.
void expectFiniteParametersAndFlowingAudio (PluginProcessor& processor)
{
    for (const auto& id : processor.parameterIds)
        EXPECT_TRUE (std::isfinite (processor.parameters.getRawParameterValue (id)->load())) << id;

    const auto rms = rmsOfProcessedSignal (processor);
    EXPECT_TRUE (std::isfinite (rms));
    EXPECT_GT (rms, 0.01);
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

void writeFile (const juce::File& file, const juce::MemoryBlock& block)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
}
} // namespace

//==============================================================================
TEST (StateTextGate, AdmitsWhatTheFrameworkReadsAndWritesBackCorrectly)
{
    // Several rows are the near side of rules whose far side is in the refused list: text may
    // follow the last child element or stand alone in an element, but not come before a child; a
    // raw less-than sign is allowed in a value; named references ignore case. Only the text is
    // judged here, so the size of 1e308 plays no part.
    const char* const admitted[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MRVT><PARAM id=\"vt_mrvolt_mix_sldr\" value=\"50.0\"/></MRVT>",
        "<MRVT/>",
        " \t\r\n<!-- before --><?other instruction?>\n<mrvt ></mrvt >\n",
        "<MRVT><EXTRA id='k' value=\"a'b\"/></MRVT>",
        "<MRVT><EXTRA id=\"k\" value=\"&amp;&AMP;&lt;&gt;&quot;&apos;&#65;&#x10FFFF;&#x41;\"/></MRVT>",
        "<MRVT><EXTRA id=\"k\" value=\"Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9\"/></MRVT>",
        "<MRVT><EXTRA id=\"k\" value=\"<raw> &#1;\"/></MRVT>",
        "<MRVT><EXTRA id=\"k\" value=\"v\"/>text after &lt; elements<!-- c --><![CDATA[<x/>]]></MRVT>",
        "<MRVT><A>only text</A><B><C/></B></MRVT>",
        "<MRVT>\n  <A/>\n  <!-- between -->\n  <B/>\n</MRVT>",
        "<MRVT><A x=\"1\"y=\"2\"/></MRVT>",
        "<MRVT><PARAM id=\"vt_mrvolt_mix_sldr\" value=\"1e308\" other=\"-2147483647\"/></MRVT>",
    };

    for (const auto* text : admitted)
        EXPECT_TRUE (StateTextGate::admitsText (text)) << text;
}

TEST (StateTextGate, RefusesWhatTheFrameworkMishandles)
{
    // Text before a child element is refused in several forms: plain, as a reference, as an empty
    // CDATA section, or as the ideographic space e3 80 80. The UTF-8 rows hold overlong forms, a
    // surrogate, a value above 10FFFF and a lead byte without its follower. References must end in
    // a semicolon and name a valid non-zero character; a hexadecimal one with seven leading zeros
    // is refused although it spells A, like the short one admitted above.
    const char* const refused[] = {
        "<MRVT><?p?>x</MRVT>",
        "<MRVT> <?p?> x</MRVT>",
        "<MRVT><?p?><A/></MRVT>",
        "<MRVT>x<a><b/></a></MRVT>",
        "<MRVT><![CDATA[]]><a/></MRVT>",
        "<MRVT>&#65;<a/></MRVT>",
        "<MRVT>\xe3\x80\x80<a/></MRVT>",
        "<!DOCTYPE MRVT [<!ENTITY e \"x\">]><MRVT/>",
        "<MRVT><EXTRA id=\"k\" value=\"&e;\"/></MRVT>",
        "<MRVT><EXTRA id=\"k\" value=\"&amp\"/></MRVT>",
        "<MRVT><EXTRA id=\"k\" value=\"&#0;\"/></MRVT>",
        "<MRVT><EXTRA id=\"k\" value=\"&#xD800;\"/></MRVT>",
        "<MRVT><EXTRA id=\"k\" value=\"&#x110000;\"/></MRVT>",
        "<MRVT><EXTRA id=\"k\" value=\"&#x000000041;\"/></MRVT>",
        "<MRVT><EXTRA id=\"k\" value=\"&#;\"/></MRVT>",
        "<MRVT><EXTRA id=\"k\" value=\"&#x",
        "<MRVT><EXTRA id=\"k\" value=\"\xc0\xb2\"/></MRVT>",
        "<MRVT><EXTRA id=\"k\" value=\"\xe0\x80\x80\"/></MRVT>",
        "<MRVT><EXTRA id=\"k\" value=\"\xed\xa0\x80\"/></MRVT>",
        "<MRVT><EXTRA id=\"k\" value=\"\xf4\x90\x80\x80\"/></MRVT>",
        "<MRVT><EXTRA id=\"k\" value=\"\xc3\"/></MRVT>",
        "<MRVT><EXTRA\xc3\xa9 id=\"k\"/></MRVT>",
        "<MRVT/><MRVT/>",
        "<MRVT/>x",
        "<MRVT><A></B></MRVT>",
        "<MRVT><A x=y/></MRVT>",
        "<MRVT><A x/></MRVT>",
        "<MRVT><A <!-- c --> x=\"1\"/></MRVT>",
        "< MRVT/>",
        "<MRVT><EXTRA id=\"k\" value=\"v\"/>",
        "<MRVT><EXTRA id=\"k\" value=\"v",
        "text",
        "",
    };

    for (const auto* text : refused)
        EXPECT_FALSE (StateTextGate::admitsText (text)) << text;
}

TEST (StateTextGate, ATextCutShortMidCharacterAtTheEndOfItsMemoryIsRefusedWithoutReadingPastIt)
{
    // A host's block need not carry its terminating zero: the text then ends where its memory does.
    struct Case
    {
        const char* what;
        std::string_view text;
        bool admitted;
    };

    // The last row lacks a zero after it as well, which shows that the missing zero alone is no
    // reason for refusal.
    const Case cases[] = {
        { "two-byte character cut after its lead", "<MRVT/>\xc3", false },
        { "three-byte character cut after two", "<MRVT/>\xe2\x82", false },
        { "four-byte character cut after three", "<MRVT/>\xf0\x9f\x8e", false },
        { "cut inside a value", "<MRVT><EXTRA id=\"k\" value=\"\xe2\x82", false },
        { "whole character before the end", "<MRVT><EXTRA id=\"k\" value=\"\xc3\xa9\"/></MRVT>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        const BytesAtTheEndOfMemory text (c.text);
        ASSERT_TRUE (text.isValid());
        EXPECT_EQ (StateTextGate::admitsText (text.view()), c.admitted);

        // the same text as a state block without its zero, as a host may hand it over
        const BytesAtTheEndOfMemory block (headerFor (c.text) + std::string (c.text));
        ASSERT_TRUE (block.isValid());
        // decode gets the block's exact size, so the end of the text must come from the length
        // field and that size, not from a zero that is not there.
        EXPECT_EQ (StateBlock::decode (block.view().data(), (int) block.view().size()) != nullptr, c.admitted);
    }
}

TEST (StateTextGate, ElementsAndAttributesAreLimited)
{
    // The root counts as an element, so the loop starts at 1: a count of 3 gives the root and two
    // children.
    const auto manyElements = [] (int count)
    {
        std::string text = "<MRVT>";

        for (int i = 1; i < count; ++i)
            text += "<a/>";

        return text + "</MRVT>";
    };

    // Each attribute gets its own name, a0, a1 and so on, so the number alone decides.
    const auto manyAttributes = [] (int count)
    {
        std::string text = "<MRVT";

        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string (i) + "=\"\"";

        return text + "/>";
    };

    EXPECT_TRUE (StateTextGate::admitsText (manyElements (StateTextGate::maximumElements)));
    EXPECT_FALSE (StateTextGate::admitsText (manyElements (StateTextGate::maximumElements + 1)));
    EXPECT_TRUE (StateTextGate::admitsText (manyAttributes (StateTextGate::maximumAttributes)));
    EXPECT_FALSE (StateTextGate::admitsText (manyAttributes (StateTextGate::maximumAttributes + 1)));
}

TEST (StateTextGate, NestingIsLimited)
{
    // The outermost element is level 1: a depth of 2 gives two opening tags and two closing ones.
    // The text is well formed at the depths used here, so only the nesting can cause a refusal.
    const auto nested = [] (int depth)
    {
        std::string text;

        for (int i = 0; i < depth; ++i)
            text += "<a>";

        for (int i = 0; i < depth; ++i)
            text += "</a>";

        return text;
    };

    EXPECT_TRUE (StateTextGate::admitsText (nested (StateTextGate::maximumDepth)));
    EXPECT_FALSE (StateTextGate::admitsText (nested (StateTextGate::maximumDepth + 1)));
    // Far beyond the limit, where code that recursed once per level could run out of stack.
    EXPECT_FALSE (StateTextGate::admitsText (nested (100000)));
}

TEST (StateTextGate, RefusesNumbersThatOverflowTheFrameworksParsing)
{
    // Exponents pass with nine digits after leading zeros and fail with ten. Negative integers
    // fail at the edge of a type: 2147483648 is one more than a 32-bit int holds, 6442450944 is
    // three times that and has the same low 32 bits, and 9223372036854775808 is one more than 64
    // bits hold. The number must stand at the start, after any white space including the
    // ideographic one, so the row that begins with x passes.
    const std::pair<const char*, bool> values[] = {
        { "1e999999999", true },
        { "1e-000000000999999999", true },
        { "-2147483647", true },
        { "-9223372036854775807", true },
        { "Take 2147483648", true },
        { "1e99999999999", false },
        { "1E-9999999999", false },
        { " 5e+1234567890", false },
        { "-2147483648", false },
        { "x -2147483648", true },
        { "\xe3\x80\x80-2147483648", false },
        { "\t 1e99999999999 dB", false },
        { "-6442450944", false },
        { "-9223372036854775808", false },
    };

    for (const auto& [value, admitted] : values)
    {
        juce::XmlElement root ("MRVT");
        root.createNewChildElement ("EXTRA")->setAttribute ("value", value);
        EXPECT_EQ (StateTextGate::admitsNumbers (root), admitted) << value;
    }

    // the preset name is the user's text
    juce::XmlElement named ("MRVT");
    auto* name = named.createNewChildElement ("EXTRA");
    // The id is recognised in upper case too, unlike the keys of shared settings, which need an
    // exact match.
    name->setAttribute ("id", "VT_MRVOLT_PRESETNAME");
    name->setAttribute ("value", "-2147483648");
    EXPECT_TRUE (StateTextGate::admitsNumbers (named));

    // character references can spell the digits: the parsed value counts
    EXPECT_EQ (StateBlock::decode (blockOf ("<MRVT><EXTRA value=\"1e&#57;9999999999\"/></MRVT>")), nullptr);
}

//==============================================================================
class StateGate : public ProcessorTest
{
};

TEST_F (StateGate, OurOwnBlocksAreAdmitted)
{
    auto processor = makeProcessor();
    // The name holds what the writer must escape or encode: quotes, markup signs, white space, a
    // control character and four-byte UTF-8.
    processor->setStateProperty ("Caf\xc3\xa9 \"&<>' \t\r\n\x01 \xf0\x9f\x8e\xb9", StateIds::presetName, extra);
    processor->setStateProperty (-2147483647, StateIds::width, extra);
    processor->setStateProperty (1.0e300, StateIds::height, extra);
    EXPECT_NE (StateBlock::decode (stateOf (*processor)), nullptr);

    // This number would be refused in another setting but is allowed as a name, so a user's choice
    // of name cannot make the saved state unloadable.
    processor->setStateProperty ("-2147483648", StateIds::presetName, extra);
    EXPECT_NE (StateBlock::decode (stateOf (*processor)), nullptr);
}

TEST_F (StateGate, AnEntryAppendedAfterTextIsWrittenWithoutTheText)
{
    // the framework's single-line writer crashes on text before an element with children or
    // long attributes, and an entry appended to a state that ends in text is such an element
    auto xml = StateBlock::decode (blockOf ("<MRVT><EXTRA id=\"a\" value=\"b\"/>text &lt; <![CDATA[x]]></MRVT>"));
    ASSERT_NE (xml, nullptr);
    const juce::String longValue = juce::String::repeatedString ("long value ", 20);
    ASSERT_TRUE (SharedSettings::writeEntry (*xml, longValue, StateIds::labels, extra));
    xml->getChildElement (1)->createNewChildElement ("inner");

    const auto written = StateBlock::fromXml (*xml);
    const auto reread = StateBlock::decode (written);
    ASSERT_NE (reread, nullptr);
    EXPECT_EQ (SharedSettings::readEntry (written, StateIds::labels, extra).toString(), longValue);
    // JUCE counts text sections as child elements, so 2 means that the text is gone.
    EXPECT_EQ (reread->getNumChildElements(), 2);
}

TEST_F (StateGate, ParametersThatABlockDoesNotSetLoadAgainWithTheSameValues)
{
    const char* const texts[] = {
        "<MRVT/>",
        "<MRVT><EXTRA id=\"vt_mrvolt_presetname\" value=\"p\"/></MRVT>",
        "<MRVT><PARAM id=\"vt_mrvolt_mix_sldr\"/></MRVT>",
        "<MRVT><X id=\"vt_mrvolt_mix_sldr\" value=\"nan\"/></MRVT>",
    };

    for (const auto* text : texts)
    {
        SCOPED_TRACE (text);
        auto processor = makeProcessor();
        // Gives the first instance a history that the second lacks. Whatever values it ends with
        // must be in the saved block, because the second instance has nothing else to get them
        // from.
        setValue (*processor, ParamIds::mix, 20.0f);
        setValue (*processor, ParamIds::ratio, 5.0f);
        processor->setStateInformation (blockOf (text).getData(), (int) blockOf (text).getSize());

        const auto saved = stateOf (*processor);
        auto other = makeProcessor();
        other->setStateInformation (saved.getData(), (int) saved.getSize());

        for (const auto& id : processor->parameterIds)
            EXPECT_EQ (valueOf (*other, id), valueOf (*processor, id)) << id;

        EXPECT_EQ (stateOf (*other), saved);
    }
}

TEST_F (StateGate, NonFiniteValuesAreDroppedFromEveryChildThatNamesAParameter)
{
    auto processor = makeProcessor();
    auto* mix = processor->parameters.getParameter (ParamIds::mix);
    const auto mixDefault = mix->convertFrom0to1 (mix->getDefaultValue());

    // In the third row the finite 40 survives the dropped NaN beside it. In the fourth, the second
    // id names the parameter, 1e39 is infinite as a float and no finite value is left, so the
    // default is expected.
    const std::pair<const char*, float> cases[] = {
        { "<MRVT><X id=\"vt_mrvolt_mix_sldr\" value=\"nan\"/></MRVT>", mixDefault },
        { "<MRVT><PARAM id=\"vt_mrvolt_mix_sldr\" value=\"inf\" value=\"nan\"/></MRVT>", mixDefault },
        { "<MRVT><PARAM id=\"vt_mrvolt_mix_sldr\" value=\"40\" value=\"nan\"/></MRVT>", 40.0f },
        { "<MRVT><PARAM id=\"other\" id=\"vt_mrvolt_mix_sldr\" value=\"1e39\"/><PARAM id=\"vt_mrvolt_mix_sldr\" value=\"-inf\"/></MRVT>", mixDefault },
    };

    for (const auto& [text, expected] : cases)
    {
        // Set again for each row, so that a value left by the row before cannot pass for this
        // one's result.
        setValue (*processor, ParamIds::mix, 20.0f);
        processor->setStateInformation (blockOf (text).getData(), (int) blockOf (text).getSize());
        EXPECT_EQ (valueOf (*processor, ParamIds::mix), expected) << text;

        const auto saved = StateBlock::decode (stateOf (*processor));
        ASSERT_NE (saved, nullptr);

        for (const auto* child : saved->getChildIterator())
        {
            // Walks the attributes by index, because a lookup by name finds only the first of two
            // with the same name.
            for (int i = 0; i < child->getNumAttributes(); ++i)
            {
                const auto isMixValue = child->getAttributeName (i) == "value" && child->getStringAttribute ("id") == ParamIds::mix;
                EXPECT_TRUE (! isMixValue || std::isfinite (child->getAttributeValue (i).getFloatValue())) << text;
            }
        }
    }

    // a setting is no parameter: its text stays, whatever number it reads as
    const auto named = blockOf ("<MRVT><EXTRA id=\"vt_mrvolt_presetname\" value=\"nan\"/></MRVT>");
    processor->setStateInformation (named.getData(), (int) named.getSize());
    EXPECT_EQ (processor->getStateProperty (StateIds::presetName, extra).toString(), "nan");
}

TEST_F (StateGate, FaultInputsThroughTheHostState)
{
    for (const auto& fault : faults)
    {
        SCOPED_TRACE (fault.what);
        auto processor = makeProcessor();
        // The ratio and the name mark the state, so that a change made by a refused block shows.
        setValue (*processor, ParamIds::ratio, 6.0f);
        processor->setStateProperty ("kept", StateIds::presetName, extra);
        const auto before = stateOf (*processor);
        const auto block = blockOf (fault.text);

        expectFinishesWithin (oneSecond, [&]
                              { processor->setStateInformation (block.getData(), (int) block.getSize()); });

        if (fault.refused)
            EXPECT_EQ (stateOf (*processor), before);
        else
            EXPECT_EQ (processor->getStateProperty (StateIds::presetName, extra).toString(), "Invalid Tree!!");

        expectFiniteParametersAndFlowingAudio (*processor);
    }
}

TEST_F (StateGate, FaultInputsAsAPresetFile)
{
    for (const auto& fault : faults)
    {
        SCOPED_TRACE (fault.what);
        auto processor = makeProcessor();
        processor->setStateProperty ("kept", StateIds::presetName, extra);
        const auto before = stateOf (*processor);
        const auto preset = home.presetRoot().getChildFile ("Drums/Fault" + StateIds::presetExtension);
        writeFile (preset, blockOf (fault.text));

        expectFinishesWithin (oneSecond, [&]
                              {
                                         const auto content = contentOf (preset);
                                         processor->setStateInformation (content.getData(), (int) content.getSize()); });

        // Both directions in one check: a refused file must leave the state equal, an accepted one
        // must change it, at least by removing the name.
        EXPECT_EQ (stateOf (*processor) == before, fault.refused);
        expectFiniteParametersAndFlowingAudio (*processor);
    }
}

TEST_F (StateGate, FaultInputsAsTheDefaultPresetLetANewInstanceConstruct)
{
    for (const auto& fault : faults)
    {
        SCOPED_TRACE (fault.what);
        const auto block = blockOf (fault.text);
        // Must be in place before makeProcessor, since the new instance loads it while it is
        // constructed.
        writeFile (defaultPreset(), block);

        // Declared outside the job so that the instance outlives the thread that builds it.
        std::unique_ptr<PluginProcessor> processor;
        expectFinishesWithin (oneSecond, [&]
                              { processor = makeProcessor(); });

        EXPECT_EQ (contentOf (defaultPreset()), block); // only loaded, never rewritten
        EXPECT_EQ (processor->getStateProperty (StateIds::presetName, extra).toString(), "Invalid Tree!!");
        expectFiniteParametersAndFlowingAudio (*processor);
    }
}

TEST_F (StateGate, FaultInputsAsATopLevelPresetWhenSharedSettingsAreWritten)
{
    auto processor = makeProcessor(); // creates the Default preset

    for (const auto& fault : faults)
    {
        SCOPED_TRACE (fault.what);
        const auto preset = home.presetRoot().getChildFile ("Fault" + StateIds::presetExtension);
        const auto block = blockOf (fault.text);
        writeFile (preset, block);

        expectFinishesWithin (oneSecond, [&]
                              {
                                         processor->setDefaultPresetProperty (2, StateIds::labels, extra);
                                         processor->setDefaultPresetProperty (1, StateIds::globalTheme, extra);
                                         processor->getDefaultPresetProperty (StateIds::labels, extra); });

        // One bad preset beside it must not stop the Default preset from getting the setting.
        EXPECT_EQ (processor->getDefaultPresetProperty (StateIds::labels, extra).toString(), "2");

        // a refused file stays as it was; an admitted one without settings is written back as read
        if (fault.refused)
            EXPECT_EQ (contentOf (preset), block);
        else
            EXPECT_NE (StateBlock::decode (contentOf (preset)), nullptr);

        expectFiniteParametersAndFlowingAudio (*processor);
        preset.deleteFile();
    }
}

TEST_F (StateGate, ABlockSavedAfterAnAdmittedInputLoadsAgainWithTheSameValues)
{
    // Legal but unusual inputs: comments before the root, a lower-case root, repeated attributes
    // and entries, and text after the last element. As floats, 1e308 is infinite and -1e-320
    // rounds to zero.
    const char* const inputs[] = {
        "<!-- hand-edited --><?tool x?><mrvt><PARAM id=\"vt_mrvolt_ratio_sldr\" value=' 4 '/>"
        "<EXTRA id=\"vt_mrvolt_presetname\" value=\"Caf&#xe9; &amp; &#x1F3B9;\"/></mrvt>",
        "<MRVT><PARAM id=\"vt_mrvolt_mix_sldr\" value=\"1e308\"/><PARAM id=\"vt_mrvolt_in_sldr\" value=\"-1e-320\"/>"
        "<EXTRA id=\"vt_mrvolt_width\" value=\"-2147483647\"/></MRVT>",
        "<MRVT><EXTRA id=\"vt_mrvolt_presetname\" value=\"a\" value=\"b\"/><EXTRA id=\"vt_mrvolt_presetname\" value=\"c\"/>"
        "<X id=\"vt_mrvolt_attack_sldr\" value=\"12\"/>trailing text<![CDATA[ignored]]></MRVT>",
        "<MRVT><EXTRA id=\"vt_k83_glbl_btn\" value=\"&#9;&#10;&#13;\r\n\"/><A><B><C/></B></A></MRVT>",
        "<MRVT><PARAM id=\"vt_mrvolt_ratio_sldr\" value=\"50\" base64:value=\"AAAA\"/></MRVT>",
        // read as the first, written back as the last
        "<MRVT><PARAM id=\"vt_mrvolt_os_btn\" value=\"0\" value=\"1\"/><EXTRA id=\"vt_k83_glbl_btn\" value=\"1\" value=\"2\"/></MRVT>",
    };

    for (const auto* text : inputs)
    {
        SCOPED_TRACE (text);
        auto first = makeProcessor();
        first->setStateInformation (blockOf (text).getData(), (int) blockOf (text).getSize());
        ASSERT_NE (first->getStateProperty (StateIds::presetName, extra).toString() + first->getStateProperty (StateIds::labels, extra).toString(), "");

        // The comparison starts from this saved block, not from the input, because the input may
        // hold things that are not written back, such as trailing text. Loading and saving it once
        // more must give the same bytes.
        const auto saved = stateOf (*first);
        ASSERT_NE (StateBlock::decode (saved), nullptr);

        auto second = makeProcessor();
        second->setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (stateOf (*second), saved);

        for (const auto& id : first->parameterIds)
            EXPECT_EQ (valueOf (*second, id), valueOf (*first, id)) << id;
    }
}
