/*
 * Runs a timed wait on a second thread while the test's own thread makes the call. returnedInTime
 * sets done under the mutex, wakes that thread and joins it, so reading hung afterwards needs no
 * lock. A second call, such as the destructor's, finds nothing to join and gives the same answer.
 */
#include "helpers/HangWatchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

HangWatchdog::HangWatchdog (juce::File pipeToUnblock, int timeoutMilliseconds)
    : pipe (std::move (pipeToUnblock))
    , timeout (timeoutMilliseconds)
    , thread ([this]
              { watch(); })
{
}

HangWatchdog::~HangWatchdog()
{
    returnedInTime();
}

bool HangWatchdog::returnedInTime()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        done = true;
    }

    stopped.notify_all();

    if (thread.joinable())
        thread.join();

    return ! hung;
}

void HangWatchdog::watch()
{
    std::unique_lock<std::mutex> lock (mutex);

    // The predicate also catches a done set before this wait began, when the notification had no
    // one to wake.
    if (stopped.wait_for (lock, std::chrono::milliseconds (timeout), [this]
                          { return done; }))
        return;

    hung = true;
    std::fprintf (stderr, "HangWatchdog: the call did not return within %d ms\n", timeout);

    // a reader waiting in open or read on the pipe gets a writer, a few bytes and the end
    if (pipe != juce::File())
    {
        // O_NONBLOCK makes open fail at once when no reader has the pipe open, where a plain open
        // would block the watchdog too.
        const auto fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

        if (fd >= 0)
        {
            [[maybe_unused]] const auto written = ::write (fd, "x", 1);
            ::close (fd);
        }
    }

    if (! stopped.wait_for (lock, std::chrono::milliseconds (3000), [this]
                            { return done; }))
    {
        std::fprintf (stderr, "HangWatchdog: the call still runs; ending the test process\n");
        std::fflush (stderr);
        std::_Exit (1);
    }
}
