/*
 * Computes the loudness range from a histogram of short-term values. loudnessRangeOf() finds the
 * relative gate and the count n of values past it, then turns the 10th and 95th percentile
 * positions into ranks from 1 to n. centreAtRank() walks the written bins upward from the gate,
 * summing counts until it reaches each rank.
 */
#include "LoudnessRange.h"

#include <algorithm>
#include <cmath>

namespace
{
double centreAtRank (const LoudnessHistogram<750>& histogram, double gate, std::int64_t rank) noexcept
{
    std::int64_t seen = 0;
    // Bins never written hold no values.
    for (int k = histogram.firstWritten; k <= histogram.lastWritten; ++k)
    {
        const double centre = loudness::binCentre (k);
        if (centre < gate)
            continue;

        seen += histogram.count[(size_t) k];
        if (seen >= rank)
            return centre;
    }
    return -70.0;
}

std::int64_t clampedRank (double position, std::int64_t n) noexcept
{
    return std::clamp (static_cast<std::int64_t> (std::lround (position)), std::int64_t { 1 }, n);
}
} // namespace

float loudnessRangeOf (const LoudnessHistogram<750>& histogram) noexcept
{
    const auto all = histogram.total();
    if (all.count < 2)
        return loudness::noRange;

    const double gate = LoudnessHistogram<750>::relativeGate (all, -20.0);
    const auto n = histogram.totalFrom (gate).count;
    if (n < 2)
        return loudness::noRange;

    // With n = 11, the low rank is round(2.0) = 2 and the high rank is round(10.5) = 11, because
    // lround rounds halves away from zero.
    const auto span = static_cast<double> (n - 1);
    const auto low = centreAtRank (histogram, gate, clampedRank (0.1 * span + 1.0, n));
    const auto high = centreAtRank (histogram, gate, clampedRank (0.95 * span + 1.0, n));
    return static_cast<float> (std::max (high - low, 0.0));
}
