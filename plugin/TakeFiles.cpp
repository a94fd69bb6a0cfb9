#include "TakeFiles.h"

#include "TakeCsv.h"
#include "TakeSummaryJson.h"

#include <cerrno>
#include <cstring>

namespace takefiles
{
namespace
{
    const juce::StringArray extensions { ".csv", ".json", ".png" };

    // JUCE words a failed file operation as strerror does, in this process's locale.
    bool isError (const juce::Result& failure, std::initializer_list<int> errors)
    {
        for (const auto error : errors)
            if (failure.getErrorMessage() == juce::String (std::strerror (error)))
                return true;
        return false;
    }

    juce::String folderGone (const juce::File& folder)
    {
        return "the folder " + folder.getFullPathName() + " is gone";
    }
} // namespace

juce::String wantedName (juce::Time when)
{
    return "Halvorine take " + when.formatted ("%Y-%m-%d %H-%M-%S");
}

juce::String freeName (const juce::File& folder, const juce::String& wanted)
{
    auto taken = [&] (const juce::String& name)
    {
        for (const auto& extension : extensions)
            if (folder.getChildFile (name + extension).exists())
                return true;
        return false;
    };

    auto name = wanted;
    for (int suffix = 2; taken (name); ++suffix)
        name = wanted + "-" + juce::String (suffix);
    return name;
}

juce::Result writeWhole (const juce::File& file, const void* data, size_t size)
{
    // Unbuffered, so a failed write is reported as it happens, not replaced by
    // what a later flush meets.
    juce::FileOutputStream out (file, 0);
    if (out.failedToOpen())
        return out.getStatus();
    if (! out.write (data, size))
        return out.getStatus().failed() ? out.getStatus() : juce::Result::fail ("not all of it was written");
    out.flush();
    return out.getStatus();
}

juce::String problemWriting (const juce::Result& failure, const juce::File& folder)
{
    // Making a folder whose path runs through a file meets EEXIST.
    if (isError (failure, { ENOENT, ENOTDIR, EEXIST }))
        return folderGone (folder);
    if (isError (failure, { EACCES, EPERM, EROFS }))
        return "no permission to write in " + folder.getFullPathName();
    if (isError (failure, { ENOSPC, EDQUOT }))
        return "the disk holding " + folder.getFullPathName() + " is full";
    return "could not write in " + folder.getFullPathName() + ": " + failure.getErrorMessage();
}

Outcome save (const juce::File& folder, bool makeFolder, const Take& take, const juce::MemoryBlock& png, juce::Time when)
{
    if (! folder.isDirectory())
    {
        if (folder.exists())
            return { {}, folder.getFullPathName() + " is a file, not a folder" };
        if (! makeFolder)
            return { {}, folderGone (folder) };
        if (const auto made = folder.createDirectory(); made.failed())
            return { {}, problemWriting (made, folder) };
    }

    const auto name = freeName (folder, wantedName (when));
    const auto csv = takeCsv (take.points);
    // The summary's title is the take's name, as its files have it.
    auto summary = take.summary;
    summary.title = name.toStdString();
    const auto json = takeSummaryJson (summary);
    const struct
    {
        const void* data;
        size_t size;
    } contents[] = { { csv.data(), csv.size() }, { json.data(), json.size() }, { png.getData(), png.getSize() } };

    for (int i = 0; i < extensions.size(); ++i)
    {
        const auto file = folder.getChildFile (name + extensions[i]);
        const auto& content = contents[static_cast<size_t> (i)];
        if (const auto written = writeWhole (file, content.data, content.size); written.failed())
        {
            // Half a take is no take: what this save wrote goes.
            for (int j = 0; j <= i; ++j)
                folder.getChildFile (name + extensions[j]).deleteFile();
            return { {}, problemWriting (written, folder) };
        }
    }
    return { name, {} };
}
} // namespace takefiles
