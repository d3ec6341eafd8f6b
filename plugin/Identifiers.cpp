/*
 * Defines the shared constant texts and number tables: parameter ids, state entry names, value
 * tables and the plugin's identity. They are built at run time during static initialisation, so
 * static objects in other source files cannot count on them being ready. The tables are tied
 * together only by position, which the compiler does not check.
 */
#include "plugin/Identifiers.h"

namespace ParamIds
{
const juce::String infoDump { "vt_mrvolt_infodump_btn" };
const juce::String bypass { "vt_mrvolt_bypass_btn" };
const juce::String phaseFlip { "vt_mrvolt_phaseflip_btn" };
const juce::String oversampling { "vt_mrvolt_os_btn" };
const juce::String oversamplingType { "vt_mrvolt_ostype_sldr" };
const juce::String sideChain { "vt_mrvolt_sc_btn" };
const juce::String attack { "vt_mrvolt_attack_sldr" };
const juce::String release { "vt_mrvolt_release_sldr" };
const juce::String ratio { "vt_mrvolt_ratio_sldr" };
const juce::String inputGain { "vt_mrvolt_in_sldr" };
const juce::String outputGain { "vt_mrvolt_out_sldr" };
const juce::String mix { "vt_mrvolt_mix_sldr" };
const juce::String scHpf { "vt_mrvolt_schpf_freq_sldr" };
// This id and the next spell "marvolt" where the others here have "mrvolt", so a search for the
// common prefix misses both.
const juce::String subSwitch { "vt_marvolt_sub_btn" };
const juce::String hammerSwitch { "vt_marvolt_hammer_btn" };
const juce::String gainReduction { "vt_mrvolt_gainreduction_val" };
} // namespace ParamIds

namespace StateIds
{
const juce::String stateType { "MRVT" };
const juce::String settingsGroup { "EXTRA" };
const juce::String presetName { "vt_mrvolt_presetname" };
const juce::String version { "vt_mrvolt_version" };
const juce::String modified { "vt_mrvolt_reddotstate" };
const juce::String width { "vt_mrvolt_width" };
const juce::String height { "vt_mrvolt_height" };
const juce::String theme { "vt_mrvolt_theme_btn" };
const juce::String globalTheme { "vt_mrvolt_globaltheme_opt" };
const juce::String labels { "vt_k83_glbl_btn" };
// The dot belongs to the text, because PresetPath appends it to a name as it is.
const juce::String presetExtension { ".MarvoltPreset" };
const juce::String productName { "Marvolt" };
// Differs from the next text by a space and two exclamation marks, so a comparison with one never
// matches the other.
const juce::String missingStateEntry { "Invalid Tree!!" };
const juce::String missingDefaultEntry { "InvalidTree" };
} // namespace StateIds

namespace ValueTables
{
// Shares its seven positions with the two ratio value tables: index 2 is "4" here, 4.23606 in
// ratioValuesA and 4.854099 in ratioValuesB. An entry added to one needs its partner in the
// others.
const juce::StringArray ratioChoices { "1.5", "2.5", "4", "7", "10", "20", "40" };
const juce::Array<float> ratioValuesA { 1.618033f, 2.61803f, 4.23606f, 6.85408f, 11.0901f, 22.1802f, 35.888f };
const juce::Array<float> ratioValuesB { 2.157377f, 3.23606f, 4.854099f, 6.472132f, 12.9442f, 25.888f, 51.776f };
// Runs in step with both frequency tables, ten entries each: index 4 is 50 here, 49.75 in the
// first and 53.63 in the second.
const juce::Array<int> scHpfSteps { 0, 10, 20, 30, 50, 70, 80, 130, 220, 350 };
const juce::Array<float> scHpfFrequenciesA { 0.0f, 11.7488f, 19.035f, 30.757f, 49.75f, 65.148f, 80.575f, 130.24f, 214.63f, 346.68f };
const juce::Array<float> scHpfFrequenciesB { 0.0f, 12.706f, 20.49f, 25.34f, 53.63f, 70.229f, 86.777f, 140.409f, 231.369f, 373.696f };
const juce::Array<float> kneeTable { 0.0f, 1.112f, 2.912f, 4.712f, 12.0f };
// Each value equals its own index, 0 to 6, one for each ratio choice; the next table does the same
// for the ten scHpf steps.
const juce::Array<float> ratioQuickValues { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f };
const juce::Array<float> scHpfQuickValues { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f };
} // namespace ValueTables

namespace Identity
{
const juce::String manufacturerName { "Veltrona" };
const juce::String pluginName { "Marvolt" };
const juce::String version { "1.5.1" };
const juce::String manufacturerCode { "Kvex" };
const juce::String pluginCode { "Zorp" };
const juce::String category { "Fx" };
// Written out in full, so a change to manufacturerName or pluginName does not reach it.
const juce::String aaxIdentifier { "com.Veltrona.Marvolt" };
const juce::String aaxWrapperName { "AAX" };
} // namespace Identity
