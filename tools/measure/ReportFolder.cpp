#include "ReportFolder.h"

#include "TakeCsv.h"
#include "TakeSummaryJson.h"
#include "WrittenText.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

double numberIn (const Record& record, std::string_view key)
{
    const auto* field = findField (record, key);
    if (field == nullptr)
        return noValue;
    if (const auto* d = std::get_if<double> (&field->value))
        return *d;
    if (const auto* f = std::get_if<float> (&field->value))
        return static_cast<double> (*f);
    return noValue;
}

float readingIn (const Record& record, std::string_view key) { return static_cast<float> (numberIn (record, key)); }

std::string textIn (const Record& record, std::string_view key)
{
    const auto* field = findField (record, key);
    const auto* text = field != nullptr ? std::get_if<std::string> (&field->value) : nullptr;
    return text != nullptr ? *text : std::string();
}

// A record holds everything a summary does but the take's name, layout and,
// for an album, its rate; the target's own figures come from the target.
TakeSummary summaryOf (const Record& record, const std::optional<DeliveryTarget>& target, std::string title, std::string layout, double sampleRate)
{
    TakeSummary summary { .title = std::move (title),
                          .seconds = numberIn (record, "seconds"),
                          .sampleRate = sampleRate,
                          .layout = std::move (layout),
                          .lufsI = readingIn (record, "lufsI"),
                          .lra = readingIn (record, "lra"),
                          .maxMomentary = readingIn (record, "maxMomentary"),
                          .maxShortTerm = readingIn (record, "maxShortTerm"),
                          .maxTruePeak = readingIn (record, "maxTruePeak"),
                          .plr = readingIn (record, "plr"),
                          .verdict = std::nullopt };
    if (target)
    {
        const auto offset = numberIn (record, "targetOffset");
        summary.verdict = TakeVerdict { .target = target->name,
                                        .targetLufs = target->lufs,
                                        .tolerance = target->tolerance,
                                        .maxTruePeak = target->maxTruePeak,
                                        .pass = passes (record),
                                        .why = textIn (record, "why"),
                                        .targetOffset = std::isnan (offset) ? std::nullopt : std::optional (offset),
                                        .truePeakMargin = numberIn (record, "truePeakMargin") };
    }
    return summary;
}

std::string integratedShown (float lufsI)
{
    return shownValues ({ { "lufsI", lufsI } }).front().text;
}
} // namespace

ReportFolder::ReportFolder (const juce::File& f, const std::optional<DeliveryTarget>& t, bool a)
    : folder (f),
      target (t),
      withAlbum (a)
{
}

bool ReportFolder::add (const FileMeasurement& file, const Record& record)
{
    const auto& layout = file.layout;
    const Take take { summaryOf (record, target, file.name.toStdString(), layout, file.sampleRate), file.takePoints };
    const PlotData plot { file.name.toStdString(), file.plotPoints, {}, take.summary.lufsI };
    const bool written = write (file.name == "-" ? "stdin" : juce::File (file.name).getFileNameWithoutExtension(), take, record, plot);
    if (! withAlbum)
        return written;

    const auto offset = album.points.empty() ? 0 : album.points.back().endBlock;
    for (auto point : file.takePoints)
    {
        point.endBlock += offset;
        album.points.push_back (point);
    }
    appendToPlot (albumPlot, file.plotPoints);
    albumLayout = albumLayout.value_or (layout) == layout ? layout : "mixed";
    albumSampleRate = albumSampleRate.value_or (file.sampleRate) == file.sampleRate ? file.sampleRate : noValue;
    return written;
}

bool ReportFolder::addAlbum (const Record& record, int files)
{
    album.summary = summaryOf (record, target, albumTitle (files), albumLayout.value_or (""), albumSampleRate.value_or (noValue));
    albumPlot.title = album.summary.title;
    albumPlot.integrated = album.summary.lufsI;
    return write ("album", album, record, albumPlot);
}

void ReportFolder::addUnreadable (const juce::String& name, const std::string& problem)
{
    index.push_back ({ name.toStdString(), {}, {}, "Could not be read: " + problem, "fail" });
}

bool ReportFolder::write (const juce::String& wantedName, const Take& take, const Record& record, const PlotData& plot)
{
    const auto name = freeName (juce::File::createLegalFileName (wantedName), { ".html", ".csv", ".json" });
    // The verdict heads the page, with why; the table need not repeat it.
    auto readings = record;
    std::erase_if (readings, [] (const Field& field)
                   {
                       return field.key == "verdict";
                   });
    const ReportPage page { take.summary, loudnessPlotSvg (plot, target), shownValues (readings), (name + ".csv").toStdString(), (name + ".json").toStdString() };

    index.push_back ({ take.summary.title, (name + ".html").toStdString(), integratedShown (take.summary.lufsI), verdictText (take.summary.verdict), verdictClass (take.summary.verdict) });
    const bool csvWritten = writeText (folder.getChildFile (name + ".csv"), takeCsv (take.points));
    const bool jsonWritten = writeText (folder.getChildFile (name + ".json"), takeSummaryJson (take.summary));
    return writeText (folder.getChildFile (name + ".html"), reportPageHtml (page)) && csvWritten && jsonWritten;
}

bool ReportFolder::writeIndex()
{
    const auto name = freeName ("index", { ".html" });
    const auto targetLine = target ? "Target " + targetDescription (target->name, target->lufs, target->tolerance, target->maxTruePeak) : std::string (noTargetLine);
    return writeText (folder.getChildFile (name + ".html"), reportIndexHtml (index, targetLine));
}

juce::String ReportFolder::freeName (const juce::String& wanted, const juce::StringArray& extensions)
{
    const auto stem = wanted.isEmpty() ? juce::String ("take") : wanted;
    const auto taken = [&] (const juce::String& name)
    {
        if (usedNames.contains (name, true))
            return true;
        for (const auto& extension : extensions)
            if (folder.getChildFile (name + extension).exists())
                return true;
        return false;
    };
    auto name = stem;
    for (int n = 2; taken (name); ++n)
        name = stem + "-" + juce::String (n);
    usedNames.add (name);
    return name;
}
