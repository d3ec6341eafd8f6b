#include "engine/dsp/HalfBandOversampler.h"

#include "engine/dsp/SimdDispatch.h"

#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if MARVOLT_AVX2_AVAILABLE
#include <immintrin.h>
#endif

namespace
{
/** Two channels' values side by side: one SSE2 register where there is one. */
struct Lanes
{
#if defined(__SSE2__)
    __m128d v;

    static Lanes zero() noexcept { return { _mm_setzero_pd() }; }
    static Lanes of (double first, double second) noexcept { return { _mm_set_pd (second, first) }; }
    static Lanes all (double value) noexcept { return { _mm_set1_pd (value) }; }
    double first() const noexcept { return _mm_cvtsd_f64 (v); }
    double second() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }
    friend Lanes operator+ (Lanes a, Lanes b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend Lanes operator* (Lanes a, Lanes b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
#else
    double a, b;

    static Lanes zero() noexcept { return { 0.0, 0.0 }; }
    static Lanes of (double first, double second) noexcept { return { first, second }; }
    static Lanes all (double value) noexcept { return { value, value }; }
    double first() const noexcept { return a; }
    double second() const noexcept { return b; }
    friend Lanes operator+ (Lanes x, Lanes y) noexcept { return { x.a + y.a, x.b + y.b }; }
    friend Lanes operator* (Lanes x, Lanes y) noexcept { return { x.a * y.a, x.b * y.b }; }
#endif
};

/** The last M samples of one input stream, oldest first, without shifting: a ring written
    twice (at i and i + M), so that the window always lies side by side in memory. One slot
    more at 2M holds the second of two samples pushed across the wrap, so that its window too
    follows the first one's.

    The designs give an even M, and a cleared ring starts as if its last slot had just been
    written: pairs pushed from there never straddle the wrap. After an odd block they do, once
    per M samples.
*/
class History
{
public:
    void resize (size_t length)
    {
        size = length;
        values.assign (2 * length + 1, Lanes::zero());
        newest = size - 1;
    }

    void clear() noexcept
    {
        std::fill (values.begin(), values.end(), Lanes::zero());
        newest = size - 1;
    }

    /** How many pairs can be pushed in a row before one wraps between its two samples, which
        finishPushTwo<true> then completes.
    */
    size_t pairsBeforeWrap() const noexcept
    {
        const auto slotsLeft = size - 1 - newest;

        if (slotsLeft % 2 != 0)
            return slotsLeft / 2;

        // the pair that fills the last slot wraps cleanly, and an even ring stays in step
        return size % 2 == 0 ? std::numeric_limits<size_t>::max() : slotsLeft / 2 + 1;
    }

    /** Adds two samples and returns the first one's window, followed in memory by the second
        sample, so that both windows can be read as one. The second sample's other copy would
        overwrite the first window's oldest sample: finishPushTwo writes it once the windows
        have been read (acrossWrap: the second sample went past the ring's end, to slot 0).
    */
    const Lanes* pushTwo (Lanes first, Lanes second) noexcept
    {
        const auto* window = push (first);
        ++newest;
        values[newest + size] = second;
        return window;
    }

    template <bool acrossWrap>
    void finishPushTwo() noexcept
    {
        values[newest] = values[newest + size];

        // the second sample's slot is 0, whose lower copy no window reaches
        if constexpr (acrossWrap)
            newest = 0;
    }

    /** Adds a sample and returns the window: [0] the oldest, [M - 1] this one. */
    const Lanes* push (Lanes x) noexcept
    {
        newest = newest + 1 == size ? 0 : newest + 1;
        values[newest] = x;
        values[newest + size] = x;
        return values.data() + newest + 1;
    }

private:
    std::vector<Lanes> values;
    size_t size = 1, newest = 0;
};

/** A half-band design as the framework stores it, and the sum over its symmetric pairs of
    non-zero taps in the framework's order.
*/
struct HalfBandDesign
{
    std::vector<double> taps; ///< N raw coefficients
    size_t numTaps = 0, half = 0, numPairs = 0, historyLength = 0, centre = 0;
    std::vector<Lanes> pairTaps;
    std::vector<double> pairTapsFourTimes; // each pair tap four times over, for four lanes
    Lanes centreTap {};
    double centreTapValue = 0.0;

    bool design (double transitionWidth, double stopbandDb)
    {
        auto coefficients = juce::dsp::FilterDesign<double>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
        numTaps = coefficients->getFilterOrder() + 1;
        taps.assign (coefficients->getRawCoefficients(), coefficients->getRawCoefficients() + numTaps);

        // the layout the sums below rely on: an odd length whose centre tap falls on an input
        half = numTaps / 2;
        historyLength = (numTaps + 1) / 2;
        numPairs = (half + 1) / 2;
        centre = (half + 1) / 2;

        pairTaps.clear();
        pairTapsFourTimes.clear();

        for (size_t j = 0; j < numPairs; ++j)
        {
            pairTaps.push_back (Lanes::all (taps[2 * j]));
            pairTapsFourTimes.insert (pairTapsFourTimes.end(), 4, taps[2 * j]);
        }

        centreTap = Lanes::all (taps[half]);
        centreTapValue = taps[half];
        return numTaps % 4 == 3;
    }

    /** Σ (oldest + newest) × tap, pair by pair from the outside in. */
    Lanes convolve (const Lanes* window) const noexcept
    {
        auto sum = Lanes::zero();

        for (size_t j = 0; j < numPairs; ++j)
            sum = sum + (window[j] + window[historyLength - 1 - j]) * pairTaps[j];

        return sum;
    }

#if MARVOLT_AVX2_AVAILABLE
    /** convolve for two windows in a row at once: `window` and the one a push later, which
        starts one sample further on. Lanes 0 and 1 are the first window's, 2 and 3 the second's;
        each lane sums the same products in the same order as convolve.
    */
    MARVOLT_TARGET_AVX2 __m256d convolveTwo (const Lanes* window) const noexcept
    {
        const auto* oldest = reinterpret_cast<const double*> (window);
        const auto* newest = oldest + 2 * (historyLength - 1);
        const auto* tap = pairTapsFourTimes.data();
        const auto* const lastTaps = tap + 4 * numPairs;
        auto sum = _mm256_setzero_pd();

        // two pairs a step, still one after the other into the one sum
        for (; tap + 8 <= lastTaps; tap += 8, oldest += 4, newest -= 4)
        {
            sum = _mm256_add_pd (sum, _mm256_mul_pd (_mm256_add_pd (_mm256_loadu_pd (oldest), _mm256_loadu_pd (newest)), _mm256_loadu_pd (tap)));
            sum = _mm256_add_pd (sum, _mm256_mul_pd (_mm256_add_pd (_mm256_loadu_pd (oldest + 2), _mm256_loadu_pd (newest - 2)), _mm256_loadu_pd (tap + 4)));
        }

        if (tap != lastTaps)
            sum = _mm256_add_pd (sum, _mm256_mul_pd (_mm256_add_pd (_mm256_loadu_pd (oldest), _mm256_loadu_pd (newest)), _mm256_loadu_pd (tap)));

        return sum;
    }
#endif
};
} // namespace

//==============================================================================
struct HalfBandOversampler::Stage
{
    HalfBandDesign up, down;
    History upHistory, downHistory;
    std::vector<Lanes> centreDelay; // the odd input stream of the way down
    size_t centreDelayPosition = 0;
    juce::AudioBuffer<double> output; // the two lanes at this stage's rate, and a spare

