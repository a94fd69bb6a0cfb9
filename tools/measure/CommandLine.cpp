#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>
#include <thread>
#include <vector>

namespace
{
std::string targetHelp()
{
    std::string text = "Judges each file (and the album) against a delivery target: a preset, or LUFS[,dBTP] "
                       "(within ±1 LU, true peak at most -1 dBTP unless given). Presets:\n";
    for (const auto& preset : deliveryPresets)
        text += "  " + std::string (preset.name) + ": " + juce::String (preset.lufs, 1).toStdString() + " LUFS ±"
                + juce::String (preset.tolerance, 1).toStdString() + " LU, true peak at most "
                + juce::String (preset.maxTruePeak, 1).toStdString() + " dBTP (" + std::string (preset.whatFor) + ")\n";
    return text;
}

std::string layoutHelp()
{
    // The speakers grouped by their weight, in their order: "L R C (1), LFE (0), ...".
    std::string speakers, usual;
    std::vector<float> weights;
    for (const auto speaker : everySpeaker)
        if (std::find (weights.begin(), weights.end(), weightOf (speaker)) == weights.end())
            weights.push_back (weightOf (speaker));
    for (const auto weight : weights)
    {
        speakers += speakers.empty() ? "" : ", ";
        for (const auto speaker : everySpeaker)
            if (weightOf (speaker) == weight)
                speakers += std::string (abbreviationOf (speaker)) + " ";
        speakers += "(" + juce::String (weight).toStdString() + ")";
    }
    for (int channels = 1; channels <= ChannelLayout::mostChannels; ++channels)
        if (const auto layout = ChannelLayout::forChannelCount (channels); layout.usable())
            usual += (usual.empty() ? "" : ", ") + std::to_string (channels) + " " + std::string (layout.name());
    return "Which speaker each channel feeds, for every file: mono, stereo, 5.0, 5.1, 7.0, 7.1, or a list such as L,R,C,LFE,Ls,Rs "
           "of these speakers, with their weights in the loudness: "
           + speakers + ". Without it: a WAV's or FLAC's channel mask, FLAC's and Ogg Vorbis's own order, else by the number of channels: "
           + usual + "; files of up to " + std::to_string (ChannelLayout::mostChannels) + " channels";
}

constexpr const char* examples = R"(
Exit status: 0 all measured (and on target), 1 a file could not be read,
2 a wrong option, 3 a file or the album missed the target.

Examples:
  halvorine-measure song.wav                      one JSON line of readings
  halvorine-measure -j 2 --format table masters/  a folder, two files at a time
  halvorine-measure --target ebu-r128 episodes/   a verdict per file; exit 3 if any fails
  halvorine-measure --target -16,-1.5 a.flac      a custom target: -16 LUFS, -1.5 dBTP
  halvorine-measure --format csv *.wav > out.csv  one CSV row per file
  halvorine-measure --album --target streaming album/
                                                  each track and the album as one programme
  halvorine-measure --summary a.jsonl disc1/ ; halvorine-measure --summary b.jsonl disc2/
  halvorine-measure --merge a.jsonl b.jsonl       the album of both runs, as one run gives it
  halvorine-measure --album --plot album.svg --target -14 album/
                                                  the album's loudness over time, in a browser
  halvorine-measure --report qc/ --target ebu-r128 episodes/
                                                  a page, a CSV and a JSON summary per file, and qc/index.html
  halvorine-measure --log --block 64 take.wav     readings every 100 ms, in host blocks of 64 samples
  halvorine-measure --layout L,R,C,LFE,Ls,Rs mix.wav
                                                  a six-channel file whose header names no speakers
  halvorine-measure --dual-mono voice.wav         a mono file as it plays on two speakers
  halvorine-measure -q masters/ > results.jsonl   no progress line, even on a terminal
  ffmpeg -i in.m4a -f wav - | halvorine-measure - read a WAV from standard input
)";
} // namespace

