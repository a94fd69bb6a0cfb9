#pragma once

#include "OutputFormats.h"
#include "Take.h"

#include <string>
#include <vector>

// What a take's page shows.
struct ReportPage
{
    TakeSummary summary;
    std::string plotSvg;
    std::vector<ShownValue> readings; // as the table format shows them
    std::string csvName, jsonName; // beside the page
};

// One line of the index of a run's pages. A file that could not be measured
// has no page; its verdict says why.
struct ReportIndexEntry
{
    std::string title;
    std::string pageName; // empty without a page
    std::string integrated;
    std::string verdict;
    std::string verdictClass; // pass, fail or none
};

// Self-contained pages: styles inline, no script, font or image fetched, so
// they open the same in any browser without a network.
std::string reportPageHtml (const ReportPage& page);
std::string reportIndexHtml (const std::vector<ReportIndexEntry>& entries, const std::string& targetLine);

// The target as the pages name it, such as "ebu-r128: -23.0 LUFS ±0.5 LU, true peak at most -1.0 dBTP".
std::string targetDescription (const std::string& name, double lufs, double tolerance, double maxTruePeak);
inline constexpr const char* noTargetLine = "No target was chosen: the readings are not judged.";

// The verdict in a few words (pass, or fail and why) and the class that colours it.
std::string verdictText (const std::optional<TakeVerdict>& verdict);
std::string verdictClass (const std::optional<TakeVerdict>& verdict);
