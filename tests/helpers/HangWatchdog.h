#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <mutex>
#include <thread>

/** Fails a call that does not return in time, without hanging the test run. The call runs on
    the test's own thread while the watchdog waits beside it; when time is up it records the
    hang and writes into the named pipe that the call may be waiting on, so that it returns.
    A call that still does not return (reading a device for ever) ends the test process.
*/
class HangWatchdog
{
public:
    explicit HangWatchdog (juce::File pipeToUnblock = {}, int timeoutMilliseconds = 1000);
    ~HangWatchdog();

    /** Stops watching; true when the call returned in time. */
    bool returnedInTime();

private:
    void watch();

    juce::File pipe;
    int timeout;
    std::mutex mutex;
    std::condition_variable stopped;
    bool done = false;
    bool hung = false;
    std::thread thread;
};