std::variant<ToolOptions, int> parseCommandLine (int argc, char** argv)
{
    ToolOptions options;
    options.jobs = static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));

    CLI::App app ("Measures audio files (WAV, AIFF, FLAC, Ogg, MP3) through the plug-in's own measuring engine.", "halvorine-measure");
    app.footer (examples);
    app.get_formatter()->column_width (34);

    app.add_option ("FILE", options.inputs, "Audio files or folders (searched below for audio files, in sorted order); - reads a WAV from standard input")
        ->required();
    app.add_option ("-j,--jobs", options.jobs, "Files measured at once, from one shared queue (default: all cores); results stay in input order")
        ->check (CLI::Range (1, 256));
    app.add_option ("--block", options.measure.blockSize, "Host block size in samples (default 512)")
        ->check (CLI::Range (1, 1 << 20));
    const std::map<std::string, OutputFormat> formats { { "json", OutputFormat::json }, { "csv", OutputFormat::csv }, { "table", OutputFormat::table } };
    app.add_option ("--format", options.format, "json (lines, the default), csv (one header, a row per file) or table (aligned, for reading)")
        ->transform (CLI::CheckedTransformer (formats, CLI::ignore_case).description (""))
        ->option_text ("json|csv|table");
    std::string target;
    auto* targetOption = app.add_option ("--target", target, targetHelp());
    auto* logFlag = app.add_flag ("--log", options.measure.log, "Also print the readings every 100 ms of audio (JSON only)");
    app.add_flag ("--album", options.album, "Adds the album: integrated loudness and range of all files as one programme, pooled from each file's gating blocks, and the album's maxima");
    app.add_option ("--summary", options.summaryFile, "Writes each file's part of an album (gating data and maxima) to this file, for --merge later");
    app.add_flag ("--merge", options.merge, "The FILEs are summaries written by --summary (by runs over parts of a catalogue): prints the album of all of them, as one run would");
    app.add_option ("--plot", options.plot, "Draws loudness over time as SVG: with --album or one input, into this file; else into this folder, a NAME.svg per input");
    app.add_option ("--report", options.report, "Writes into this folder, per file (and for the album), a page to open in any browser (the plot, "
                                                "the readings and the target's verdict), NAME.csv of the readings every 100 ms and NAME.json of "
                                                "the readings at the end; index.html links every page. Existing files are kept: new names get -2, -3...");
    std::string layout;
    auto* layoutOption = app.add_option ("--layout", layout, layoutHelp())->option_text ("LAYOUT");
    app.add_flag ("--dual-mono", options.measure.dualMono, "Measures a mono file as it plays on two speakers, its channel as both left and right: 3.01 LU louder than mono");
    app.add_flag ("-q,--quiet", options.quiet, "No progress line on standard error (it only shows on a terminal anyway)");

    try
    {
        app.parse (argc, argv);
        if (*targetOption)
        {
            options.target = parseDeliveryTarget (target);
            if (! options.target)
                throw CLI::ValidationError ("--target", "'" + target + "' is neither a preset nor LUFS[,dBTP] such as -16,-1");
        }
        if (*layoutOption)
        {
            options.measure.layout = ChannelLayout::parse (layout);
            if (! options.measure.layout)
                throw CLI::ValidationError ("--layout", "'" + layout + "' is neither a layout's name (mono, stereo, 5.0, 5.1, 7.0, 7.1) nor a list of speakers holding L and R, such as L,R,C,LFE,Ls,Rs");
        }
        if (options.merge && (*logFlag || ! options.summaryFile.empty() || ! options.plot.empty() || ! options.report.empty()))
            throw CLI::ValidationError ("--merge", "merges summaries into an album; it measures no audio, so --log, --summary, --plot and --report do not apply");
        options.measure.keepPlotPoints = ! options.plot.empty() || ! options.report.empty();
        options.measure.keepTake = ! options.report.empty();
        options.album = options.album || options.merge;
        options.measure.keepAlbumPart = options.album || ! options.summaryFile.empty();
        if (*logFlag && options.format != OutputFormat::json)
            throw CLI::ValidationError ("--log", "the readings every 100 ms are written as JSON lines only");
    }
    catch (const CLI::ParseError& error)
    {
        return app.exit (error) == 0 ? exitStatus::ok : exitStatus::usage;
    }
    return options;
}
