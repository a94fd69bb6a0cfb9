#include "TestHost.h"

// After JUCE's headers: Xlib's macros (None, Bool, Window…) would clash with them.
#include <X11/Xlib.h>

#include <cstdio>

namespace halvorine::host
{
namespace
{
    int reportAndCarryOn (Display*, XErrorEvent* event)
    {
        // Windows that a plug-in or the web view destroy while the host still
        // holds them are routine during teardown; they are worth a line, not an exit.
        std::fprintf (stderr, "ignored X error %d (request %d.%d)\n", static_cast<int> (event->error_code), static_cast<int> (event->request_code), static_cast<int> (event->minor_code));
        return 0;
    }
} // namespace

void prepareX11()
{
    XInitThreads();
    XSetErrorHandler (reportAndCarryOn);
}
} // namespace halvorine::host
