#pragma once

/** Runs the message thread's queue from a test (timers, asynchronous notifications, pop-up
    menus and their callbacks), as a host's event loop would.
*/
class MessageLoop
{
public:
    /** Delivers every message that arrives within the given time. */
    static void runFor (int milliseconds);

    /** Delivers messages until the condition holds or the time is up; returns the condition. */
    template <typename Condition>
    static bool runUntil (Condition&& condition, int timeoutMilliseconds = 2000)
    {
        for (int waited = 0; ! condition() && waited < timeoutMilliseconds; waited += step)
            runFor (step);

        return condition();
    }

private:
    static constexpr int step = 5;
};
