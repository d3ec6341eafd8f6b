#include "engine/dsp/LevelDetector.h"

LevelDetector::LevelDetector()
    : attackCoeff (DetectorBallistics::coefficientFor (k, attackTime))
    , releaseCoeff (DetectorBallistics::coefficientFor (k, releaseTime))
{
}

void LevelDetector::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = spec.sampleRate;
    updateCoefficients();
    reset();
}

void LevelDetector::updateCoefficients() noexcept
{
    k = DetectorBallistics::scaleFor (speed, sampleRate);
    attackCoeff = DetectorBallistics::coefficientFor (k, attackTime);
    releaseCoeff = DetectorBallistics::coefficientFor (k, releaseTime);
}
