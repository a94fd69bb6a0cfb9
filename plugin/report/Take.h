#pragma once

#include "meter/Loudness.h"
#include "meter/LoudnessHistory.h"

#include <optional>
#include <string>
#include <vector>

// A take's report is written from copies, never from the engine itself, so
// the plug-in can hand a take to another thread and measure on meanwhile.

// The delivery target a take was judged against, and how it stood.
struct TakeVerdict
{
    std::string target; // a preset's name, or the custom target as the user gave it
    double targetLufs = 0.0;
    double tolerance = 0.0; // LU either side of targetLufs
    double maxTruePeak = 0.0; // the ceiling, dBTP
    bool pass = false;
    std::string why; // empty when it passes
    std::optional<double> targetOffset; // integrated loudness minus the target (LU); none without loudness
    double truePeakMargin = 0.0; // the ceiling minus the highest true peak (dB)
};

// The readings at the end of a take; the sentinels of meter/Loudness.h mean no value.
struct TakeSummary
{
    std::string title; // what the take is: a file's name, a track's
    double seconds = 0.0;
    double sampleRate = 0.0;
    std::string layout; // the channels as the user reads them, such as "stereo"
    float lufsI = loudness::noLoudness;
    float lra = loudness::noRange;
    float maxMomentary = loudness::noLoudness;
    float maxShortTerm = loudness::noLoudness;
    float maxTruePeak = -100.0f; // dBTP
    float plr = loudness::noRatio;
    std::optional<TakeVerdict> verdict; // none when no target was chosen
};

struct Take
{
    TakeSummary summary;
    std::vector<LoudnessHistory::Point> points; // oldest first, as LoudnessHistory::read gives them
};
