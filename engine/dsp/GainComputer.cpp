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
    const auto level = detector.processSample (detectorSample);
    const auto levelDb = level > 0.0 ? juce::jmax (20.0 * std::log10 (level), (double) floorDb) : (double) floorDb;

    // the curve runs in single precision, as it was voiced
    const auto overshoot = (float) (levelDb - threshold);
    const auto slope = (float) (1.0 / ratio - 1.0);
    const auto halfKnee = (float) (knee / 2.0);

    auto gainDb = 0.0f;

    if (overshoot > halfKnee)
        gainDb = overshoot * slope;
    else if (overshoot > -halfKnee)
        gainDb = (float) ((overshoot + halfKnee) * (overshoot + halfKnee) * (slope / 2.0f) / knee);

    lastGainDb = gainDb;

    return gainDb <= floorDb ? 0.0 : sample * (double) std::pow (10.0f, gainDb / 20.0f);
}
