/*
 * Registers itself with the processor on construction and removes itself on destruction, so the
 * processor must outlive it. Changes reported before that are not counted.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Counts the latency changes a processor reports to its host while it is attached. */
class LatencyReports : private juce::AudioProcessorListener
{
public:
    explicit LatencyReports (juce::AudioProcessor& processorToWatch)
        : processor (processorToWatch)
    {
        processor.addListener (this);
    }

    ~LatencyReports() override { processor.removeListener (this); }

    int count() const noexcept { return reports; }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        /* Other changes, such as a new program or parameter info, arrive through this callback too
           and add nothing. */
        reports += details.latencyChanged ? 1 : 0;
    }

    juce::AudioProcessor& processor;
    int reports = 0;
};
