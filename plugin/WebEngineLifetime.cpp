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
    for (const auto* library : { "libjavascriptcoregtk-4.1.so", "libwebkit2gtk-4.1.so", "libsoup-3.0.so", "libjavascriptcoregtk-4.0.so", "libwebkit2gtk-4.0.so", "libsoup-2.4.so" })
        dlopen (library, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

namespace
{
struct RetiredWebView
{
    std::unique_ptr<juce::WebSliderRelay> firstRelay;
    std::unique_ptr<juce::WebSliderRelay> secondRelay;
    std::unique_ptr<juce::WebBrowserComponent> webView;
};

// JUCE's X11 embedding answers a resize of the web engine's window by
// posting a call that holds a bare pointer to the view, so a view deleted
// while such a call waits in the queue is used after it is gone. The
// engine may still report a resize or two after the view is hidden, hence
// a few rounds of the queue rather than one.
constexpr int queueRoundsBeforeDeletion = 3;

void deleteAfterQueueRounds (std::shared_ptr<RetiredWebView> retired, int roundsLeft)
{
    if (roundsLeft > 0)
        juce::MessageManager::callAsync ([retired, roundsLeft]
                                         {
                                             deleteAfterQueueRounds (retired, roundsLeft - 1);
                                         });
}
} // namespace

void retireWebView (std::unique_ptr<juce::WebBrowserComponent> webView,
                    std::unique_ptr<juce::WebSliderRelay> firstRelay,
                    std::unique_ptr<juce::WebSliderRelay> secondRelay)
{
    webView->setVisible (false);
    deleteAfterQueueRounds (std::make_shared<RetiredWebView> (RetiredWebView { std::move (firstRelay), std::move (secondRelay), std::move (webView) }),
                            queueRoundsBeforeDeletion);
}
