/*
 * Checks the parameters a new processor offers its host against a table of expected rows, matched
 * by position. The first test covers ids, names, ranges and defaults, and the next two cover the
 * texts shown and typed. The last one builds an AAX instance, which has one more parameter at the
 * end. Values pass through convertFrom0to1 before they are compared, because JUCE parameters hand
 * out positions from 0 to 1.
 */
#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

namespace
{
struct Expected
{
    // Held by reference, so building the table at start-up reads no string contents and does not
    // depend on the order in which the ids are constructed.
    const juce::String& id;
    const char* name;
    float start, end, interval, skew;
    bool symmetric;
    float defaultValue;
};

// A row's place is the parameter's index, so the order is part of what is tested. The symmetric
// skew of 0.6 gives attack and release finer control around the middle: position 0.75 is halfway
// to the upper end, and 0.5^(1 / 0.6) is about 0.315, so the value is about 31.5 and not 50.
const Expected layoutOrder[] = {
    { ParamIds::infoDump, "InfoDump", 0, 1, 1, 1, false, 0 },
    { ParamIds::bypass, "Bypass", 0, 1, 1, 1, false, 0 },
    { ParamIds::phaseFlip, "Phase Flip", 0, 1, 1, 1, false, 0 },
    { ParamIds::oversampling, "OS SW", 0, 1, 1, 1, false, 0 },
    { ParamIds::oversamplingType, "OS Type", 0, 2, 1, 1, false, 0 },
    { ParamIds::sideChain, "SC SW", 0, 1, 1, 1, false, 0 },
    { ParamIds::attack, "Attack", -100, 100, 0.1f, 0.6f, true, 0 },
    { ParamIds::release, "Release", -100, 100, 0.1f, 0.6f, true, 0 },
    { ParamIds::ratio, "Ratio", 0, 6, 1, 1, false, 2 },
    { ParamIds::inputGain, "IN", -24, 24, 0.01f, 1, false, 0 },
    { ParamIds::outputGain, "Out", -24, 24, 0.01f, 1, false, 0 },
    { ParamIds::mix, "Mix", 0, 100, 0.1f, 1, false, 0 },
    { ParamIds::scHpf, "Sc/HPF", 0, 9, 1, 1, false, 0 },
    { ParamIds::subSwitch, "Sub SW", 0, 1, 1, 1, false, 0 },
    { ParamIds::hammerSwitch, "Hammer SW", 0, 1, 1, 1, false, 0 },
};
} // namespace

class ParameterLayout : public ProcessorTest
{
};

TEST_F (ParameterLayout, FifteenParametersInLayoutOrderWithTheirRangesAndDefaults)
{
    auto processor = makeProcessor();
    const auto& parameters = processor->getParameters();

    // Both sizes are asserted before the loop, since it indexes the two lists and the table up to
    // 14 without further checks.
    ASSERT_EQ (parameters.size(), 15);
    ASSERT_EQ (processor->parameterIds.size(), 15);

    for (int i = 0; i < 15; ++i)
    {
        const auto& expected = layoutOrder[i];
        // The processor's list holds the base parameter type, which has no range or id. The cast
        // gives access to them, and a null result ends the test before it is used.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        // Adds the parameter's name to any failure in this pass, as the line number alone would
        // not tell which row failed.
        SCOPED_TRACE (expected.name);

        EXPECT_EQ (parameter->getParameterID(), expected.id);
        EXPECT_EQ (processor->parameterIds[i], expected.id);
        EXPECT_EQ (parameter->getName (100), juce::String (expected.name));
        EXPECT_EQ (parameter->getVersionHint(), 1);
        // The default comes as a position: the ratio's step 2 in a range of 0 to 6 is stored as
        // about 0.333.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), expected.defaultValue);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.start);
        EXPECT_FLOAT_EQ (range.end, expected.end);
        EXPECT_FLOAT_EQ (range.interval, expected.interval);
        EXPECT_FLOAT_EQ (range.skew, expected.skew);
        EXPECT_EQ (range.symmetricSkew, expected.symmetric);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (parameter->getLabel().isEmpty());
    }

    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameters[1]), nullptr);
    // The host must get the very object at index 1 of the list, not a second bypass parameter.
    EXPECT_EQ (processor->getBypassParameter(), parameters[1]);
}

TEST_F (ParameterLayout, FreshInstanceShowsDefaultTexts)
{
    auto processor = makeProcessor();

    // These texts belong to the default values in the table above; the ratio's default step 2, for
    // example, reads as "4:1".
    const std::pair<const juce::String&, const char*> texts[] = {
        { ParamIds::ratio, "4:1" },
        { ParamIds::inputGain, "0.00 dB" },
        { ParamIds::mix, "0.0 %D" },
        { ParamIds::scHpf, "OFF" },
        { ParamIds::subSwitch, "OFF" },
        { ParamIds::attack, "0.0" },
        { ParamIds::oversamplingType, "0" },
    };

    for (const auto& [id, text] : texts)
    {
        auto* parameter = processor->parameters.getParameter (id);
        EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (text)) << id;
    }
}

TEST_F (ParameterLayout, TypedTextsGoThroughTheParameters)
{
    auto processor = makeProcessor();
    auto* ratio = processor->parameters.getParameter (ParamIds::ratio);
    auto* scHpf = processor->parameters.getParameter (ParamIds::scHpf);

    // The typed number picks the nearest step: 12 is 2 away from 10:1 and 8 away from 20:1, which
    // gives step 4.
    EXPECT_FLOAT_EQ (ratio->convertFrom0to1 (ratio->getValueForText ("12")), 4.0f);
    EXPECT_FLOAT_EQ (scHpf->convertFrom0to1 (scHpf->getValueForText ("25 Hz")), 2.0f);
    EXPECT_EQ (ratio->getText (ratio->convertTo0to1 (6.0f), 0), "40:1");
}

TEST_F (ParameterLayout, AaxInstanceAddsTheGainReductionMeterLast)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_AAX);
    const auto& parameters = processor->getParameters();

    // The meter is appended after the shared fifteen, so those keep the same indexes in both kinds
    // of instance.
    ASSERT_EQ (parameters.size(), 16);
    EXPECT_EQ (processor->wrapperTypeName, "AAX");

    auto* gr = dynamic_cast<juce::RangedAudioParameter*> (parameters[15]);
    ASSERT_NE (gr, nullptr);
    EXPECT_EQ (gr->getParameterID(), ParamIds::gainReduction);
    EXPECT_EQ (gr->getName (100), "GR");
    // This category is how a host recognises the parameter as a gain reduction meter. It is an
    // output of the plug-in, hence not automatable.
    EXPECT_EQ (gr->getCategory(), juce::AudioProcessorParameter::compressorLimiterGainReductionMeter);
    EXPECT_FALSE (gr->isAutomatable());
    EXPECT_FLOAT_EQ (gr->getNormalisableRange().interval, 0.001f);
}
