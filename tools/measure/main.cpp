/*
 * Runs the measuring tool: after parsing the command line it either merges earlier album summaries
 * or measures every input found by walking the arguments. Each measured file arrives in the
 * measureAll callback, where its record goes through one writer, its album part goes to the
 * summary and the album, and its plot is either gathered into one shared plot or written alone.
 * Once the queue ends, the album record, the single plot, the report index and the final summary
 * flush follow. Any failed read or write, or finding no input, gives unreadable; otherwise a
 * failed target gives targetMissed.
 */
#include "CommandLine.h"
#include "InputWalk.h"
#include "MeasureQueue.h"
#include "ProgressLine.h"
#include "ReportFolder.h"
#include "WrittenText.h"

#include <fstream>
#include <iostream>

namespace
{
// Relative paths resolve against the current working directory, and the text is read as UTF-8.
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
        if (! mergeSummary (named (path), album, problem))
        {
            std::cerr << "halvorine-measure: cannot read summary " << path << ": " << problem << '\n';
            // Stops at the first unreadable summary, so no record is written for a partial album.
            return exitStatus::unreadable;
        }
    }

    const auto record = albumRecord (album.figures(), options.target);
    makeRecordWriter (options.format, std::cout, albumRecordKeys (options.target.has_value()))->write (record);
    return passes (record) ? exitStatus::ok : exitStatus::targetMissed;
}

// Where each input's own plot goes when there are several: NAME.svg in the
// folder, numbered when two inputs share a name.
juce::File plotFileFor (const juce::File& folder, const juce::String& inputName, juce::StringArray& used)
{
    // Standard input, named "-", plots as stdin; any other input uses its file name without
    // extension, made legal. For example, a/mix.wav and b/mix.flac give mix.svg and mix-2.svg, and
    // a third mix gives mix-3.svg.
    auto stem = juce::File::createLegalFileName (inputName == "-" ? "stdin" : juce::File (inputName).getFileNameWithoutExtension());
    auto name = stem;
    for (int n = 2; used.contains (name); ++n)
        name = stem + "-" + juce::String (n);
    used.add (name);
    return folder.getChildFile (name + ".svg");
}

std::vector<std::string> columnsFor (const ToolOptions& options)
{
    auto keys = fileRecordKeys (options.target.has_value());
    // Album and file records share one writer, so in album mode the columns start with an album
    // key.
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

    if (options.merge)
        return mergeSummaries (options);

    // Opened before any measuring, so an unwritable summary path fails before work is done.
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

    std::optional<ReportFolder> reports;
    if (! options.report.empty())
        reports.emplace (named (options.report), options.target, options.album);

    Album album;
    // One plot holds every file when measuring an album or when there is a single input; otherwise
    // each file gets its own SVG in the plot folder.
    const bool onePlot = options.album || inputs.size() == 1;
    PlotData albumPlot;
    juce::StringArray plotNames;
    bool allMeasured = true;
    bool allPass = true;
    measureAll (
        inputs,
        options.jobs,
        options.measure,
        [&] (FileMeasurement&& file)
        {
            // Clears the progress line before other text goes to standard error, so the two do not
            // mix.
            progress.erase();
            std::cerr << file.notes;
            if (! file.measured())
            {
                std::cerr << "halvorine-measure: cannot read " << file.name.toStdString() << ": " << *file.problem << '\n';
                allMeasured = false;
                if (reports)
                    reports->addUnreadable (file.name, *file.problem);
                // An unreadable file adds no record, album part or plot.
                return;
            }
            std::cout << file.logLines;
            const auto record = fileRecord (file, options.target);
            // passes runs first, so it is evaluated for every file, and the && keeps a false from
            // any earlier file.
            allPass = passes (record) && allPass;
            writer->write (record);
            if (reports)
                allMeasured = reports->add (file, record) && allMeasured;

            if (file.albumPart)
            {
                if (summary.is_open())
                    summary << summaryLine (*file.albumPart) << std::flush;
                album.add (*file.albumPart);
            }

            if (options.plot.empty())
                return;
            if (onePlot)
            {
                albumPlot.title = options.album ? "Album" : file.name.toStdString();
                appendToPlot (albumPlot, file.plotPoints);
                // Until the album figures replace it below, the shared plot's integrated value is
                // the last file's lufsI reading.
                albumPlot.integrated = file.last[readingIndex ("lufsI")];
                return;
            }
            const PlotData plot { file.name.toStdString(), std::move (file.plotPoints), {}, file.last[readingIndex ("lufsI")] };
            allMeasured = writeText (plotFileFor (named (options.plot), file.name, plotNames), loudnessPlotSvg (plot, options.target)) && allMeasured;
        },
        [&] (const QueueProgress& state)
        {
            progress.show (state);
        });
    // The last progress update may still be showing after the queue ends.
    progress.erase();

    if (options.album)
    {
        const auto figures = album.figures();
        const auto record = albumRecord (figures, options.target);
        allPass = passes (record) && allPass;
        writer->write (record);
        if (reports)
            allMeasured = reports->addAlbum (record, figures.files) && allMeasured;
        albumPlot.integrated = figures.lufsI;
        albumPlot.title = albumTitle (figures.files);
    }
    // No plot file is written when no inputs were found.
    if (! options.plot.empty() && onePlot && ! inputs.empty())
        allMeasured = writeText (named (options.plot), loudnessPlotSvg (albumPlot, options.target)) && allMeasured;

    if (reports && ! inputs.empty())
        allMeasured = reports->writeIndex() && allMeasured;

    // This flush catches a write failure that the per-line flushes only left in the stream state.
    if (summary.is_open() && ! summary.flush())
    {
        std::cerr << "halvorine-measure: could not write all of the summary " << options.summaryFile << '\n';
        allMeasured = false;
    }
    if (inputs.empty())
        std::cerr << "halvorine-measure: no audio files found\n";
    // Unreadable inputs, failed outputs or no inputs outrank a missed target in the exit status.
    if (! allMeasured || inputs.empty())
        return exitStatus::unreadable;
    return allPass ? exitStatus::ok : exitStatus::targetMissed;
}
