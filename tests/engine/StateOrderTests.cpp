#include "engine/StateBlock.h"
#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

// Saved states list the parameters in the layout's order, the order in which hosts see them,
// and a state that lists them in any other order still restores.

namespace
{
struct Stored
{
    const juce::String& id;
    float value; ///< a value other than the default, in the parameter's own range
};

// in the layout's order
const Stored everyParameter[] = {
    { ParamIds::infoDump, 1.0f },
    { ParamIds::bypass, 1.0f },
    { ParamIds::phaseFlip, 1.0f },
    { ParamIds::oversampling, 1.0f },
    { ParamIds::oversamplingType, 2.0f },
    { ParamIds::sideChain, 1.0f },
    { ParamIds::attack, -37.5f },
    { ParamIds::release, 42.3f },
    { ParamIds::ratio, 5.0f },
    { ParamIds::inputGain, -6.5f },
    { ParamIds::outputGain, 3.25f },
    { ParamIds::mix, 62.5f },
    { ParamIds::scHpf, 7.0f },
    { ParamIds::subSwitch, 1.0f },
    { ParamIds::hammerSwitch, 1.0f },
};

juce::StringArray layoutOrder()
{
    juce::StringArray ids;

    for (const auto& parameter : everyParameter)
        ids.add (parameter.id);

    return ids;
}

std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return StateBlock::toXml (block.getData(), (int) block.getSize());
}

/** The tags of the root's children, with the id of each parameter: "PARAM id" or "EXTRA". */
juce::StringArray childrenOf (const juce::XmlElement& root)
{
    juce::StringArray children;

    for (const auto* child : root.getChildIterator())
        children.add (child->hasTagName ("PARAM") ? "PARAM " + child->getStringAttribute ("id") : child->getTagName());

    return children;
}

juce::StringArray parameterIdsOf (const juce::XmlElement& root)
{
    juce::StringArray ids;

    for (const auto* child : root.getChildWithTagNameIterator ("PARAM"))
        ids.add (child->getStringAttribute ("id"));

    return ids;
}
} // namespace

class StateOrder : public ProcessorTest
{
};

TEST_F (StateOrder, SavedBlocksListTheParametersInLayoutOrder)
{
    auto processor = makeProcessor();
    ASSERT_EQ (processor->parameterIds, layoutOrder());

    const auto saved = xmlOf (stateOf (*processor));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (parameterIdsOf (*saved), layoutOrder());
    EXPECT_TRUE (saved->getChildElement (0)->hasTagName ("PARAM"));
    EXPECT_TRUE (saved->getChildElement (saved->getNumChildElements() - 1)->hasTagName ("EXTRA"));

    // the Default preset that the first instance wrote, too
    juce::MemoryBlock defaultBlock;
    ASSERT_TRUE (defaultPreset().loadFileAsData (defaultBlock));
    const auto defaultState = xmlOf (defaultBlock);
    ASSERT_NE (defaultState, nullptr);
    EXPECT_EQ (parameterIdsOf (*defaultState), layoutOrder());

    // and a block that is saved after a restore
    setValue (*processor, ParamIds::ratio, 4.0f);
    const auto block = stateOf (*processor);
    auto other = makeProcessor();
    other->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (parameterIdsOf (*xmlOf (stateOf (*other))), layoutOrder());
}

TEST_F (StateOrder, AShuffledBlockRestoresEveryValue)
{
    // the parameters reversed, with settings between them
    juce::XmlElement shuffled (StateIds::stateType);

    for (int i = (int) std::size (everyParameter) - 1; i >= 0; --i)
    {
        auto* parameter = shuffled.createNewChildElement ("PARAM");
        parameter->setAttribute ("id", everyParameter[i].id);
        parameter->setAttribute ("value", everyParameter[i].value);

        if (i == 9 || i == 2)
        {
            auto* setting = shuffled.createNewChildElement (StateIds::settingsGroup);
            setting->setAttribute ("id", i == 9 ? StateIds::presetName : StateIds::theme);
            setting->setAttribute ("value", i == 9 ? "Drums\\Kick" : "1");
        }
    }

    const auto block = StateBlock::fromXml (shuffled);
    auto processor = makeProcessor();
    processor->setStateInformation (block.getData(), (int) block.getSize());

    for (const auto& parameter : everyParameter)
        EXPECT_NEAR (valueOf (*processor, parameter.id), parameter.value, 1.0e-4f) << parameter.id;

    EXPECT_EQ (processor->getStateProperty (StateIds::presetName, StateIds::settingsGroup).toString(), "Drums\\Kick");
    EXPECT_EQ (processor->getStateProperty (StateIds::theme, StateIds::settingsGroup).toString(), "1");

    // saved again, the parameters stand in the layout's order and the settings where they were
    const auto resaved = xmlOf (stateOf (*processor));
    ASSERT_NE (resaved, nullptr);
    EXPECT_EQ (parameterIdsOf (*resaved), layoutOrder());

    const auto before = childrenOf (shuffled);
    const auto after = childrenOf (*resaved);
    ASSERT_EQ (after.size(), before.size());

    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ (after[i].startsWith ("PARAM"), before[i].startsWith ("PARAM")) << i;

    EXPECT_EQ (after.indexOf (StateIds::settingsGroup), before.indexOf (StateIds::settingsGroup));
}

TEST_F (StateOrder, ParametersMissingFromABlockKeepTheirValuesAndTakeTheirPlace)
{
    auto processor = makeProcessor();
    setValue (*processor, ParamIds::mix, 25.0f);
    setValue (*processor, ParamIds::hammerSwitch, 1.0f);

    // a block without Mix and with Ratio first
    juce::XmlElement partial (StateIds::stateType);

    for (const auto* id : { &ParamIds::ratio, &ParamIds::infoDump, &ParamIds::attack })
    {
        auto* parameter = partial.createNewChildElement ("PARAM");
        parameter->setAttribute ("id", *id);
        parameter->setAttribute ("value", *id == ParamIds::ratio ? 6.0 : 0.0);
    }

    const auto block = StateBlock::fromXml (partial);
    processor->setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::ratio), 6.0f);
    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::mix), 25.0f);
    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::hammerSwitch), 1.0f);
    EXPECT_EQ (parameterIdsOf (*xmlOf (stateOf (*processor))), layoutOrder());
}
