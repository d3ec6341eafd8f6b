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

    auto* entries = window.getRawDataPointer();
    auto sum = 0.0f;

    // shifted and summed oldest first in one pass, the sum in the same order as ever
    for (int i = 0; i < windowLength - 1; ++i)
    {
        entries[i] = entries[i + 1];
        sum += entries[i];
    }

    entries[windowLength - 1] = rmsDb;
    sum += rmsDb;

    const auto mean = (double) (sum / (float) windowLength);
    auto current = max.load();

    while (mean > current && ! max.compare_exchange_weak (current, mean))
    {
    }

    isNew = true;
}
