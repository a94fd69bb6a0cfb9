#include "WebResources.h"

#include <WebResourceTable.h>

std::optional<juce::WebBrowserComponent::Resource> getResource (const juce::String& path)
{
    for (const auto& entry : webResourceTable())
    {
        if (path == entry.path)
        {
            const auto* bytes = reinterpret_cast<const std::byte*> (entry.data);
            return juce::WebBrowserComponent::Resource { { bytes, bytes + entry.size }, entry.mimeType };
        }
    }

    juce::Logger::outputDebugString ("Resource not found: " + path);
    return std::nullopt;
}
