/*
 * Loads the plug-in through HostedPlugin, the way a host does, and checks what can be seen of it
 * from outside: description, parameters, bus layouts, saved state and the preset file on disk.
 * State travels between instances as a memory block, from getStateInformation of one to
 * setStateInformation of another. Instances loaded within one test share the fixture's temporary
 * home, so a preset written by the first is there for the second.
 */
#include <gtest/gtest.h>

#include "HostedPlugin.h"
#include "helpers/TemporaryHome.h"

namespace
{
juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

/** The ids of the parameters' children of the Marvolt state block inside the component state
    that a VST3 host saves, in the order they stand.
*/
juce::StringArray savedParameterIds (const juce::MemoryBlock& hostState)
{
    juce::StringArray ids;
    // Three layers are unwrapped in turn: the host's XML, the base64 text in its IComponent child,
    // and the plug-in's own XML in JUCE's binary form.
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    // An empty list stands for each failure in here, so a test comparing it with the full order
    // fails rather than crashes.
    if (hostXml == nullptr || hostXml->getChildByName ("IComponent") == nullptr)
        return ids;

    juce::MemoryBlock component;
    component.fromBase64Encoding (hostXml->getChildByName ("IComponent")->getAllSubText());
    // JUCE's binary XML opens with a magic number whose bytes read VC2!, so the search finds where
    // the plug-in's block begins.
    const auto start = juce::String::fromUTF8 (static_cast<const char*> (component.getData()), (int) component.getSize()).indexOf ("VC2!");

    if (start < 0)
        return ids;

    const auto* block = static_cast<const char*> (component.getData()) + start;

    // The size shrinks by what was skipped: a block that starts at 16 of 500 bytes is read with a
    // size of 484.
    if (auto state = juce::AudioProcessor::getXmlFromBinary (block, (int) component.getSize() - start))
        for (const auto* parameter : state->getChildWithTagNameIterator ("PARAM"))
            ids.add (parameter->getStringAttribute ("id"));

    return ids;
}
} // namespace

class LoadedPlugin : public testing::Test
{
protected:
    juce::File defaultPreset() const { return home.presetRoot().getChildFile ("Default.MarvoltPreset"); }

    TemporaryHome home;
};

TEST_F (LoadedPlugin, DescribesItselfToTheHost)
{
    const auto description = HostedPlugin::describe();
    ASSERT_NE (description, nullptr);

    EXPECT_EQ (description->name, "Marvolt");
    EXPECT_EQ (description->manufacturerName, "Veltrona");
    EXPECT_EQ (description->version, "1.5.1");
    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_TRUE (description->category.contains ("Fx"));
    EXPECT_FALSE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 4); // stereo main input and stereo side chain
    EXPECT_EQ (description->numOutputChannels, 2);
}

TEST_F (LoadedPlugin, ExposesFifteenParametersInLayoutOrder)
{
    auto instance = HostedPlugin::load();
    ASSERT_NE (instance, nullptr);

    const juce::StringArray names { "InfoDump", "Bypass", "Phase Flip", "OS SW", "OS Type", "SC SW", "Attack", "Release", "Ratio", "IN", "Out", "Mix", "Sc/HPF", "Sub SW", "Hammer SW" };
    const auto& parameters = instance->getParameters();
    // Fatal on a mismatch, because the loop below indexes the parameters by the length of names.
    ASSERT_EQ (parameters.size(), names.size());

    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (parameters[i]->getName (100), names[i]);

    const std::pair<const char*, const char*> texts[] = {
        { "Ratio", "4:1" },
        { "IN", "0.00 dB" },
        { "Mix", "0.0 %D" },
        { "Sc/HPF", "OFF" },
        { "Sub SW", "OFF" },
        { "Attack", "0.0" },
    };

    for (const auto& [name, text] : texts)
        EXPECT_EQ (HostedPlugin::parameterNamed (*instance, name)->getCurrentValueAsText(), juce::String (text)) << name;

    auto* ratio = HostedPlugin::parameterNamed (*instance, "Ratio");
    // Ratio runs in steps out of six: 2/6 is the raw value 2.0 and shows as 4:1, 5/6 shows as
    // 20:1, and 1.0 is the raw value 6.0, shown as 40:1. The state and preset tests below rely on
    // the same scale.
    EXPECT_NEAR (ratio->getDefaultValue(), 2.0f / 6.0f, 1.0e-6f);
    EXPECT_EQ (ratio->getText (1.0f, 100), "40:1");
    EXPECT_EQ (HostedPlugin::parameterNamed (*instance, "Sc/HPF")->getText (1.0f, 100), "350 Hz");
    EXPECT_EQ (instance->getBypassParameter(), HostedPlugin::parameterNamed (*instance, "Bypass"));
}

