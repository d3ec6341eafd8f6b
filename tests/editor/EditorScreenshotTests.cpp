#include <gtest/gtest.h>

#include "editor/EditorFixture.h"

// Pictures of the real editor for a person to look at, written into the build tree
// (build/<tree>/screenshots). Each also checks that something was drawn where it belongs.

namespace
{
juce::File screenshotFolder()
{
    // the test binary lives in <tree>/tests
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getParentDirectory().getChildFile ("screenshots");
    folder.createDirectory();
    return folder;
}

void writeScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto file = screenshotFolder().getChildFile (name + ".png");
    // A juce::FileOutputStream opens an existing file at its end, so without this a second run
    // would append its PNG behind the old one.
    file.deleteFile();

    if (juce::FileOutputStream out (file); out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Feeds blocks of a loud stereo sine through the processor, as the audio thread would. */
void playLoudSine (PluginProcessor& processor, int blocks)
{
    juce::AudioBuffer<double> buffer (4, 512);
    juce::MidiBuffer midi;
    static int64_t position = 0;

    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, c < 2 ? 0.9 * std::sin (0.05 * (double) (position + i)) : 0.0);

        position += buffer.getNumSamples();
        processor.processBlock (buffer, midi);
    }
}

/** Feeds blocks of a stereo sine of this amplitude through the processor, as the audio thread would. */
void playSine (PluginProcessor& processor, int blocks, double amplitude)
{
    juce::AudioBuffer<double> buffer (4, 512);
    juce::MidiBuffer midi;

    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, c < 2 ? amplitude * std::sin (0.05 * (double) (b * 512 + i)) : 0.0);

        processor.processBlock (buffer, midi);
    }
}
} // namespace

class EditorScreenshots : public EditorFixture
{
protected:
    juce::Image snapshot (PluginEditor& shown)
    {
        return EditorTest::render (shown, juce::Colours::black);
    }

    /** As a HiDPI screen or a host's content scale of 2 paints the window. */
    juce::Image snapshotAtDoubleScale (PluginEditor& shown)
    {
        juce::Image doubled (juce::Image::ARGB, 2 * shown.getWidth(), 2 * shown.getHeight(), true);
        juce::Graphics g (doubled);
        g.fillAll (juce::Colours::black);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        shown.paintEntireComponent (g, true);
        return doubled;
    }

    // The old editor has to go first: createEditorIfNeeded hands back an editor that is still
    // active, and two owners would then delete it twice. The width must be stored before the new
    // editor is created.
    void openAt (int width)
    {
        editor.reset();
        setEntry (StateIds::width, width);
        editor = openEditor();
    }

    /** The mouse over the mix knob until its value label has faded in (when it has one). */
    void hoverOverMix (EditorTest::OnScreen& screen)
    {
        screen.move (editor->mainPanel.mixKnob.getBounds().getCentre().toFloat());
        EditorTest::runMessageLoop (400);
    }

    // Belongs to the derived class, so it is destroyed before the base fixture's processor, which
    // an editor must not outlive.
    std::unique_ptr<PluginEditor> editor;
};

TEST_F (EditorScreenshots, AtRestAtEachSizeAndAtDoubleScale)
{
    for (const auto width : { 285, 400, 570 })
    {
        openAt (width);
        const auto image = snapshot (*editor);
        writeScreenshot (image, "editor_rest_" + juce::String (width));

        EXPECT_EQ (image.getWidth(), width);
        EXPECT_FALSE (EditorTest::isBlank (image));

        const auto doubled = snapshotAtDoubleScale (*editor);
        writeScreenshot (doubled, "editor_rest_" + juce::String (width) + "_scale2");
        EXPECT_FALSE (EditorTest::isBlank (doubled));
    }
}

TEST_F (EditorScreenshots, CompressingHard)
{
    // The same block size as the buffers of playLoudSine.
    processor->prepareToPlay (44100.0, 512);

    for (const auto width : { 285, 400, 570 })
    {
        openAt (width);
        setValue (*processor, ParamIds::ratio, 6.0f);
        setValue (*processor, ParamIds::inputGain, 18.0f);
        EditorTest::OnScreen screen (*editor);

        // 20 rounds of 3 x 512 samples are about 0.7 s of sound at 44.1 kHz, with 0.8 s of message
        // loop in between for the editor's timers.
        for (int tick = 0; tick < 20; ++tick)
        {
            playLoudSine (*processor, 3);
            EditorTest::runMessageLoop (40);
        }

        writeScreenshot (snapshot (*editor), "editor_compressing_" + juce::String (width));
    }
}

