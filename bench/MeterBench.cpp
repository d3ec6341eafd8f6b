#include <benchmark/benchmark.h>

#include "editor/MeterTestSupport.h"
#include "editor/controls/Artwork.h"
#include "editor/controls/CustomMeter.h"
#include "editor/controls/IOMeter.h"
#include "engine/PluginProcessor.h"
#include "helpers/AllocationCounter.h"
#include "helpers/TemporaryHome.h"

// One poll of a meter and the repaint it asks for, at the meters' sizes in the 570 x 1104 editor,
// while music moves them: a level that wanders over 20 dB with a couple of dB of flutter per poll.
// Arguments: "panel" the editor's width (570 full size, 285 the size a new instance opens at);
// "whole" 0 paints the areas the meter asks for, 1 the whole meter after every poll (for
// comparison). IOMeterPollOpaque: the same with what lies behind the meter handed to it, as the
// editor does, so that it keeps a picture of its dial. "core_percent" is the share of one core the meter takes at its poll rate;
// "allocs_per_poll" counts heap allocations of the poll and its paint (most of them the
// renderer's and the text layout's), "of_them_before_paint" those of the poll and its repaint
// requests.
namespace
{
struct Music
{
    juce::Random random { 11 };
    int poll = 0;

    float rms()
    {
        ++poll;
        return -24.0f + 10.0f * std::sin (0.05f * (float) poll) + 4.0f * (random.nextFloat() - 0.5f);
    }

    float peak (float rms) { return rms + 6.0f + 4.0f * random.nextFloat(); }
};

struct Canvas
{
    explicit Canvas (juce::Component& c, bool whole)
        : component (c)
        , paintWhole (whole)
        , image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true)
        , recorder (MeterTest::RepaintRecorder::attachTo (c))
    {
        MeterTest::paintAreas (component, image, component.getLocalBounds());
    }

    void paintRequested()
    {
        if (paintWhole)
            MeterTest::paintAreas (component, image, component.getLocalBounds());
        else
            MeterTest::paintAreas (component, image, recorder.getAreas());

        recorder.clear();
    }

    juce::Component& component;
    const bool paintWhole;
    juce::Image image;
    MeterTest::RepaintRecorder& recorder;
};

void reportPerPoll (benchmark::State& state, double pollsPerSecond, std::size_t allocations, std::size_t pollAllocations)
{
    state.counters["core_percent"] = benchmark::Counter (1.0 / (pollsPerSecond * 100.0), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_poll"] = benchmark::Counter ((double) allocations / (double) state.iterations());
    state.counters["of_them_before_paint"] = benchmark::Counter ((double) pollAllocations / (double) state.iterations());
}

// The meter at its size in an editor of the benchmark's panel width, with its artwork loaded.
template <typename Meter>
void placeInPanel (Meter& meter, const benchmark::State& state, int fullSizeWidth, int fullSizeHeight)
{
    const auto scale = (float) state.range (0) / 570.0f;
    meter.setBounds (0, 0, (int) ((float) fullSizeWidth * scale), (int) ((float) fullSizeHeight * scale));
    meter.setVisible (true);
    meter.themeFlag = 1;
    meter.loadImages();
}

// One poll per iteration and the paint of what it asked for, with the allocations of both.
template <typename Poll>
void measurePolls (benchmark::State& state, juce::Component& meter, const Poll& pollOnce, double pollsPerSecond)
{
    Canvas canvas (meter, state.range (1) != 0);
    std::size_t allocations = 0, pollAllocations = 0;

    for (auto _ : state)
    {
        const AllocationCounter::ScopedCount count;
        pollOnce();
        pollAllocations += count.allocations();
        canvas.paintRequested();
        allocations += count.allocations();
    }

    reportPerPoll (state, pollsPerSecond, allocations, pollAllocations);
}

void pollIOMeter (benchmark::State& state, bool withBackdrop)
{
    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (Artwork::typeface());

    PluginProcessor processor;
    Music music;
    float inRms = -60.0f, outRms = -60.0f;
    IOMeter meter (
        processor,
        [&]
        { return inRms = music.rms(); },
        [&]
        { return music.peak (inRms); },
        [&]
        { return outRms = inRms - 3.0f; },
        [&]
        { return music.peak (outRms); });

    meter.stopTimer (IOMeter::pollTimer);
    placeInPanel (meter, state, 482, 256);

    // as in the editor, which hands the meter what lies behind it: opaque, it keeps a picture of
    // its dial and copies it
    if (withBackdrop)
    {
        juce::Image behind (juce::Image::RGB, meter.getWidth(), meter.getHeight(), false);
        behind.clear (behind.getBounds(), juce::Colours::darkgrey);
        meter.setBackdrop (behind);
    }

    const auto pollOnce = [&]
    {
        meter.timerCallback (IOMeter::pollTimer);

        // The holds end now and then, as they do while music plays.
        if (music.poll % 33 == 0)
            for (const auto timer : { IOMeter::inputRmsHoldTimer, IOMeter::inputPeakHoldTimer })
                meter.timerCallback (timer);

        if (music.poll % 27 == 0)
            for (const auto timer : { IOMeter::outputRmsHoldTimer, IOMeter::outputPeakHoldTimer })
                meter.timerCallback (timer);
    };

    measurePolls (state, meter, pollOnce, 1000.0 / IOMeter::pollIntervalMs);
}

void IOMeterPoll (benchmark::State& state)
{
    pollIOMeter (state, false);
}

void IOMeterPollOpaque (benchmark::State& state)
{
    pollIOMeter (state, true);
}

void GainReductionMeterPoll (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (Artwork::typeface());

    Music music;
    meters::CustomMeter meter ([&]
                               { return juce::jmax (0.0f, 24.0f + music.rms()) * 0.6f; },
                               0.9f,
                               []
                               { return false; });
    meter.stopTimer (meters::CustomMeter::pollTimer);
    placeInPanel (meter, state, 500, 57);

    const auto pollOnce = [&]
    {
        meter.timerCallback (meters::CustomMeter::pollTimer);

        // The hold ends now and then, as it does while music plays.
        if (music.poll % 18 == 0)
            meter.timerCallback (meters::CustomMeter::holdTimer);
    };

    measurePolls (state, meter, pollOnce, 1000.0 / meters::CustomMeter::pollIntervalMs);
}
} // namespace

BENCHMARK (IOMeterPoll)->ArgNames ({ "panel", "whole" })->ArgsProduct ({ { 570, 285 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (IOMeterPollOpaque)->ArgNames ({ "panel", "whole" })->ArgsProduct ({ { 570, 285 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (GainReductionMeterPoll)->ArgNames ({ "panel", "whole" })->ArgsProduct ({ { 570, 285 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
