#include "WebEngineProcess.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <set>

namespace
{
// JUCE starts its helper with this argument, followed by the helper's ends of
// the two pipes: the one it reads commands from, then the one it replies on.
constexpr auto helperMarker = "--juce-gtkwebkitfork-child";

std::set<int> childProcesses()
{
    std::set<int> children;
    const auto self = getpid();
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // The command name in parentheses may itself hold spaces and parentheses.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        if (fields.size() > 2 && fields[2].getIntValue() == self)
            children.insert (entry.getFile().getFileName().getIntValue());
    }
    return children;
}

juce::StringArray commandLineOf (int processId)
{
    juce::MemoryBlock raw;
    juce::File ("/proc/" + juce::String (processId) + "/cmdline").loadFileAsData (raw);
    raw.append ("", 1);

    // The arguments are separated by null characters, where a String would end.
    juce::StringArray arguments;
    const auto* text = static_cast<const char*> (raw.getData());
    for (size_t start = 0; start < raw.getSize();)
    {
        const juce::String argument (juce::CharPointer_UTF8 (text + start));
        start += static_cast<size_t> (argument.getNumBytesAsUTF8()) + 1;
        arguments.add (argument);
    }
    return arguments;
}

// The helper's end of a pipe, opened anew from this process: another end of
// the same pipe, which stays open for as long as this process holds it.
int openHelperPipe (int processId, const juce::String& helperDescriptor, int mode)
{
    const auto path = "/proc/" + juce::String (processId) + "/fd/" + helperDescriptor;
    return open (path.toRawUTF8(), mode | O_NONBLOCK | O_CLOEXEC);
}
} // namespace

std::unique_ptr<WebEngineProcess> WebEngineProcess::startedBy (const std::function<void()>& createView)
{
    const auto before = childProcesses();
    createView();

    for (const auto child : childProcesses())
    {
        if (before.contains (child))
            continue;

        const auto arguments = commandLineOf (child);
        const auto marker = arguments.indexOf (helperMarker);
        if (marker < 0 || marker + 2 >= arguments.size())
            continue;

        // Readable once the helper has exited, without collecting its status,
        // which JUCE does when the view is deleted.
        const auto helperExitFd = static_cast<int> (syscall (SYS_pidfd_open, child, 0));
        const auto repliesWriteEnd = openHelperPipe (child, arguments[marker + 2], O_WRONLY);
        const auto commandsReadEnd = openHelperPipe (child, arguments[marker + 1], O_RDONLY);
        const auto wakeFd = eventfd (0, EFD_CLOEXEC);
        if (helperExitFd >= 0 && repliesWriteEnd >= 0 && commandsReadEnd >= 0 && wakeFd >= 0)
            return std::unique_ptr<WebEngineProcess> (new WebEngineProcess (helperExitFd, repliesWriteEnd, commandsReadEnd, wakeFd));

        for (const auto descriptor : { helperExitFd, repliesWriteEnd, commandsReadEnd, wakeFd })
            if (descriptor >= 0)
                close (descriptor);
    }
    return nullptr;
}

namespace
{
// Waits until one of the descriptors can be read; false when the wait failed.
bool waitForEither (int first, int second)
{
    std::array<pollfd, 2> descriptors { { { first, POLLIN, 0 }, { second, POLLIN, 0 } } };
    while (poll (descriptors.data(), descriptors.size(), -1) < 0)
        if (errno != EINTR)
            return false;
    return true;
}

bool isReadable (int descriptor)
{
    pollfd query { descriptor, POLLIN, 0 };
    return poll (&query, 1, 0) > 0;
}
} // namespace

WebEngineProcess::WebEngineProcess (int helperExitFdToWatch, int repliesWriteEndToHold, int commandsReadEndToHold, int wakeFdToWatch)
    : helperExitFd (helperExitFdToWatch),
      repliesWriteEnd (repliesWriteEndToHold),
      commandsReadEnd (commandsReadEndToHold),
      wakeFd (wakeFdToWatch),
      drainer ([this]
               {
                   dropCommandsOnceStopped();
               })
{
}

WebEngineProcess::~WebEngineProcess()
{
    const std::uint64_t wake = 1;
    [[maybe_unused]] const auto written = write (wakeFd, &wake, sizeof (wake));
    drainer.join();
    for (const auto descriptor : { helperExitFd, repliesWriteEnd, commandsReadEnd, wakeFd })
        close (descriptor);
}

void WebEngineProcess::dropCommandsOnceStopped()
{
    if (! waitForEither (helperExitFd, wakeFd) || isReadable (wakeFd))
        return;

    stopped = true;
    std::array<char, 4096> unread;
    while (waitForEither (commandsReadEnd, wakeFd) && ! isReadable (wakeFd))
    {
        // No end-of-file while JUCE holds its end; should it let go, there is nothing left to drop.
        ssize_t got = 0;
        while ((got = read (commandsReadEnd, unread.data(), unread.size())) > 0)
        {
        }
        if (got == 0)
            return;
    }
}
#else
std::unique_ptr<WebEngineProcess> WebEngineProcess::startedBy (const std::function<void()>& createView)
{
    createView();
    return nullptr;
}

WebEngineProcess::~WebEngineProcess() = default;
#endif
