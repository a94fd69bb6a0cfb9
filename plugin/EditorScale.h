#pragma once

#include <algorithm>
#include <cmath>

// The window's designed size, and how far the user may scale it. The page
// draws in these designed pixels at every scale.
namespace editorScale
{
inline constexpr int designedWidth = 560;
inline constexpr int faceHeight = 360;
inline constexpr double minimum = 0.75;
inline constexpr double maximum = 2.5;

// What a host may multiply the window by for a high-density desktop; the
// user's scale applies on top of it.
inline constexpr double hostMinimum = 0.5;
inline constexpr double hostMaximum = 4.0;

// Any factor asked for is brought into its range; what is not a positive
// number (a corrupt state, a strange page payload, a confused host) gives 1.
inline double broughtInto (double factor, double lowest, double highest) noexcept
{
    return std::isfinite (factor) && factor > 0.0 ? std::clamp (factor, lowest, highest) : 1.0;
}

inline double inRange (double scale) noexcept { return broughtInto (scale, minimum, maximum); }

inline double hostFactorInRange (double factor) noexcept { return broughtInto (factor, hostMinimum, hostMaximum); }
} // namespace editorScale
