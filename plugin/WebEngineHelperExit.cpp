// JUCE runs the web view's engine in a helper process: this binary, started
// again (or loaded by JUCE's small launcher) with the argument below. When a
// view is deleted, JUCE asks the helper to quit, waits 1.5 s, then sends it
// SIGTERM and waits until waitpid reports a normal exit; a helper ended by
// the signal never reports one, and JUCE then calls waitpid in a loop for
// ever, hanging the host at full load. A busy machine is enough for the
// helper to miss the 1.5 s. So in the helper, SIGTERM ends the process
// normally.
//
// This runs from a static initialiser, so it is built into each format's
// binary itself: from the shared code library it would only be linked if
// something named it.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{
bool isWebEngineHelper()
{
    auto* file = std::fopen ("/proc/self/cmdline", "rb");
    if (file == nullptr)
        return false;

    char arguments[4096] {};
    const auto length = std::fread (arguments, 1, sizeof (arguments) - 1, file);
    std::fclose (file);

    for (size_t start = 0; start < length; start += std::strlen (arguments + start) + 1)
        if (std::strcmp (arguments + start, "--juce-gtkwebkitfork-child") == 0)
            return true;
    return false;
}

bool exitNormallyOnTermination()
{
    if (! isWebEngineHelper())
        return false;

    std::signal (SIGTERM, [] (int)
                 {
                     _exit (0);
                 });
    return true;
}

[[maybe_unused]] const bool helperExitsNormallyOnTermination = exitNormallyOnTermination();
} // namespace