    bool design (size_t index)
    {
        // the framework's maximum-quality settings for stage `index` (single precision, as it
        // computes them)
        const auto first = index == 0 ? 0.5f : 1.0f;
        const auto usableUp = up.design ((double) (0.10f * first), (double) (-90.0f + 10.0f * (float) index));
        const auto usableDown = down.design ((double) (0.12f * first), (double) (-75.0f + 10.0f * (float) index));

        upHistory.resize (up.historyLength);
        downHistory.resize (down.historyLength);
        centreDelay.assign (down.half / 2 + 1, Lanes::zero());
        return usableUp && usableDown;
    }

    void reset() noexcept
    {
        upHistory.clear();
        downHistory.clear();
        std::fill (centreDelay.begin(), centreDelay.end(), Lanes::zero());
        centreDelayPosition = 0;
        output.clear();
    }

    /** n samples of in0/in1 to 2n samples of the output buffer. */
    void processUp (const double* in0, const double* in1, size_t n) noexcept
    {
        for (size_t i = 0; i < n; ++i)
            upOne (in0, in1, i);
    }

    /** 2n samples of in0/in1 to n samples of out0/out1. */
    void processDown (const double* in0, const double* in1, double* out0, double* out1, size_t n) noexcept
    {
        for (size_t i = 0; i < n; ++i)
            downOne (in0, in1, out0, out1, i);
    }

    // The branch of the even outputs is the symmetric sum; the odd outputs are the centre tap
    // times a delayed input.
    void upOne (const double* in0, const double* in1, size_t i) noexcept
    {
        auto* out0 = output.getWritePointer (0);
        auto* out1 = output.getWritePointer (1);
        const auto* window = upHistory.push (Lanes::all (2.0) * Lanes::of (in0[i], in1[i]));
        const auto even = up.convolve (window);
        const auto odd = window[up.centre] * up.centreTap;

        out0[2 * i] = even.first();
        out1[2 * i] = even.second();
        out0[2 * i + 1] = odd.first();
        out1[2 * i + 1] = odd.second();
    }

