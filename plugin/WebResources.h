#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

// Serves the embedded page files to the web view. Paths are matched whole and
// case-sensitively; anything else is reported on the debug output and answered
// with no resource, which the web view turns into a 404.
std::optional<juce::WebBrowserComponent::Resource> getResource (const juce::String& path);
