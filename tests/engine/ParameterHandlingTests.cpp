/*
 * Moves parameters on a processor and reads back what reached the stages behind them: the band
 * stage, the dynamics core in subProcessor, the gain stages and the dry/wet mixer. The fixture
 * gives each test a processor that is already prepared, and setValue then carries a value in the
 * parameter's own units. The later tests follow the opposite direction, from the processor to the
 * host, through latency reports and the AAX gain reduction meter. The meter test advances by
 * calling timerCallback itself, after blocks have been processed.
 */
#include "helpers/LatencyReports.h"
#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

class ParameterHandling : public ProcessorTest
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();
        // Preparation also sets values in the core that no parameter sets, such as the table
        // selections checked further down, so it has to come before any test body.
        processor->prepareToPlay (44100.0, 512);
    }

    // Returns the value as the core holds it, after the processor's conversion, which can differ
    // in scale from the parameter's value.
    float subSetting (int index) const { return processor->subProcessor.getParameter (index); }

    // GoogleTest builds a new fixture for each test, so parameter changes never carry over from
    // one test to another.
    std::unique_ptr<PluginProcessor> processor;
};

TEST_F (ParameterHandling, AttackAndReleaseBecomeDetectorTimeScales)
{
    // Both ends and the middle of a straight line from 0.05 to 2.0: the value 0 lies halfway,
    // giving 0.05 + 1.95 / 2 = 1.025.
    const std::pair<float, float> cases[] = { { -100.0f, 0.05f }, { 0.0f, 1.025f }, { 100.0f, 2.0f } };

    for (const auto& [value, scale] : cases)
    {
        setValue (*processor, ParamIds::attack, value);
        setValue (*processor, ParamIds::release, value);
        EXPECT_FLOAT_EQ (subSetting (SubProcessor::attack), scale) << value;
        EXPECT_FLOAT_EQ (subSetting (SubProcessor::release), scale) << value;
    }
}

TEST_F (ParameterHandling, RatioSetsTheBandStageAndTheDynamicsCore)
{
    // One parameter feeds four settings. The knee and ratio index take the step unchanged, while
    // the detector control spreads steps 0 to 6 over 0 to 10, so step 2 gives 2 * 10 / 6 = 3.3333.
    const std::tuple<float, float, float> cases[] = { { 2.0f, 4.23606f, 3.3333333f }, { 6.0f, 35.888f, 10.0f }, { 0.0f, 1.618033f, 0.0f } };

    for (const auto& [step, bandRatio, detector] : cases)
    {
        setValue (*processor, ParamIds::ratio, step);
        EXPECT_FLOAT_EQ (processor->bandStage.getParameter (8), bandRatio);
        EXPECT_FLOAT_EQ (subSetting (SubProcessor::ratioIndex), step);
        EXPECT_FLOAT_EQ (subSetting (SubProcessor::kneeControl), step);
        EXPECT_FLOAT_EQ (subSetting (SubProcessor::detectorControl), detector);
    }
}

TEST_F (ParameterHandling, GainsAreDecibelsInSinglePrecision)
{
    // Decibels become a factor by 10^(dB / 20), so -24 dB is 10^-1.2, about 0.0630957.
    setValue (*processor, ParamIds::inputGain, -24.0f);
    EXPECT_NEAR (processor->inputGainMain->getTargetGain(), 0.0630957, 1.0e-6);
    EXPECT_EQ (processor->inputGainSideChain->getTargetGain(), processor->inputGainMain->getTargetGain());
    // The comparison is exact, so the power must be taken in float and only then widened. A power
    // computed in double would differ in the low digits and fail here.
    EXPECT_EQ (processor->inputGainMain->getTargetGain(), (double) std::pow (10.0f, -1.2f));

    setValue (*processor, ParamIds::inputGain, 0.0f);
    EXPECT_EQ (processor->inputGainMain->getTargetGain(), 1.0);

    setValue (*processor, ParamIds::outputGain, 6.0f);
    EXPECT_EQ (processor->outputGainStage->getTargetGain(), (double) std::pow (10.0f, 0.3f));
}

TEST_F (ParameterHandling, MixIsTheDryShareAndFollowsItsEnableFlag)
{
    // The wet share is 1 - mix / 100, so 37.5 gives 0.625. That case comes last because the steps
    // after the loop continue from it.
    const std::pair<float, double> cases[] = { { 0.0f, 1.0 }, { 100.0f, 0.0 }, { 37.5f, 0.625 } };

    for (const auto& [value, wet] : cases)
    {
        setValue (*processor, ParamIds::mix, value);
        EXPECT_DOUBLE_EQ (processor->dryWet->getWetProportion(), wet) << value;
    }

    // Switching the flag off makes the mixer fully wet but leaves the parameter's value alone,
    // which is how switching it on again brings back 0.625 from the stored 37.5.
    processor->setParameterEnabled (ParamIds::mix, 0);
    EXPECT_DOUBLE_EQ (processor->dryWet->getWetProportion(), 1.0);
    EXPECT_FALSE (processor->isParameterEnabled ("VT_MRVOLT_MIX_SLDR"));

    processor->setParameterEnabled (ParamIds::mix, 1);
    EXPECT_DOUBLE_EQ (processor->dryWet->getWetProportion(), 0.625);
    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::mix), 37.5f);
}

