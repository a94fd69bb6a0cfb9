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
} // namespace

// Hosts ask for an editor long before anyone opens the window, and unload the
// module once its last instance is gone while they keep running. The probe
// alone must not bring the web view's libraries into the host process; a
// window that was really shown does, and JavaScriptCore starts threads when
// it is loaded that it never stops: if it is unloaded under them the host
// crashes, usually within a second but not always, so the child checks for the
// unload itself as well as for the crash. Running in a child process keeps
// such a crash from taking the other tests with it.
TEST (HostEditorProbe, ProbeLoadsNoWebEngineAndHostOutlivesTheShownPluginsUnload)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    enum : int
    {
        survived = 0,
        noInstance = 2,
        noEditor = 3,
        scriptEngineUnloaded = 4,
        probeLoadedEngine = 5,
        windowLoadedNoEngine = 6
    };

    EXPECT_EXIT (
        {
            juce::String error;
            auto plugin = halvorine::host::loadPlugin (48000.0, 512, error);
            if (plugin == nullptr)
                std::_Exit (noInstance);
            if (! plugin->hasEditor())
                std::_Exit (noEditor);
            if (javaScriptCoreIsMapped())
                std::_Exit (probeLoadedEngine);

            {
                std::unique_ptr<juce::AudioProcessorEditor> editor { plugin->createEditorIfNeeded() };
                if (editor == nullptr)
                    std::_Exit (noEditor);
                editor->addToDesktop (0);
                editor->setVisible (true);
                if (! halvorine::host::pumpMessagesUntil (javaScriptCoreIsMapped, 10000))
                    std::_Exit (windowLoadedNoEngine);
                halvorine::host::pumpMessages (500);
            }
            halvorine::host::pumpMessages (200);

            plugin.reset();
            halvorine::host::pumpMessages (1000);

            std::_Exit (javaScriptCoreIsMapped() ? survived : scriptEngineUnloaded);
        },
        ::testing::ExitedWithCode (survived),
        "");
}
