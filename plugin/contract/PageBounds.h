#pragma once

// How the page judges the readings it shows.
namespace contract
{
// How far the integrated loudness may lie from the chosen target and still
// show as on it, in LU. This is the display's hint while mixing, not a
// delivery preset's tolerance (DeliveryPresets.h), which decides whether a
// measured file passes and is as wide as each platform allows.
inline constexpr double onTargetLu = 0.5;

// A true peak above this, in dBTP, shows red on the display and marks the history.
inline constexpr double truePeakLimit = -1.0;
} // namespace contract