    void downOne (const double* in0, const double* in1, double* out0, double* out1, size_t i) noexcept
    {
        const auto* window = downHistory.push (Lanes::of (in0[2 * i], in1[2 * i]));
        auto y = down.convolve (window);

        auto& delayed = centreDelay[centreDelayPosition];
        y = y + delayed * down.centreTap;
        delayed = Lanes::of (in0[2 * i + 1], in1[2 * i + 1]);
        advanceCentreDelay();

        out0[i] = y.first();
        out1[i] = y.second();
    }

    void advanceCentreDelay() noexcept
    {
        centreDelayPosition = centreDelayPosition + 1 == centreDelay.size() ? 0 : centreDelayPosition + 1;
    }

#if MARVOLT_AVX2_AVAILABLE
    // Two input samples (up) or two output samples (down) per step, both channels of both in
    // one four-double register; the pair that wraps the history ring is found once per run of
    // pairs, not tested for at each. An odd last sample steps alone.
    MARVOLT_TARGET_AVX2 void processUpTwoAtATime (const double* in0, const double* in1, size_t n) noexcept
    {
        auto* out0 = output.getWritePointer (0);
        auto* out1 = output.getWritePointer (1);
        const auto centreTap = _mm256_set1_pd (up.centreTapValue);
        size_t i = 0;

        while (n - i >= 2)
        {
            for (auto pairs = juce::jmin ((n - i) / 2, upHistory.pairsBeforeWrap()); pairs > 0; --pairs, i += 2)
                upTwo<false> (in0, in1, out0, out1, i, centreTap);

            if (n - i >= 2)
            {
                upTwo<true> (in0, in1, out0, out1, i, centreTap);
                i += 2;
            }
        }

        if (i < n)
            upOne (in0, in1, i);
    }

    MARVOLT_TARGET_AVX2 void processDownTwoAtATime (const double* in0, const double* in1, double* out0, double* out1, size_t n) noexcept
    {
        const auto centreTap = _mm256_set1_pd (down.centreTapValue);
        size_t i = 0;

        while (n - i >= 2)
        {
            for (auto pairs = juce::jmin ((n - i) / 2, downHistory.pairsBeforeWrap()); pairs > 0; --pairs, i += 2)
                downTwo<false> (in0, in1, out0, out1, i, centreTap);

            if (n - i >= 2)
            {
                downTwo<true> (in0, in1, out0, out1, i, centreTap);
                i += 2;
            }
        }

        if (i < n)
            downOne (in0, in1, out0, out1, i);
    }

    template <bool acrossWrap>
    MARVOLT_TARGET_AVX2 void upTwo (const double* in0, const double* in1, double* out0, double* out1, size_t i, __m256d centreTap) noexcept
    {
        const auto two = Lanes::all (2.0);
        const auto* window = upHistory.pushTwo (two * Lanes::of (in0[i], in1[i]), two * Lanes::of (in0[i + 1], in1[i + 1]));
        const auto even = up.convolveTwo (window);
        const auto odd = _mm256_mul_pd (_mm256_loadu_pd (reinterpret_cast<const double*> (window + up.centre)), centreTap);
        upHistory.finishPushTwo<acrossWrap>();

        // {even, odd} of the first sample, then of the second, for each channel
        _mm256_storeu_pd (out0 + 2 * i, _mm256_unpacklo_pd (even, odd));
        _mm256_storeu_pd (out1 + 2 * i, _mm256_unpackhi_pd (even, odd));
    }

    template <bool acrossWrap>
    MARVOLT_TARGET_AVX2 void downTwo (const double* in0, const double* in1, double* out0, double* out1, size_t i, __m256d centreTap) noexcept
    {
        const auto* window = downHistory.pushTwo (Lanes::of (in0[2 * i], in1[2 * i]), Lanes::of (in0[2 * i + 2], in1[2 * i + 2]));
        const auto sum = down.convolveTwo (window);
        downHistory.finishPushTwo<acrossWrap>();

        auto& firstDelayed = centreDelay[centreDelayPosition];
        advanceCentreDelay();
        auto& secondDelayed = centreDelay[centreDelayPosition];
        advanceCentreDelay();

        const auto y = _mm256_add_pd (sum, _mm256_mul_pd (_mm256_set_m128d (secondDelayed.v, firstDelayed.v), centreTap));
        firstDelayed = Lanes::of (in0[2 * i + 1], in1[2 * i + 1]);
        secondDelayed = Lanes::of (in0[2 * i + 3], in1[2 * i + 3]);

        const auto first = _mm256_castpd256_pd128 (y);
        const auto second = _mm256_extractf128_pd (y, 1);
        _mm_storeu_pd (out0 + i, _mm_unpacklo_pd (first, second));
        _mm_storeu_pd (out1 + i, _mm_unpackhi_pd (first, second));
    }
#endif
};

//==============================================================================
HalfBandOversampler::HalfBandOversampler (int numStages)
{
    for (int index = 0; index < numStages; ++index)
    {
        stages.push_back (std::make_unique<Stage>());
        usable = stages.back()->design ((size_t) index) && usable;
    }
}

HalfBandOversampler::~HalfBandOversampler() = default;

void HalfBandOversampler::prepare (int maximumBlockSize)
{
    auto length = juce::jmax (1, maximumBlockSize);

    for (auto& stage : stages)
    {
        length *= 2;
        stage->output.setSize (3, length); // two lanes and a spare channel for a mono way down
    }

    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& stage : stages)
        stage->reset();
}

