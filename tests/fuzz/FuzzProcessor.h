#pragma once

#include "engine/PluginProcessor.h"
#include "engine/StateBlock.h"
#include "plugin/Identifiers.h"

/** What the fuzz targets share: a temporary home (so no run reaches a real documents folder),
    JUCE set up once, processors built as a plug-in client builds them, and the checks that
    every input must pass. A failed check aborts, which libFuzzer reports with the input.
*/
class FuzzProcessor
{
public:
    /** Points HOME at a temporary folder and starts JUCE; call once, before anything else. */
    static void initialise();

    /** The preset root inside the temporary home. */
    static juce::File presetRoot();

    /** A new processor, prepared for playback at 48 kHz in blocks of blockSize. */
    static std::unique_ptr<PluginProcessor> make();

    /** Two processors kept for the whole run, and the state the first one was made with. */
    struct Instances
    {
        std::unique_ptr<PluginProcessor> processor = make();
        std::unique_ptr<PluginProcessor> other = make();
        juce::MemoryBlock initialState;
    };

    /** The run's instances, made on the first call (after initialise) and never destroyed. */
    static Instances& instances();

    /** Puts both instances back into the state they were made with, so every input starts alike. */
    static void resetInstances();

    /** Aborts unless every parameter is a finite value inside its range. */
    static void checkParameters (PluginProcessor& processor);

    /** Runs a few blocks of a test signal through the processor; aborts on a non-finite sample. */
    static void checkAudio (PluginProcessor& processor);

    /** Aborts unless the processor's saved state loads into another instance and saves again to
        the same bytes, and unless its settings read as numbers the way the editor reads them.
    */
    static void checkStateRoundTrip (PluginProcessor& processor, PluginProcessor& other);

    /** Prints the reason and aborts. */
    [[noreturn]] static void fail (const char* reason);

    static constexpr int blockSize = 64;
};
