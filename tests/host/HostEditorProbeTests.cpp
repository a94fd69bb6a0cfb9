#include "TestHost.h"

#include <gtest/gtest.h>

#include <link.h>

#include <cstdlib>
#include <cstring>

namespace
{
    bool javaScriptCoreIsMapped()
    {
        bool mapped = false;
        dl_iterate_phdr (
            [] (dl_phdr_info* info, std::size_t, void* result)
            {
                if (std::strstr (info->dlpi_name, "libjavascriptcoregtk") != nullptr)
                    *static_cast<bool*> (result) = true;
                return 0;
            },
            &mapped);
        return mapped;
    }
}

// Hosts ask for an editor long before anyone opens the window, and unload the
// module once its last instance is gone while they keep running. Probing the
// editor brings the web view's libraries into the host process, and
// JavaScriptCore starts threads when it is loaded that it never stops: if it is
// unloaded under them the host crashes, usually within a second but not always,
// so the child checks for the unload itself as well as for the crash. Running in
// a child process keeps such a crash from taking the other tests with it.
TEST (HostEditorProbe, HostOutlivesTheProbedPluginsUnload)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    enum : int { survived = 0, noInstance = 2, noEditor = 3, scriptEngineUnloaded = 4 };

    EXPECT_EXIT (
        {
            juce::String error;
            auto plugin = halvorine::host::loadPlugin (48000.0, 512, error);
            if (plugin == nullptr)
                std::_Exit (noInstance);
            if (! plugin->hasEditor())
                std::_Exit (noEditor);

            const bool scriptEngineLoaded = javaScriptCoreIsMapped();
            plugin.reset();
            halvorine::host::pumpMessages (1000);

            std::_Exit (scriptEngineLoaded && ! javaScriptCoreIsMapped() ? scriptEngineUnloaded : survived);
        },
        ::testing::ExitedWithCode (survived), "");
}