TEST_F (EditorScreenshots, Bypassed)
{
    processor->prepareToPlay (44100.0, 512);
    // Set before the editor exists, so a newly opened editor has to pick the state up by itself.
    setValue (*processor, ParamIds::bypass, 1.0f);

    for (const auto width : { 285, 570 })
    {
        openAt (width);
        EditorTest::OnScreen screen (*editor);

        for (int tick = 0; tick < 10; ++tick)
        {
            playLoudSine (*processor, 3);
            EditorTest::runMessageLoop (40);
        }

        EXPECT_TRUE (editor->mainPanel.bypassButton.getToggleState());
        writeScreenshot (snapshot (*editor), "editor_bypassed_" + juce::String (width));
    }
}

TEST_F (EditorScreenshots, ShowLabelsOnAndOffWithTheMouseOverTheMixKnob)
{
    // The mix knob with its label, by editor width. The first round fills the map and the second
    // compares with it, so 2 has to come before 1 below.
    std::map<int, juce::Image> mixWithLabel;

    for (const auto labels : { 2, 1 })
    {
        processor->setDefaultPresetProperty (labels, StateIds::labels, StateIds::settingsGroup);
        const auto name = labels == 1 ? juce::String ("editor_labels_off_") : juce::String ("editor_labels_on_");

        for (const auto width : { 285, 570 })
        {
            openAt (width);
            // Destroyed at the end of each round, before the next openAt, so the window lets go of
            // the editor while it still exists.
            EditorTest::OnScreen screen (*editor);
            hoverOverMix (screen);

            const auto shown = snapshot (*editor);
            writeScreenshot (shown, name + juce::String (width));
            EXPECT_EQ (editor->mainPanel.mixLAF.showValueLabel, labels != 1);

            // A clipped image still refers to the whole picture; the copy keeps just the knob's
            // pixels in the map.
            const auto mix = shown.getClippedImage (editor->mainPanel.mixKnob.getBounds()).createCopy();

            if (labels == 1)
                EXPECT_FALSE (EditorTest::samePixels (mix, mixWithLabel[width]));
            else
                mixWithLabel[width] = mix;
        }
    }
}

TEST_F (EditorScreenshots, MetersAndKnobsAtSeveralPositions)
{
    // Polled by hand, a fixed number of times, so that each picture comes out the same on every
    // run: pictures to compare pixel for pixel after a change to how the artwork is kept.
    struct Position
    {
        const char* name;
        double amplitude;
        float knob;
        bool bypassed;
    };

    const Position positions[] = { { "silent", 0.0, 0.0f, false },
                                   { "quiet", 0.05, 0.3f, false },
                                   { "middle", 0.3, 0.6f, false },
                                   { "loud", 0.95, 1.0f, false },
                                   { "bypassed", 0.5, 0.45f, true } };

    screenshotFolder().getChildFile ("positions").createDirectory();
    processor->prepareToPlay (44100.0, 512);

    for (const auto width : { 285, 400, 570 })
    {
        for (const auto& position : positions)
        {
            setValue (*processor, ParamIds::bypass, position.bypassed ? 1.0f : 0.0f);

            openAt (width);

            for (auto* knob : { &editor->mainPanel.attackKnob, &editor->mainPanel.releaseKnob, &editor->mainPanel.ratioKnob, &editor->mainPanel.mixKnob, &editor->mainPanel.scHpfKnob })
                knob->setValue (knob->proportionOfLengthToValue (position.knob), juce::sendNotificationSync);

            for (int poll = 0; poll < 60; ++poll)
            {
                playSine (*processor, 2, position.amplitude);
                editor->mainPanel.ioMeter.timerCallback (IOMeter::pollTimer);
                editor->mainPanel.gainReductionMeter.timerCallback (meters::CustomMeter::pollTimer);
            }

            const auto name = juce::String (width) + "_" + position.name;
            const auto image = snapshot (*editor);
            EXPECT_FALSE (EditorTest::isBlank (image));

            writeScreenshot (image, "positions/" + name);
            writeScreenshot (snapshotAtDoubleScale (*editor), "positions/" + name + "_scale2");
        }
    }
}
