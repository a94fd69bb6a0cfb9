#include "ReportPage.h"

#include "MarkupText.h"

#include <cstdio>

namespace
{
constexpr const char* style = R"(body{font:15px/1.4 system-ui,sans-serif;color:#222;background:#fff;margin:24px auto;max-width:980px;padding:0 12px}
h1{font-size:20px;margin:0 0 12px;overflow-wrap:anywhere}
.verdict{padding:10px 14px;border-radius:6px;font-weight:600;margin:0 0 16px}
.pass{background:#e3f4e8;color:#1e6b3a}.fail{background:#fbe4e1;color:#a42a1c}.none{background:#eee;color:#555}
figure{margin:0}svg{display:block;max-width:100%;height:auto}
table{border-collapse:collapse;margin:16px 0}
th,td{padding:4px 14px 4px 0;border-bottom:1px solid #e4e4e4;text-align:left}
td.value{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
footer{color:#666;font-size:13px})";

std::string fixed (double value)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.1f", value);
    return text;
}

// The verdict and the target it was judged against.
std::string verdictLine (const std::optional<TakeVerdict>& verdict)
{
    if (! verdict)
        return noTargetLine;
    return verdictText (verdict) + " (" + targetDescription (verdict->target, verdict->targetLufs, verdict->tolerance, verdict->maxTruePeak) + ")";
}

std::string pageStart (const std::string& title)
{
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           // An empty icon, or the browser asks the folder for one.
           "<link rel=\"icon\" href=\"data:,\">\n<title>"
           + markupEscaped (title) + "</title>\n<style>\n" + style + "\n</style>\n</head>\n<body>\n";
}

std::string row (const std::string& heading, const std::string& value)
{
    return "<tr><th>" + markupEscaped (heading) + "</th><td class=\"value\">" + markupEscaped (value) + "</td></tr>\n";
}

// A link to a file beside the page, whatever characters its name holds.
std::string link (const std::string& fileName, const std::string& text)
{
    return "<a href=\"" + markupEscaped (juce::URL::addEscapeChars (juce::String::fromUTF8 (fileName.c_str()), false).toStdString()) + "\">"
           + markupEscaped (text) + "</a>";
}
} // namespace

std::string targetDescription (const std::string& name, double lufs, double tolerance, double maxTruePeak)
{
    return name + ": " + fixed (lufs) + " LUFS ±" + fixed (tolerance) + " LU, true peak at most " + fixed (maxTruePeak) + " dBTP";
}

std::string verdictText (const std::optional<TakeVerdict>& verdict)
{
    if (! verdict)
        return "No target";
    return verdict->pass ? "Pass" : "Fail: " + verdict->why;
}

std::string verdictClass (const std::optional<TakeVerdict>& verdict)
{
    return ! verdict ? "none" : verdict->pass ? "pass"
                                              : "fail";
}

std::string reportPageHtml (const ReportPage& page)
{
    const auto& summary = page.summary;
    std::string html = pageStart (summary.title + " · loudness");
    html += "<h1>" + markupEscaped (summary.title) + "</h1>\n";
    html += "<p class=\"verdict " + verdictClass (summary.verdict) + "\">" + markupEscaped (verdictLine (summary.verdict)) + "</p>\n";
    html += "<figure>\n" + page.plotSvg + "</figure>\n<table>\n";
    for (const auto& reading : page.readings)
        html += row (reading.heading, reading.text);
    if (summary.verdict)
        html += row ("True-peak margin", fixed (summary.verdict->truePeakMargin) + " dB");
    char rate[32];
    std::snprintf (rate, sizeof rate, "%g Hz", summary.sampleRate);
    html += row ("Sample rate", summary.sampleRate > 0.0 ? rate : "—");
    html += row ("Channels", summary.layout);
    html += "</table>\n<footer>The readings every 100 ms: " + link (page.csvName, page.csvName) + "; at the end: " + link (page.jsonName, page.jsonName) + ".</footer>\n";
    return html + "</body>\n</html>\n";
}

std::string reportIndexHtml (const std::vector<ReportIndexEntry>& entries, const std::string& targetLine)
{
    std::string html = pageStart ("Loudness reports");
    html += "<h1>Loudness reports</h1>\n<p>" + markupEscaped (targetLine) + "</p>\n<table>\n<tr><th>Take</th><th>Integrated</th><th>Verdict</th></tr>\n";
    for (const auto& entry : entries)
        html += "<tr><td>" + (entry.pageName.empty() ? markupEscaped (entry.title) : link (entry.pageName, entry.title)) + "</td><td class=\"value\">"
                + markupEscaped (entry.integrated) + "</td><td class=\"" + entry.verdictClass + "\">" + markupEscaped (entry.verdict) + "</td></tr>\n";
    return html + "</table>\n</body>\n</html>\n";
}
