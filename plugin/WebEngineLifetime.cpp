#include "WebEngineLifetime.h"

#include "XErrorsDropped.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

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

RetiredWebView::RetiredWebView (std::unique_ptr<juce::WebBrowserComponent> view,
                                std::unique_ptr<juce::WebSliderRelay> relay,
                                std::unique_ptr<juce::WebSliderRelay> otherRelay,
                                std::unique_ptr<WebEngineProcess> engineProcess)
    : engine (std::move (engineProcess)),
      firstRelay (std::move (relay)),
      secondRelay (std::move (otherRelay)),
      webView (std::move (view))
{
}

RetiredWebView::~RetiredWebView()
{
    withXErrorsDropped ([this]
                        {
                            webView.reset();
                        });
}

namespace
{
// Owns the retired views. JUCE deletes its objects of this kind in the reverse
// order of their creation when it shuts down in this plug-in, so this one,
// created after JUCE's window system, goes while the display connection and
// the views' windows are still there. The queued calls only name a view, so
// a queue dropped during the message manager's shutdown deletes nothing.
class RetiredWebViews final : private juce::DeletedAtShutdown
{
public:
    ~RetiredWebViews() override { clearSingletonInstance(); }

    void add (std::unique_ptr<RetiredWebView> view)
    {
        const auto id = nextId++;
        views.emplace_back (id, std::move (view));
        removeAfterQueueRounds (id, queueRoundsBeforeDeletion);
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL_INLINE (RetiredWebViews)

private:
    RetiredWebViews() = default;

    // JUCE's X11 embedding answers a resize of the engine's window by posting
    // a call that holds a bare pointer to the view, so a view deleted while
    // such a call waits in the queue is used after it is gone. The engine may
    // still report a resize or two after the view is hidden, hence a few
    // rounds of the queue rather than one.
    static constexpr int queueRoundsBeforeDeletion = 3;

    static void removeAfterQueueRounds (std::uint64_t id, int roundsLeft)
    {
        juce::MessageManager::callAsync ([id, roundsLeft]
                                         {
                                             auto* retired = getInstanceWithoutCreating();
                                             if (retired == nullptr)
                                                 return;
                                             if (roundsLeft > 1)
                                                 removeAfterQueueRounds (id, roundsLeft - 1);
                                             else
                                                 retired->remove (id);
                                         });
    }

    void remove (std::uint64_t id)
    {
        std::erase_if (views, [id] (const auto& entry)
                       {
                           return entry.first == id;
                       });
    }

    std::uint64_t nextId = 0;
    std::vector<std::pair<std::uint64_t, std::unique_ptr<RetiredWebView>>> views;
};
} // namespace

void retireWebView (std::unique_ptr<RetiredWebView> retired)
{
    retired->webView->setVisible (false);
    RetiredWebViews::getInstance()->add (std::move (retired));
}
