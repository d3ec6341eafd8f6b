#include "engine/AveragedLevel.h"

namespace
{
// room for the longest window, so that pushing never allocates
constexpr int longestWindow = 16;
} // namespace

AveragedLevel::AveragedLevel()
{
    window.ensureStorageAllocated (longestWindow);
}

void AveragedLevel::prepare (int length)
{
    windowLength = juce::jlimit (1, longestWindow, length);
    window.clearQuick();

    for (int i = 0; i < windowLength; ++i)
        window.add (0.0f);
}

void AveragedLevel::push (float rmsDb) noexcept
{
    // a window that was never prepared grows, the entries it lacked counting as 0 dB
    while (window.size() < windowLength)
        window.insert (0, 0.0f);

    for (int i = 0; i < windowLength - 1; ++i)
        window.setUnchecked (i, window.getUnchecked (i + 1));

    window.setUnchecked (windowLength - 1, rmsDb);

    auto sum = 0.0f;
    for (int i = 0; i < windowLength; ++i)
        sum += window.getUnchecked (i);

    const auto mean = (double) (sum / (float) windowLength);
    auto current = max.load();

    while (mean > current && ! max.compare_exchange_weak (current, mean))
    {
    }

    isNew = true;
}
