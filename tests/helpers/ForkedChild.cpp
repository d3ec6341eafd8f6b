#include "helpers/ForkedChild.h"

#include <cerrno>
#include <grp.h>
#include <sys/wait.h>
#include <typeinfo>
#include <unistd.h>

namespace ForkedChild
{
bool canActAsOrdinaryUser()
{
    return ::geteuid() == 0;
}

juce::String run (const std::function<juce::String()>& step, int asUser)
{
    int channel[2];

    if (::pipe (channel) != 0)
        return "no pipe for the child";

    const auto child = ::fork();

    if (child == 0)
    {
        ::close (channel[0]);
        juce::String complaints;

        // whatever the step does, the child never returns into the test runner that it forked from
        try
        {
            if (asUser >= 0 && (::setgroups (0, nullptr) != 0 || ::setgid ((gid_t) asUser) != 0 || ::setuid ((uid_t) asUser) != 0))
                complaints = "could not become user " + juce::String (asUser);
            else
                complaints = step();
        }
        catch (const std::exception& e)
        {
            complaints = juce::String ("the step threw ") + typeid (e).name() + "\n";
        }
        catch (...)
        {
            ::_exit (2);
        }

        const auto* text = complaints.toRawUTF8();
        const auto size = complaints.getNumBytesAsUTF8();
        const auto written = ::write (channel[1], text, size);
        ::_exit (written == (ssize_t) size ? 0 : 1);
    }

    ::close (channel[1]);

    if (child < 0)
    {
        ::close (channel[0]);
        return "could not fork";
    }

    juce::MemoryOutputStream output;
    char buffer[4096];

    for (ssize_t got; (got = ::read (channel[0], buffer, sizeof (buffer))) != 0;)
        if (got > 0)
            output.write (buffer, (size_t) got);
        else if (errno != EINTR)
            break;

    ::close (channel[0]);
    int status = 0;
    ::waitpid (child, &status, 0);

    if (WIFSIGNALED (status))
        return output.toUTF8() + "the child was ended by signal " + juce::String (WTERMSIG (status));

    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return output.toUTF8() + "the child failed";

    return output.toUTF8();
}
} // namespace ForkedChild
