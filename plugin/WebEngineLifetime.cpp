#include "WebEngineLifetime.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

// On Linux JUCE opens WebKitGTK and JavaScriptCore in the host's process and
// closes them again when the plug-in is unloaded. JavaScriptCore starts threads
// on load that it never stops, so unmapping it crashes the host. Marking the
// already loaded libraries as never to be unloaded costs nothing else.
void keepWebEngineLoaded() noexcept
{
#if JUCE_LINUX
    for (const auto* library : { "libjavascriptcoregtk-4.1.so", "libwebkit2gtk-4.1.so", "libsoup-3.0.so",
                                 "libjavascriptcoregtk-4.0.so", "libwebkit2gtk-4.0.so", "libsoup-2.4.so" })
        dlopen (library, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}
