#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Makes every change of a state tree a transaction of its own on the undo manager that the
    tree's changes go through, so that the manager's limits can trim the history.

    Without it nothing but a control's drag starts a transaction: host automation of two or more
    parameters flushed into the tree piles every write into one open transaction (writes to one
    parameter alone merge into a single action), which the manager never trims.

    Changes reach it on the thread that changes the tree: the message thread, or a host's thread
    that saves the state. The audio thread never changes the tree.
*/
class StateTransactions : private juce::ValueTree::Listener
{
public:
    /** Listens to the tree object itself, so a replaced state is followed too. Both must
        outlive this object.
    */
    StateTransactions (juce::ValueTree& state, juce::UndoManager& undoManager);
    ~StateTransactions() override;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;

    /** The manager files the change being made under a new transaction: it asks whether one
        was begun only after the change has been applied, which is when listeners hear of it.
    */
    void startNewTransaction();

    juce::ValueTree& tree;
    juce::UndoManager& undo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateTransactions)
};
