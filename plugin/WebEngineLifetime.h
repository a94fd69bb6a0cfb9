#pragma once

#include "WebEngineProcess.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

// Keeps the web engine's libraries loaded for the rest of the process once a
// web view has brought them in.
void keepWebEngineLoaded() noexcept;

// What a closing editor hands over: its web view, the relays the view's
// options listen to, and the watch over the view's engine process.
struct RetiredWebView
{
    RetiredWebView (std::unique_ptr<juce::WebBrowserComponent>,
                    std::unique_ptr<juce::WebSliderRelay>,
                    std::unique_ptr<juce::WebSliderRelay>,
                    std::unique_ptr<WebEngineProcess>);
    ~RetiredWebView();

    // Declared first, so destroyed last: JUCE lets go of the engine while the
    // watch still holds its pipes.
    std::unique_ptr<WebEngineProcess> engine;
    std::unique_ptr<juce::WebSliderRelay> firstRelay;
    std::unique_ptr<juce::WebSliderRelay> secondRelay;
    std::unique_ptr<juce::WebBrowserComponent> webView;
};

// Takes over a web view that has left its parent and deletes it once the
// message queue has delivered what was already posted for it, or at once when
// JUCE shuts down in this plug-in, while the view's X windows still exist.
// Call it on the message thread.
void retireWebView (std::unique_ptr<RetiredWebView>);
