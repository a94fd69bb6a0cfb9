#include "WebResources.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace
{
struct Served
{
    const char* path;
    const char* resourceName;
    const char* stagedFile;
    const char* mimeType;
};

const Served servedFiles[] = {
    { "/", "index_html", "index.html", "text/html" },
    { "/index.html", "index_html", "index.html", "text/html" },
    { "/js/juce/index.js", "index_js", "js/juce/index.js", "text/javascript" },
    { "/js/juce/check_native_interop.js", "check_native_interop_js", "js/juce/check_native_interop.js", "text/javascript" },
    { "/fonts/barlow500.woff2", "barlow500_woff2", "fonts/barlow500.woff2", "font/woff2" },
    { "/fonts/barlow600.woff2", "barlow600_woff2", "fonts/barlow600.woff2", "font/woff2" },
    { "/fonts/barlow700.woff2", "barlow700_woff2", "fonts/barlow700.woff2", "font/woff2" },
    { "/fonts/inter.woff2", "inter_woff2", "fonts/inter.woff2", "font/woff2" },
};

std::string captureDebugOutput (const juce::String& path, bool& found)
{
    testing::internal::CaptureStderr();
    found = getResource (path).has_value();
    return testing::internal::GetCapturedStderr();
}
} // namespace

TEST (WebResources, EveryListedPathServesItsEmbeddedFileWithItsMimeType)
{
    for (const auto& file : servedFiles)
    {
        SCOPED_TRACE (file.path);
        int size = 0;
        const auto* embedded = BinaryData::getNamedResource (file.resourceName, size);
        ASSERT_NE (embedded, nullptr);

        bool found = false;
        EXPECT_EQ (captureDebugOutput (file.path, found), "");
        const auto resource = getResource (file.path);
        ASSERT_TRUE (resource.has_value());
        EXPECT_EQ (resource->mimeType, file.mimeType);
        ASSERT_EQ (resource->data.size(), static_cast<size_t> (size));
        EXPECT_EQ (std::memcmp (resource->data.data(), embedded, resource->data.size()), 0);
        EXPECT_EQ (std::filesystem::file_size (std::filesystem::path (HALVORINE_STAGED_WEB_DIR) / file.stagedFile),
                   static_cast<std::uintmax_t> (size));
    }
}

TEST (WebResources, FontHeadersStateTheEmbeddedLength)
{
    for (const auto* name : { "barlow500_woff2", "barlow600_woff2", "barlow700_woff2", "inter_woff2" })
    {
        SCOPED_TRACE (name);
        int size = 0;
        const auto* bytes = reinterpret_cast<const unsigned char*> (BinaryData::getNamedResource (name, size));
        ASSERT_GE (size, 12);
        EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "wOF2");
        const auto declared = (std::uint32_t { bytes[8] } << 24) | (std::uint32_t { bytes[9] } << 16)
                              | (std::uint32_t { bytes[10] } << 8) | std::uint32_t { bytes[11] };
        EXPECT_EQ (declared, static_cast<std::uint32_t> (size));
    }
}

TEST (WebResources, UnlistedPathsAreNotFoundAndReportedOnce)
{
    for (const auto* path : { "/Index.html", "/index.htm", "/fonts/inter.woff2/", "", "/js/juce/Index.js", "index.html" })
    {
        SCOPED_TRACE (path);
        bool found = true;
        EXPECT_EQ (captureDebugOutput (path, found), std::string ("Resource not found: ") + path + "\n");
        EXPECT_FALSE (found);
    }
}

TEST (WebResources, EmbeddedSetIsTheSevenFilesInServingOrder)
{
    const char* const names[] = { "index_html", "index_js", "check_native_interop_js", "barlow500_woff2", "barlow600_woff2", "barlow700_woff2", "inter_woff2" };
    const char* const fileNames[] = { "index.html", "index.js", "check_native_interop.js", "barlow500.woff2", "barlow600.woff2", "barlow700.woff2", "inter.woff2" };
    ASSERT_EQ (BinaryData::namedResourceListSize, 7);

    for (int i = 0; i < 7; ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i], names[i]);
        EXPECT_STREQ (BinaryData::originalFilenames[i], fileNames[i]);
    }
}

TEST (WebResources, LookupIsByResourceNameNotFileName)
{
    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("index.html", size), nullptr);
    EXPECT_EQ (size, 0);

    EXPECT_EQ (BinaryData::getNamedResource ("inter_woff2", size), BinaryData::inter_woff2);
    EXPECT_EQ (size, BinaryData::inter_woff2Size);

    size = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("", size), nullptr);
    EXPECT_EQ (size, 0);

    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("barlow700_woff2"), "barlow700.woff2");
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("barlow700.woff2"), nullptr);
}
