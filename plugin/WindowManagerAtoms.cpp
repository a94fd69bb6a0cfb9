// JUCE looks up the window manager's atoms without creating them, once, when
// it opens its display; on an X server with no window manager they do not
// exist yet, and JUCE then sets and reads window properties named by atom 0,
// which the server rejects with BadAtom. A host that keeps Xlib's default
// error handler exits on that. Creating the atoms when the plug-in is loaded,
// before JUCE opens its display, lets the window work without a window manager.
//
// This runs from a static initialiser, so it is built into each format's
// binary itself: from the shared code library it would only be linked if
// something named it.

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <array>

namespace
{
// The names JUCE only looks up (XWindowSystemUtilities::Atoms).
constexpr std::array windowManagerAtomNames {
    "WM_PROTOCOLS",
    "WM_TAKE_FOCUS",
    "WM_DELETE_WINDOW",
    "_NET_WM_PING",
    "WM_CHANGE_STATE",
    "WM_STATE",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
};

// Through dlopen, as JUCE itself reaches Xlib: the plug-in must load on a
// machine without it.
bool createWindowManagerAtoms()
{
    auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (xlib == nullptr)
        return false;

    const auto openDisplay = reinterpret_cast<decltype (&XOpenDisplay)> (dlsym (xlib, "XOpenDisplay"));
    const auto internAtoms = reinterpret_cast<decltype (&XInternAtoms)> (dlsym (xlib, "XInternAtoms"));
    const auto closeDisplay = reinterpret_cast<decltype (&XCloseDisplay)> (dlsym (xlib, "XCloseDisplay"));

    auto created = false;
    if (openDisplay != nullptr && internAtoms != nullptr && closeDisplay != nullptr)
    {
        if (auto* display = openDisplay (nullptr))
        {
            auto names = windowManagerAtomNames;
            std::array<Atom, windowManagerAtomNames.size()> atoms {};
            created = internAtoms (display, const_cast<char**> (names.data()), static_cast<int> (names.size()), False, atoms.data()) != 0;
            closeDisplay (display);
        }
    }
    dlclose (xlib);
    return created;
}

[[maybe_unused]] const bool windowManagerAtomsCreated = createWindowManagerAtoms();
} // namespace
