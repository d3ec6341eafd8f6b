#include "editor/MeterTestSupport.h"

#include "helpers/Screenshot.h"

namespace MeterTest
{
RepaintRecorder& RepaintRecorder::attachTo (juce::Component& component)
{
    auto* recorder = new RepaintRecorder (component);
    component.setCachedComponentImage (recorder);
    recorder->clear(); // installing it asks for a full repaint
    return *recorder;
}

RepaintRecorder::RepaintRecorder (juce::Component& c)
    : owner (c)
{
}

void RepaintRecorder::clear()
{
    areas.clear();
    everything = false;
}

bool RepaintRecorder::invalidateAll()
{
    everything = true;
    areas.add (owner.getLocalBounds());
    return false;
}

bool RepaintRecorder::invalidate (const juce::Rectangle<int>& area)
{
    areas.add (area);
    return false;
}

void paintAreas (juce::Component& component, juce::Image& canvas, const juce::RectangleList<int>& areas)
{
    if (areas.isEmpty())
        return;

    juce::Graphics g (canvas);
    g.reduceClipRegion (areas);

    // A window's back buffer keeps nothing of the old picture inside the repainted region.
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.setColour (juce::Colours::transparentBlack);

        for (const auto& area : areas)
            g.getInternalContext().fillRect (area, true);
    }

    component.paintEntireComponent (g, true);
}

bool nearlySamePixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;

    // the stored, premultiplied channels: a faint edge pixel may change its colour a lot and
    // its look not at all
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    const auto rowBytes = a.getWidth() * da.pixelStride;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        const auto* rowA = da.getLinePointer (y);
        const auto* rowB = db.getLinePointer (y);

        for (int i = 0; i < rowBytes; ++i)
            if (std::abs ((int) rowA[i] - (int) rowB[i]) > tolerance)
                return false;
    }

    return true;
}

juce::File saveRendering (const juce::Image& image, const juce::String& name)
{
    return saveScreenshotIn ("meter-images", image, name);
}
} // namespace MeterTest
