#pragma once

#include "editor/EditorTestSupport.h"
#include "editor/PluginEditor.h"
#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

/** A processor in a temporary home and the editor it creates, as a host opens it. */
class EditorFixture : public ProcessorTest
{
protected:
    EditorFixture() { EditorTest::useEmbeddedFont(); }

    /** A new editor from the processor's createEditor, made the active one, owned by the caller as a host owns it. */
    std::unique_ptr<PluginEditor> openEditor()
    {
        auto* editor = dynamic_cast<PluginEditor*> (processor->createEditorIfNeeded());

        // every test below needs our own editor, not the framework's generic one
        if (editor == nullptr)
            std::abort();

        return std::unique_ptr<PluginEditor> (editor);
    }

    void setEntry (const juce::String& id, juce::var value)
    {
        processor->setStateProperty (value, id, StateIds::settingsGroup);
    }

    juce::var entry (const juce::String& id)
    {
        return processor->getStateProperty (id, StateIds::settingsGroup);
    }

    std::unique_ptr<PluginProcessor> processor = makeProcessor();
};
