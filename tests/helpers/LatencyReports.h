#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** Counts the latency changes a processor reports to its host while it is attached, and those
    among them that did not arrive on the message thread, where the framework's clients tell
    the host without blocking anyone.
*/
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
    int countOffTheMessageThread() const noexcept { return reportsOffTheMessageThread; }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.latencyChanged)
            return;

        ++reports;

        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++reportsOffTheMessageThread;
    }

    juce::AudioProcessor& processor;
    std::atomic<int> reports { 0 }, reportsOffTheMessageThread { 0 };
};
