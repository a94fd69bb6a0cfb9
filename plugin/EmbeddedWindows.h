#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Whether the windows other processes draw into the component's window (the
// web engine's view is one, embedded into ours) are all mapped and viewable.
// The embedding is a handshake between two processes; when it goes wrong, the
// engine draws into a window that never shows, and the page looks blank while
// it runs. True where there is nothing to tell (no window yet, no X display,
// or our own window hidden by the host).
bool embeddedWindowsViewable (const juce::Component&);
