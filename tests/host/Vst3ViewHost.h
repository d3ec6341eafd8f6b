#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/** Marvolt.vst3 driven through the bare VST3 interfaces, as a host not built on JUCE drives it:
    the module opened with dlopen and its factory, component and controller connected by hand,
    and the editor's view embedded in a plain X window of the host's. Unlike JUCE's hosting, it
    sizes the view with onSize alone, never asking checkSizeConstraint first; its frame is also
    the run loop that serves the plug-in's messages.

    A resizeView from the plug-in is recorded and answered as a host does whose window cannot
    take that size: with onSize of the size asked for at once, then a little later with onSize
    of the size the window has. A host made to decline answers no request at all.
*/
class Vst3ViewHost
{
public:
    enum class Requests
    {
        answered,
        declined
    };

    explicit Vst3ViewHost (Requests = Requests::answered);
    ~Vst3ViewHost();

    /** False when the module, its factory or one of its objects could not be made. */
    bool isLoaded() const;

    //==============================================================================
    /** Normalised values of all parameters, in the controller's order. */
    std::vector<double> parameterValues() const;

    /** The controller's index of the parameter with this title, or -1. */
    int parameterIndex (const juce::String& title) const;

    juce::String parameterTitle (int index) const;

    /** What a host's automation lane does: the controller's setParamNormalized. */
    void setParameterFromHost (const juce::String& title, double normalised);

    /** The value of an entry of the state's "EXTRA" child as the component's getState gives it,
        or an empty string.
    */
    juce::String stateEntry (const juce::String& id) const;

    //==============================================================================
    /** Creates the editor's view and attaches it to a new X window of this size at that place
        on the screen.
    */
    bool openView (juce::Rectangle<int> screenBounds);

    /** Gives the window and the view this size: the window's resize, then onSize. */
    void imposeSize (int width, int height);

    /** The view's answer to checkSizeConstraint for this size. */
    juce::Point<int> constrainedSize (int width, int height) const;

    bool canResize() const;

    /** Every size the view has asked for through resizeView, oldest first. */
    const std::vector<juce::Point<int>>& resizeRequests() const;

    /** The host window's pixels as the X server shows them. */
    juce::Image capture() const;

    /** The host window's top left corner on the screen. */
    juce::Point<int> screenPosition() const;

    /** Removes the view and destroys the window; the component and controller stay. */
    void closeView();

    //==============================================================================
    /** Runs the message loop, which serves the plug-in's messages too, for this long. */
    static void runFor (int milliseconds);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
