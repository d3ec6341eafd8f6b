/*
 * Listens to a state tree and begins a new undo transaction on each property change and each child
 * added, removed or moved, for as long as the object lives.
 */
#include "engine/StateTransactions.h"

StateTransactions::StateTransactions (juce::ValueTree& state, juce::UndoManager& undoManager)
    : tree (state)
    , undo (undoManager)
{
    tree.addListener (this);
}

StateTransactions::~StateTransactions()
{
    // The tree keeps a plain pointer to its listener, which would dangle without this.
    tree.removeListener (this);
}

void StateTransactions::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) { startNewTransaction(); }
void StateTransactions::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { startNewTransaction(); }
void StateTransactions::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { startNewTransaction(); }
void StateTransactions::valueTreeChildOrderChanged (juce::ValueTree&, int, int) { startNewTransaction(); }

void StateTransactions::startNewTransaction()
{
    undo.beginNewTransaction();
}