juce::dsp::AudioBlock<double> HalfBandOversampler::processUp (const juce::dsp::AudioBlock<const double>& input) noexcept
{
    numChannelsUp = juce::jlimit ((size_t) 1, (size_t) 2, input.getNumChannels());
    const auto n = input.getNumSamples();

    // a single channel runs in both lanes; the second lane's result is not used
    const double* in0 = input.getChannelPointer (0);
    const double* in1 = input.getNumChannels() > 1 ? input.getChannelPointer (1) : in0;

#if MARVOLT_AVX2_AVAILABLE
    if (SimdDispatch::useAvx2())
        upTwoAtATime (in0, in1, n);
    else
#endif
        upOneAtATime (in0, in1, n);

    return juce::dsp::AudioBlock<double> (stages.back()->output).getSubsetChannelBlock (0, numChannelsUp).getSubBlock (0, n << stages.size());
}

void HalfBandOversampler::processDown (const juce::dsp::AudioBlock<double>& output) noexcept
{
#if MARVOLT_AVX2_AVAILABLE
    if (SimdDispatch::useAvx2())
    {
        downTwoAtATime (output);
        return;
    }
#endif

    downOneAtATime (output);
}

//==============================================================================
void HalfBandOversampler::upOneAtATime (const double* in0, const double* in1, size_t n) noexcept
{
    for (auto& stage : stages)
    {
        jassert ((int) (2 * n) <= stage->output.getNumSamples());
        stage->processUp (in0, in1, n);
        in0 = stage->output.getReadPointer (0);
        in1 = stage->output.getReadPointer (1);
        n *= 2;
    }
}

void HalfBandOversampler::downOneAtATime (const juce::dsp::AudioBlock<double>& output) noexcept
{
    for (auto s = stages.size(); s-- > 0;)
    {
        auto& stage = *stages[s];
        const auto target = downTarget (s, output);
        stage.processDown (stage.output.getReadPointer (0), stage.output.getReadPointer (1), target.first, target.second, output.getNumSamples() << s);
    }
}

#if MARVOLT_AVX2_AVAILABLE
// The same walks through the stages, compiled for AVX2 so that each stage's loop joins them
// rather than being called once per stage.
MARVOLT_TARGET_AVX2 void HalfBandOversampler::upTwoAtATime (const double* in0, const double* in1, size_t n) noexcept
{
    for (auto& stage : stages)
    {
        jassert ((int) (2 * n) <= stage->output.getNumSamples());
        stage->processUpTwoAtATime (in0, in1, n);
        in0 = stage->output.getReadPointer (0);
        in1 = stage->output.getReadPointer (1);
        n *= 2;
    }
}

MARVOLT_TARGET_AVX2 void HalfBandOversampler::downTwoAtATime (const juce::dsp::AudioBlock<double>& output) noexcept
{
    for (auto s = stages.size(); s-- > 0;)
    {
        auto& stage = *stages[s];
        const auto target = downTarget (s, output);
        stage.processDownTwoAtATime (stage.output.getReadPointer (0), stage.output.getReadPointer (1), target.first, target.second, output.getNumSamples() << s);
    }
}
#endif

std::pair<double*, double*> HalfBandOversampler::downTarget (size_t stageIndex, const juce::dsp::AudioBlock<double>& output) noexcept
{
    if (stageIndex > 0)
    {
        auto& below = stages[stageIndex - 1]->output;
        return { below.getWritePointer (0), below.getWritePointer (1) };
    }

    if (output.getNumChannels() > 1)
        return { output.getChannelPointer (0), output.getChannelPointer (1) };

    // one channel: the second lane lands in the spare channel
    return { output.getChannelPointer (0), stages[0]->output.getWritePointer (2) };
}
