#include "WebResources.h"

#include <BinaryData.h>

#include <array>

namespace
{
struct WebResource
{
    const char* path;
    const char* data;
    int size;
    const char* mimeType;
};

const std::array<WebResource, 8>& webResources()
{
    static const std::array<WebResource, 8> table { {
        { "/", BinaryData::index_html, BinaryData::index_htmlSize, "text/html" },
        { "/index.html", BinaryData::index_html, BinaryData::index_htmlSize, "text/html" },
        { "/js/juce/index.js", BinaryData::index_js, BinaryData::index_jsSize, "text/javascript" },
        { "/js/juce/check_native_interop.js", BinaryData::check_native_interop_js, BinaryData::check_native_interop_jsSize, "text/javascript" },
        { "/fonts/barlow500.woff2", BinaryData::barlow500_woff2, BinaryData::barlow500_woff2Size, "font/woff2" },
        { "/fonts/barlow600.woff2", BinaryData::barlow600_woff2, BinaryData::barlow600_woff2Size, "font/woff2" },
        { "/fonts/barlow700.woff2", BinaryData::barlow700_woff2, BinaryData::barlow700_woff2Size, "font/woff2" },
        { "/fonts/inter.woff2", BinaryData::inter_woff2, BinaryData::inter_woff2Size, "font/woff2" },
    } };
    return table;
}
} // namespace

std::optional<juce::WebBrowserComponent::Resource> getResource (const juce::String& path)
{
    for (const auto& entry : webResources())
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
