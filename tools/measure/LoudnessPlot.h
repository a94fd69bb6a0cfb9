#pragma once

#include "DeliveryTargets.h"

#include <optional>
#include <string>
#include <vector>

// The readings at one tenth of a second: momentary and short-term loudness
// then, and the highest true peak of the tenth before.
struct PlotPoint
{
    float momentary;
    float shortTerm;
    float truePeak;
};

struct PlotData
{
    std::string title;
    std::vector<PlotPoint> points; // one per 100 ms, from the start
    std::vector<double> joins; // seconds where one file of an album ends and the next begins
    float integrated = -300.0f;
};

// Adds a file's points after those of the files before it in an album,
// marking the join.
void appendToPlot (PlotData& album, const std::vector<PlotPoint>& points);

// Loudness over time as a self-contained SVG: momentary and short-term
// loudness, the integrated level, the target's band and the moments whose true
// peak goes over the ceiling (the target's, or 0 dBTP without one).
std::string loudnessPlotSvg (const PlotData& plot, const std::optional<DeliveryTarget>& target);
