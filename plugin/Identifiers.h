#pragma once

#include <juce_core/juce_core.h>

/** The constants that the engine, the editor and the preset manager share: parameter and state
    identifiers, value tables and the plug-in's identity. They are built when the library loads,
    never written afterwards, and read from any thread without a lock.
*/
namespace ParamIds
{
extern const juce::String infoDump;
extern const juce::String bypass;
extern const juce::String phaseFlip;
extern const juce::String oversampling;
extern const juce::String oversamplingType;
extern const juce::String sideChain;
extern const juce::String attack;
extern const juce::String release;
extern const juce::String ratio;
extern const juce::String inputGain;
extern const juce::String outputGain;
extern const juce::String mix;
extern const juce::String scHpf;
extern const juce::String subSwitch;     // spelled "marvolt": saved states carry it so
extern const juce::String hammerSwitch;  // spelled "marvolt": saved states carry it so
extern const juce::String gainReduction; // AAX only
} // namespace ParamIds

namespace StateIds
{
extern const juce::String stateType;     // root of the state tree
extern const juce::String settingsGroup; // type of the non-parameter entries
extern const juce::String presetName;
extern const juce::String version;
extern const juce::String modified;
extern const juce::String width;
extern const juce::String height;
extern const juce::String theme;
extern const juce::String globalTheme;
extern const juce::String labels;
extern const juce::String presetExtension;
extern const juce::String productName;

/** What getStateProperty answers for an entry that does not exist. */
extern const juce::String missingStateEntry;
/** What getDefaultPresetProperty answers for an entry or a file that does not hold one. */
extern const juce::String missingDefaultEntry;
} // namespace StateIds

namespace ValueTables
{
extern const juce::StringArray ratioChoices;
extern const juce::Array<float> ratioValuesA;
extern const juce::Array<float> ratioValuesB;
extern const juce::Array<int> scHpfSteps;
extern const juce::Array<float> scHpfFrequenciesA;
extern const juce::Array<float> scHpfFrequenciesB;
extern const juce::Array<float> kneeTable;
extern const juce::Array<float> ratioQuickValues;
extern const juce::Array<float> scHpfQuickValues;
} // namespace ValueTables

namespace Identity
{
extern const juce::String manufacturerName;
extern const juce::String pluginName;
extern const juce::String version;
extern const juce::String manufacturerCode;
extern const juce::String pluginCode;
extern const juce::String category;
extern const juce::String aaxIdentifier;
extern const juce::String aaxWrapperName;
} // namespace Identity
