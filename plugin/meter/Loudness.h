#pragma once

#include <cmath>

namespace loudness
{
// Sentinels that the page knows: no loudness yet, no range yet, no
// peak-to-loudness ratio yet. The ratio can be a little below zero for bright
// material, so it cannot share the range's -1.
inline constexpr float noLoudness = -300.0f;
inline constexpr float noRange = -1.0f;
inline constexpr float noRatio = -300.0f;

// Loudness of a channel-summed mean square, as BS.1770 defines it.
inline double fromMeanSquare (double meanSquare) noexcept
{
    return 10.0 * std::log10 (meanSquare) + -0.691;
}

// Centre of 0.1 LU bin k of a histogram that starts at -70 LUFS. The order of
// operations is fixed so that gating decisions are reproducible bit for bit.
inline double binCentre (int k) noexcept
{
    return ((static_cast<double> (k) + 0.5) * 0.1) + -70.0;
}
} // namespace loudness