TEST_F (ParameterHandling, EnableFlagsMatchIgnoringCase)
{
    processor->setParameterEnabled (ParamIds::inputGain.toUpperCase(), 0);
    EXPECT_FALSE (processor->isParameterEnabled (ParamIds::inputGain));
    EXPECT_FALSE (processor->isParameterEnabled (ParamIds::inputGain.toUpperCase()));
    EXPECT_TRUE (processor->isParameterEnabled (ParamIds::ratio));

    // Not every parameter can be switched off: the ratio still reads as enabled after this call.
    processor->setParameterEnabled (ParamIds::ratio, 0);
    EXPECT_TRUE (processor->isParameterEnabled (ParamIds::ratio));
}

TEST_F (ParameterHandling, SwitchesAndStepsReachTheDynamicsCore)
{
    // The values all differ from the parameters' default of 0, so a change that never reached the
    // core would show up. The tuples hold references to the ids, which must therefore outlive the
    // table.
    const std::tuple<const juce::String&, int, float> cases[] = {
        { ParamIds::scHpf, SubProcessor::hpfIndex, 7.0f },
        { ParamIds::sideChain, SubProcessor::scSwitch, 1.0f },
        { ParamIds::subSwitch, SubProcessor::subSwitch, 1.0f },
        { ParamIds::hammerSwitch, SubProcessor::hammer, 1.0f },
        { ParamIds::oversamplingType, SubProcessor::oversamplingType, 2.0f },
        { ParamIds::oversampling, SubProcessor::oversamplingOn, 1.0f },
    };

    for (const auto& [id, index, value] : cases)
    {
        setValue (*processor, id, value);
        EXPECT_FLOAT_EQ (subSetting (index), value) << id;
    }

    // prepareToPlay selects the second ratio and high-pass tables
    EXPECT_FLOAT_EQ (subSetting (SubProcessor::ratioTableSelect), 1.0f);
    EXPECT_FLOAT_EQ (subSetting (SubProcessor::hpfTableSelect), 1.0f);
}

TEST_F (ParameterHandling, LatencyIsReportedOnlyWhenItChanges)
{
    // Attached after SetUp has prepared the processor, so only the changes made below are counted.
    const LatencyReports latencyReports (*processor);

    setValue (*processor, ParamIds::oversamplingType, 0.0f);
    setValue (*processor, ParamIds::oversamplingType, 2.0f); // off: nothing new to report
    EXPECT_EQ (processor->getLatencySamples(), 0);
    EXPECT_EQ (latencyReports.count(), 0);

    // The type goes back to 0 first because the 20 samples expected next belong to type 0 with
    // oversampling on.
    setValue (*processor, ParamIds::oversamplingType, 0.0f);
    setValue (*processor, ParamIds::oversampling, 1.0f);
    EXPECT_EQ (processor->getLatencySamples(), 20);
    EXPECT_EQ (latencyReports.count(), 1);

    // Preparing again leaves the latency at 20, so the host must not be told a second time.
    processor->prepareToPlay (44100.0, 512);
    EXPECT_EQ (latencyReports.count(), 1);

    setValue (*processor, ParamIds::oversampling, 0.0f);
    EXPECT_EQ (processor->getLatencySamples(), 0);
    EXPECT_EQ (latencyReports.count(), 2);
}

TEST_F (ParameterHandling, AaxGainReductionMeterFollowsTheDisplayedReduction)
{
    // The fixture's processor is not an AAX one and lacks the gain reduction parameter, so this
    // test makes its own.
    auto aax = makeProcessor (juce::AudioProcessor::wrapperType_AAX);
    aax->prepareToPlay (44100.0, 512);
    auto* gr = aax->parameters.getParameter (ParamIds::gainReduction);
    ASSERT_NE (gr, nullptr);

    // -50 after preparation reads as no reduction
    aax->timerCallback (PluginProcessor::gainReductionTimer);
    EXPECT_FLOAT_EQ (gr->getValue(), 0.0f);

    // a steady loud signal drives the displayed reduction; the sent value is (dB / 35)^0.43
    juce::AudioBuffer<double> loud (4, 512);
    juce::MidiBuffer midi;
    // 400 blocks of 512 samples are about 4.6 seconds at 44.1 kHz. The sine's phase runs on across
    // blocks, so no jump at a block edge disturbs the steady level.
    for (int block = 0; block < 400; ++block)
    {
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 512; ++i)
                loud.setSample (c, i, 0.9 * std::sin (0.05 * (block * 512 + i)));

        aax->processBlock (loud, midi);
    }

    // Called by hand, so the test does not wait for a running timer. No block is processed between
    // this and the reading below, so both refer to the same reduction.
    aax->timerCallback (PluginProcessor::gainReductionTimer);
    const auto reduction = (float) aax->subProcessor.getGainReductionDisplay();
    ASSERT_GT (reduction, 0.0f);
    EXPECT_NEAR (gr->getValue(), PluginProcessor::gainReductionMeterValue (reduction), 0.0005f); // the parameter's step is 0.001
}

TEST (GainReductionMeter, ReductionInDecibelsBecomesTheMetersValue)
{
    // Values outside 0 to 35 dB are held at the ends, as -50 and 60 show. For 8.75 dB the share is
    // 0.25, and 0.25^0.43 is about 0.551.
    const std::pair<float, float> cases[] = { { 0.0f, 0.0f }, { -50.0f, 0.0f }, { 35.0f, 1.0f }, { 60.0f, 1.0f }, { 8.75f, 0.551f } };

    for (const auto& [reduction, value] : cases)
        EXPECT_NEAR (PluginProcessor::gainReductionMeterValue (reduction), value, 0.0005f) << reduction;
}
