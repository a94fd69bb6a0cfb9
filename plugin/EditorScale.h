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

// Any scale asked for is brought into range; what is not a positive number
// (a corrupt state, a strange page payload) gives the designed size.
inline double inRange (double scale) noexcept
{
    return std::isfinite (scale) && scale > 0.0 ? std::clamp (scale, minimum, maximum) : 1.0;
}
} // namespace editorScale
