#pragma once

#include <functional>

// Runs action with X protocol errors on JUCE's display dropped instead of
// reaching the host's handler, which may end the process (Xlib's default
// handler does). Letting go of an embedded web view races its engine's exit:
// the engine's window may already be gone when JUCE unmaps or releases it,
// which is harmless but reported as an error. Call on the message thread.
void withXErrorsDropped (const std::function<void()>& action);
