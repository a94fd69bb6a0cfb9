#pragma once

#include "LoudnessHistogram.h"

// Loudness range after EBU Tech 3342 from a histogram of short-term values:
// relative gate 20 LU below their power mean, then the spread between the
// 10th and 95th percentiles, read as bin centres. Returns the no-range
// sentinel while fewer than two values pass the gates.
float loudnessRangeOf (const LoudnessHistogram<750>& histogram) noexcept;
