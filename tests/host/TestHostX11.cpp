#include "TestHost.h"

// After JUCE's headers: Xlib's macros (None, Bool, Window…) would clash with them.
#include <X11/Xlib.h>

#include <cstdio>
#include <vector>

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

namespace
{
    std::vector<::Window> childrenOf (Display* display, ::Window window)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        std::vector<::Window> result;
        if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
        {
            result.assign (children, children + count);
            XFree (children);
        }
        return result;
    }

    template <typename Action>
    std::vector<unsigned long> withWindowsBelow (unsigned long window, int depth, Action&& action)
    {
        std::vector<unsigned long> found;
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return found;

        std::vector<::Window> level { window };
        for (int i = 0; i < depth; ++i)
        {
            std::vector<::Window> below;
            for (const auto w : level)
                for (const auto child : childrenOf (display, w))
                    below.push_back (child);
            level = below;
        }
        for (const auto w : level)
            if (action (display, w))
                found.push_back (w);
        XSync (display, False);
        XCloseDisplay (display);
        return found;
    }
} // namespace

std::vector<unsigned long> windowsBelow (unsigned long window, int depth, bool viewableOnly)
{
    return withWindowsBelow (window,
                             depth,
                             [viewableOnly] (Display* display, ::Window w)
                             {
                                 XWindowAttributes attributes {};
                                 return ! viewableOnly || (XGetWindowAttributes (display, w, &attributes) != 0 && attributes.map_state == IsViewable);
                             });
}

std::vector<unsigned long> unmapWindowsBelow (unsigned long window, int depth)
{
    return withWindowsBelow (window,
                             depth,
                             [] (Display* display, ::Window w)
                             {
                                 XUnmapWindow (display, w);
                                 return true;
                             });
}
} // namespace halvorine::host
