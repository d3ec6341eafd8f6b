#include "engine/dsp/GainComputer.h"

GainComputer::GainComputer()
{
    detector.meanSquare = 1;
    detector.speed = 1000.0f;
    updateCoefficients();
}

void GainComputer::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = spec.sampleRate;
    detector.prepare (spec);
    updateCoefficients();
    detector.reset();
}

void GainComputer::updateCoefficients() noexcept
{
    detector.attackTime = attackTime;
    detector.releaseTime = releaseTime;
    detector.updateCoefficients();
}

double GainComputer::process (double detectorSample, double sample) noexcept
{
    lastGainDb = curveFor (detector.processSample (detectorSample));
    // A gain at the floor counts as silence; above it, -20 dB scales the sample by 0.1.
    return lastGainDb <= floorDb ? 0.0 : sample * (double) std::pow (10.0f, lastGainDb / 20.0f);
}

void GainComputer::analyse (const double* detectorSamples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    detector.resetIfNotFinite();
    lastGainDb = curveFor (detector.processBlock (detectorSamples, numSamples));
}

void GainComputer::analysePair (GainComputer& first, GainComputer& second, const double* firstSamples, const double* secondSamples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    first.detector.resetIfNotFinite();
    second.detector.resetIfNotFinite();
    LevelDetector::processPair (first.detector, second.detector, firstSamples, secondSamples, numSamples);
    first.lastGainDb = first.curveFor (first.detector.level());
    second.lastGainDb = second.curveFor (second.detector.level());
}

float GainComputer::curveFor (double level) const noexcept
{
    // The test keeps log10 away from zero, and levels under the floor are raised to it.
    const auto levelDb = level > 0.0 ? juce::jmax (20.0 * std::log10 (level), (double) floorDb) : (double) floorDb;

    // the curve runs in single precision, as it was voiced
    const auto overshoot = (float) (levelDb - threshold);
    const auto slope = (float) (1.0 / ratio - 1.0);
    const auto halfKnee = (float) (knee / 2.0);

    if (overshoot > halfKnee)
        return overshoot * slope;

    // With a ratio of 4 and a knee of 6, an overshoot of 3 gives 36 * -0.375 / 6 = -2.25, which
    // equals 3 * -0.75, so the pieces meet. A knee of 0 never gets here, so nothing is divided by
    // it.
    if (overshoot > -halfKnee)
        return (float) ((overshoot + halfKnee) * (overshoot + halfKnee) * (slope / 2.0f) / knee);

    return 0.0f;
}
