#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Helpers for the meter tests and benchmarks: watching which areas a component asks to have
    repainted, painting only those areas as a window would, and keeping renderings for a look.
*/
namespace MeterTest
{
/** Records the areas a component asks to have repainted, in its own pixels. The framework
    hands every repaint request of a component with a cached image to that image, so this sees
    them without a window.
*/
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    /** Installs a recorder on the component (which owns it) and returns it. */
    static RepaintRecorder& attachTo (juce::Component&);

    /** What has been asked for since the last clear(); the whole component for a full repaint. */
    const juce::RectangleList<int>& getAreas() const { return areas; }
    bool askedForEverything() const { return everything; }
    void clear();

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override {}

private:
    explicit RepaintRecorder (juce::Component& owner);

    juce::Component& owner;
    juce::RectangleList<int> areas;
    bool everything = false;
};

/** Paints the component into the canvas (of its size) within the areas only, as a window
    repaints the regions it was asked for, over what the canvas showed before.
*/
void paintAreas (juce::Component&, juce::Image& canvas, const juce::RectangleList<int>& areas);

/** True when both images have the same size and no stored (premultiplied) channel of any pixel
    differs by more than a few levels: a region painted within a clip can land a level or two away from the same region
    painted whole, where the renderer steps through a scaled image from another start.
*/
bool nearlySamePixels (const juce::Image&, const juce::Image&, int tolerance = 4);

/** Writes a rendering as PNG into the "meter-images" folder next to the test program. */
juce::File saveRendering (const juce::Image&, const juce::String& name);

/** A value supplier that returns whatever the test last put into the level. */
struct Level
{
    float value = 0.0f;
    std::function<float()> supplier()
    {
        return [this]
        { return value; };
    }
};
} // namespace MeterTest
