#pragma once

#include "DeliveryTargets.h"
#include "LoudnessPlot.h"
#include "MeasureSession.h"
#include "ReportPage.h"
#include "ResultRecords.h"
#include "Take.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The reports of one run in one folder: per file, and for the album, its page
// (NAME.html), its readings every 100 ms (NAME.csv) and its summary
// (NAME.json); then index.html, linking every page with its verdict. A
// report never replaces a file already there: it takes the next free name,
// NAME-2, NAME-3 and so on, the same for its three files.
class ReportFolder
{
public:
    // `withAlbum`: the files added make an album, reported after them.
    ReportFolder (const juce::File& folder, const std::optional<DeliveryTarget>& target, bool withAlbum);

    // Each returns false, said on standard error, when a file cannot be written.
    bool add (const FileMeasurement& file, const Record& record);
    bool addAlbum (const Record& record, int files);
    void addUnreadable (const juce::String& name, const std::string& problem);
    bool writeIndex();

private:
    bool write (const juce::String& wantedName, const Take& take, const Record& record, const PlotData& plot);
    juce::String freeName (const juce::String& wanted, const juce::StringArray& extensions);

    juce::File folder;
    std::optional<DeliveryTarget> target;
    bool withAlbum;
    juce::StringArray usedNames;
    std::vector<ReportIndexEntry> index;

    // The album's points are the files' one after another, each file's
    // integrated loudness its own: the album's comes from the pooled files.
    Take album;
    PlotData albumPlot;
    std::optional<std::string> albumLayout;
    std::optional<double> albumSampleRate;
};
