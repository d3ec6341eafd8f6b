#include "HostedPlugin.h"

namespace
{
juce::File bundle()
{
    return juce::File (MARVOLT_VST3_PATH);
}
} // namespace

std::unique_ptr<juce::PluginDescription> HostedPlugin::describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle().getFullPathName());

    if (found.isEmpty())
        return {};

    return std::make_unique<juce::PluginDescription> (*found[0]);
}

std::unique_ptr<juce::AudioPluginInstance> HostedPlugin::load (double sampleRate, int blockSize, bool prepare)
{
    const auto description = describe();

    if (description == nullptr)
        return {};

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);

    if (instance != nullptr && prepare)
        instance->prepareToPlay (sampleRate, blockSize);

    deliverPendingMessages();

    return instance;
}

juce::AudioProcessorParameter* HostedPlugin::parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

void HostedPlugin::setNormalised (juce::AudioPluginInstance& instance, const juce::String& name, float normalised)
{
    if (auto* parameter = parameterNamed (instance, name))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
    }

    deliverLatencyReport (instance);
}

void HostedPlugin::deliverLatencyReport (juce::AudioPluginInstance& instance)
{
    // A change made off the plug-in's message thread (this host's thread is not it) reaches
    // that thread on the plug-in's latency timer, which ticks every 10 ms; the report then
    // comes back through this thread's queue. A latency that changes ends the wait early.
    const auto before = instance.getLatencySamples();
    const auto end = juce::Time::getMillisecondCounter() + 200;
    deliverPendingMessages();

    while (instance.getLatencySamples() == before && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    deliverPendingMessages();
}

void HostedPlugin::deliverPendingMessages()
{
    // A plug-in tells its host about a new latency through the message thread. The queue is
    // first in, first out: once a message posted now has run, everything posted before it has
    // too, however long a loaded machine takes to get there.
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered]
                                     { *delivered = true; });

    for (int slice = 0; slice < 500 && ! *delivered; ++slice)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
