#pragma once

#include "meter/LoudnessMeter.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// What one file adds to an album: the gating data its integrated loudness and
// range were judged from, and its maxima. Pooling these gives the album's
// figures exactly as the engine judges one measurement, not an average.
struct AlbumPart
{
    juce::String name;
    double seconds = 0.0;
    float maxSamplePeak = -100.0f;
    float maxTruePeak = -100.0f;
    float maxMomentary = loudness::noLoudness;
    float maxShortTerm = loudness::noLoudness;
    LoudnessMeter::IntegratedHistogram integrated;
    LoudnessMeter::RangeHistogram range;
};

struct AlbumFigures
{
    int files = 0;
    double seconds = 0.0;
    float lufsI = loudness::noLoudness;
    float lra = loudness::noRange;
    float maxMomentary = loudness::noLoudness;
    float maxShortTerm = loudness::noLoudness;
    float plr = loudness::noRatio;
    float maxSamplePeak = -100.0f;
    float maxTruePeak = -100.0f;
};

// How plots and reports name an album.
inline std::string albumTitle (int files) { return "Album of " + std::to_string (files) + " files"; }

// Parts pooled in the order they are added. Sums of energies are floating
// point, so the same parts in the same order give the same figures bit for bit.
class Album
{
public:
    void add (const AlbumPart& part);

    // Whether adding the part keeps every count of gating blocks within 64 bits.
    bool canTake (const AlbumPart& part) const;
    AlbumFigures figures() const;

private:
    AlbumPart pooled;
    int files = 0;
};

// A summary is a file of JSON lines, one per measured file, holding its part
// of an album; summaries written by runs over parts of a catalogue merge into
// the figures of one run over all of it.
std::string summaryLine (const AlbumPart& part);

// Adds the parts a summary holds to the album, in its order; false, with the
// line at fault and why in `problem`, when the file is not a summary this
// tool's version wrote or holds values no measurement gives.
bool mergeSummary (const juce::File& file, Album& album, std::string& problem);
