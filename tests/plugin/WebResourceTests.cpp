#include "WebResources.h"

#include <BinaryData.h>
#include <WebResourceTable.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
std::string captureDebugOutput (const juce::String& path, bool& found)
{
    testing::internal::CaptureStderr();
    found = getResource (path).has_value();
    return testing::internal::GetCapturedStderr();
}

// The embedded files in the order the table first names them.
std::vector<const WebResourceEntry*> embeddedFiles()
{
    std::vector<const WebResourceEntry*> files;
    std::set<std::string> seen;
    for (const auto& entry : webResourceTable())
        if (seen.insert (entry.resourceName).second)
            files.push_back (&entry);
    return files;
}
} // namespace

TEST (WebResources, EveryListedPathServesItsEmbeddedFileWithItsMimeType)
{
    for (const auto& file : webResourceTable())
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

TEST (WebResources, ThePageIsServedAtTheRootAndUnderItsName)
{
    const auto root = getResource ("/");
    const auto named = getResource ("/index.html");
    ASSERT_TRUE (root.has_value() && named.has_value());
    EXPECT_EQ (root->mimeType, "text/html");
    EXPECT_EQ (root->data, named->data);
    EXPECT_EQ (root->data.size(), static_cast<size_t> (BinaryData::index_htmlSize));
}

TEST (WebResources, FontHeadersStateTheEmbeddedLength)
{
    int fonts = 0;
    for (const auto* file : embeddedFiles())
    {
        if (std::string (file->mimeType) != "font/woff2")
            continue;
        SCOPED_TRACE (file->resourceName);
        ++fonts;
        int size = 0;
        const auto* bytes = reinterpret_cast<const unsigned char*> (BinaryData::getNamedResource (file->resourceName, size));
        ASSERT_GE (size, 12);
        EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "wOF2");
        const auto declared = (std::uint32_t { bytes[8] } << 24) | (std::uint32_t { bytes[9] } << 16)
                              | (std::uint32_t { bytes[10] } << 8) | std::uint32_t { bytes[11] };
        EXPECT_EQ (declared, static_cast<std::uint32_t> (size));
    }
    EXPECT_GT (fonts, 0);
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

TEST (WebResources, EmbeddedSetIsTheListedFilesInServingOrder)
{
    const auto files = embeddedFiles();
    ASSERT_EQ (BinaryData::namedResourceListSize, static_cast<int> (files.size()));

    for (size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE (files[i]->stagedFile);
        EXPECT_STREQ (BinaryData::namedResourceList[i], files[i]->resourceName);
        EXPECT_EQ (BinaryData::originalFilenames[i], std::filesystem::path (files[i]->stagedFile).filename().string());
    }
}

TEST (WebResources, LookupIsByResourceNameNotFileName)
{
    const auto& file = *embeddedFiles().back();
    const auto fileName = std::filesystem::path (file.stagedFile).filename().string();
    ASSERT_NE (fileName, std::string (file.resourceName));

    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource (fileName.c_str(), size), nullptr);
    EXPECT_EQ (size, 0);

    EXPECT_EQ (BinaryData::getNamedResource (file.resourceName, size), file.data);
    EXPECT_EQ (size, file.size);

    size = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("", size), nullptr);
    EXPECT_EQ (size, 0);

    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (file.resourceName), fileName);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (fileName.c_str()), nullptr);
}

// The contract module is joined into the page; everything else the build
// stages for the page must be served, or the plug-in's page would miss it.
TEST (WebResources, EveryStagedFileIsServed)
{
    std::set<std::string> listed;
    for (const auto& entry : webResourceTable())
        listed.insert (entry.stagedFile);

    const std::filesystem::path staged (HALVORINE_STAGED_WEB_DIR);
    for (const auto& item : std::filesystem::recursive_directory_iterator (staged))
    {
        if (! item.is_regular_file())
            continue;
        const auto relative = std::filesystem::relative (item.path(), staged).generic_string();
        if (relative != "contract.mjs")
        {
            EXPECT_TRUE (listed.contains (relative)) << relative << " is staged but not served";
        }
    }
}
