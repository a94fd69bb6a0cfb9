#pragma once

#include "meter/LoudnessHistory.h"

#include <span>
#include <string>

// The take's history as CSV under the header t,lufsM,lufsST,lufsI,truePeak,
// one row per point, oldest first: the seconds from the take's start to the
// point's end, then its momentary, short-term and integrated loudness (LUFS)
// and its highest true peak (dBTP), each with the decimals the page shows.
// -300 is no loudness, as in every record the tool writes.
std::string takeCsv (std::span<const LoudnessHistory::Point> points);
