#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

// Keeps the web engine's libraries loaded for the rest of the process once a
// web view has brought them in.
void keepWebEngineLoaded() noexcept;

// Takes over a closing editor's web view, with the relays its options listen
// to, and deletes them once the message queue has delivered what was already
// posted for the view. Call it on the message thread after the view has left
// its parent.
void retireWebView (std::unique_ptr<juce::WebBrowserComponent> webView,
                    std::unique_ptr<juce::WebSliderRelay> firstRelay,
                    std::unique_ptr<juce::WebSliderRelay> secondRelay);
