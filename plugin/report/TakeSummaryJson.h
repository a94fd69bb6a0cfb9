#pragma once

#include "Take.h"

#include <string>

// The take's summary as one JSON object, keyed as halvorine-measure's records
// are: title, seconds, sampleRate, layout, lufsI, lra, maxMomentary,
// maxShortTerm, maxTruePeak, plr, then target (null when none was chosen)
// and, with a target, targetLufs, targetTolerance, targetMaxTruePeak,
// verdict ("pass" or "fail"), why, targetOffset and truePeakMargin.
std::string takeSummaryJson (const TakeSummary& summary);
