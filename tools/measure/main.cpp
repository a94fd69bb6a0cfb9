#include "CommandLine.h"
#include "InputWalk.h"
#include "MeasureQueue.h"
#include "ProgressLine.h"

#include <juce_events/juce_events.h>

#include <fstream>
#include <iostream>

namespace
{
juce::File named (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

// The album of summaries written earlier: no audio is measured.
int mergeSummaries (const ToolOptions& options)
{
    Album album;
    for (const auto& path : options.inputs)
    {
        std::string problem;
        const auto parts = readSummary (named (path), problem);
        if (! parts)
        {
            std::cerr << "halvorine-measure: cannot read summary " << path << ": " << problem << '\n';
            return exitStatus::unreadable;
        }
        for (const auto& part : *parts)
            album.add (part);
    }

    const auto record = albumRecord (album.figures(), options.target);
    makeRecordWriter (options.format, std::cout, albumRecordKeys (options.target.has_value()))->write (record);
    return passes (record) ? exitStatus::ok : exitStatus::targetMissed;
}

std::vector<std::string> columnsFor (const ToolOptions& options)
{
    auto keys = fileRecordKeys (options.target.has_value());
    if (options.album)
        keys.insert (keys.begin(), "album");
    return keys;
}
} // namespace

int main (int argc, char** argv)
{
    auto parsed = parseCommandLine (argc, argv);
    if (const auto* status = std::get_if<int> (&parsed))
        return *status;
    const auto& options = std::get<ToolOptions> (parsed);

    juce::ScopedJuceInitialiser_GUI juce;

    if (options.merge)
        return mergeSummaries (options);

    std::ofstream summary;
    if (! options.summaryFile.empty())
    {
        summary.open (named (options.summaryFile).getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
        if (! summary)
        {
            std::cerr << "halvorine-measure: cannot write the summary " << options.summaryFile << '\n';
            return exitStatus::unreadable;
        }
    }

    juce::StringArray arguments;
    for (const auto& input : options.inputs)
        arguments.add (juce::String::fromUTF8 (input.c_str()));
    const auto inputs = walkInputs (arguments);

    ProgressLine progress (std::cerr, ! options.quiet && standardErrorIsTerminal());
    const auto writer = makeRecordWriter (options.format, std::cout, columnsFor (options));

    Album album;
    bool allMeasured = true;
    bool allPass = true;
    measureAll (
        inputs,
        options.jobs,
        options.measure,
        [&] (FileMeasurement&& file)
        {
            progress.erase();
            std::cerr << file.notes;
            if (! file.measured())
            {
                std::cerr << "halvorine-measure: cannot read " << file.name.toStdString() << ": " << *file.problem << '\n';
                allMeasured = false;
                return;
            }
            std::cout << file.logLines;
            const auto record = fileRecord (file, options.target);
            allPass = passes (record) && allPass;
            writer->write (record);

            if (file.albumPart)
            {
                if (summary.is_open())
                    summary << summaryLine (*file.albumPart) << std::flush;
                album.add (*file.albumPart);
            }
        },
        [&] (const QueueProgress& state) { progress.show (state); });
    progress.erase();

    if (options.album)
    {
        const auto record = albumRecord (album.figures(), options.target);
        allPass = passes (record) && allPass;
        writer->write (record);
    }

    if (summary.is_open() && ! summary.flush())
    {
        std::cerr << "halvorine-measure: could not write all of the summary " << options.summaryFile << '\n';
        allMeasured = false;
    }
    if (inputs.empty())
        std::cerr << "halvorine-measure: no audio files found\n";
    if (! allMeasured || inputs.empty())
        return exitStatus::unreadable;
    return allPass ? exitStatus::ok : exitStatus::targetMissed;
}