TEST_F (LoadedPlugin, AcceptsAndRefusesBusLayouts)
{
    using Set = juce::AudioChannelSet;
    auto instance = HostedPlugin::load (44100.0, 512, false);
    ASSERT_NE (instance, nullptr);

    // The order of the two input buses matters: the main input is added first, the side chain
    // second.
    const auto layout = [] (Set in, Set sideChain, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.inputBuses.add (sideChain);
        l.outputBuses.add (out);
        return l;
    };

    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo(), Set::stereo())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (Set::stereo(), Set::mono(), Set::stereo())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (Set::mono(), Set::mono(), Set::mono())));
    // Differs from the accepted mono layout in both side chain and output, so this line alone does
    // not tell which of the two causes the refusal.
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo(), Set::stereo())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (Set::create5point1(), Set::stereo(), Set::create5point1())));
}

TEST_F (LoadedPlugin, StateSavedByTheHostRestoresIntoASecondInstance)
{
    auto first = HostedPlugin::load();
    ASSERT_NE (first, nullptr);

    // Values away from the defaults, so that a restore that did nothing would show: Ratio starts
    // at 4:1 and IN at 0.00 dB.
    HostedPlugin::setNormalised (*first, "Ratio", 5.0f / 6.0f);
    HostedPlugin::setNormalised (*first, "IN", 0.25f);
    HostedPlugin::setNormalised (*first, "Hammer SW", 1.0f);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);

    auto second = HostedPlugin::load();
    ASSERT_NE (second, nullptr);
    // Still the default here, which shows that the first instance's Ratio has not reached the
    // second before the saved block does.
    EXPECT_EQ (HostedPlugin::parameterNamed (*second, "Ratio")->getCurrentValueAsText(), "4:1");

    second->setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_EQ (HostedPlugin::parameterNamed (*second, "Ratio")->getCurrentValueAsText(), "20:1");
    EXPECT_EQ (HostedPlugin::parameterNamed (*second, "IN")->getCurrentValueAsText(), "-12.00 dB");
    EXPECT_EQ (HostedPlugin::parameterNamed (*second, "Hammer SW")->getCurrentValueAsText(), "ON");

    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    // Compares bytes, so saving must write the same settings the same way, whichever instance does
    // it.
    EXPECT_EQ (restored, saved);
}

TEST_F (LoadedPlugin, FirstInstanceCreatesTheDefaultPresetAndLaterOnesOnlyLoadIt)
{
    ASSERT_FALSE (defaultPreset().exists());

    auto first = HostedPlugin::load();
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (defaultPreset().existsAsFile());
    EXPECT_EQ (home.presetRoot().getNumberOfChildFiles (juce::File::findFiles), 1);

    const auto created = contentOf (defaultPreset());
    // Leaves out JUCE's wrapping around the XML: eight bytes in front, for the magic number and
    // the length, and a zero byte at the end. A file of 100 bytes gives 91 bytes of text from
    // offset 8.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (created.getData()) + 8, (int) created.getSize() - 9);
    EXPECT_TRUE (text.contains ("<EXTRA id=\"vt_mrvolt_presetname\" value=\"Default\"/>"));

    // a Default preset edited elsewhere is what later instances start from
    const auto edited = text.replace ("<PARAM id=\"vt_mrvolt_ratio_sldr\" value=\"2.0\"/>", "<PARAM id=\"vt_mrvolt_ratio_sldr\" value=\"6.0\"/>");
    // The replacement finds nothing if the id or the number's format changes; stopping here keeps
    // that from looking like a preset that was not loaded.
    ASSERT_NE (edited, text);
    juce::MemoryBlock editedBlock;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (edited), editedBlock);
    ASSERT_TRUE (defaultPreset().replaceWithData (editedBlock.getData(), editedBlock.getSize()));

    auto second = HostedPlugin::load();
    ASSERT_NE (second, nullptr);

    // The second instance must not have written its own default over the edit.
    EXPECT_EQ (contentOf (defaultPreset()), editedBlock);
    EXPECT_EQ (home.presetRoot().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (HostedPlugin::parameterNamed (*second, "Ratio")->getCurrentValueAsText(), "40:1");
}

TEST_F (LoadedPlugin, SavedStatesListTheParametersInTheOrderHostsSeeThem)
{
    // Runs parallel to the display names in the layout test, so a parameter added or moved changes
    // both lists. The last two ids start with vt_marvolt_ and the others with vt_mrvolt_; the
    // comparison is exact.
    const juce::StringArray layoutOrder { "vt_mrvolt_infodump_btn", "vt_mrvolt_bypass_btn", "vt_mrvolt_phaseflip_btn", "vt_mrvolt_os_btn", "vt_mrvolt_ostype_sldr", "vt_mrvolt_sc_btn", "vt_mrvolt_attack_sldr", "vt_mrvolt_release_sldr", "vt_mrvolt_ratio_sldr", "vt_mrvolt_in_sldr", "vt_mrvolt_out_sldr", "vt_mrvolt_mix_sldr", "vt_mrvolt_schpf_freq_sldr", "vt_marvolt_sub_btn", "vt_marvolt_hammer_btn" };

    auto instance = HostedPlugin::load();
    ASSERT_NE (instance, nullptr);

    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    EXPECT_EQ (savedParameterIds (saved), layoutOrder);

    // restored and saved again, still in that order
    auto second = HostedPlugin::load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock resaved;
    second->getStateInformation (resaved);
    EXPECT_EQ (savedParameterIds (resaved), layoutOrder);
}
