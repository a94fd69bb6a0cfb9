#pragma once

#include <array>
#include <string_view>

namespace contract
{
// A loudness a delivery must meet: integrated loudness within a tolerance of
// the target and no true peak above the ceiling. The tolerance decides a
// measured file's verdict; it is not the page's on-target bound (PageBounds.h).
struct DeliveryPreset
{
    std::string_view name;
    std::string_view whatFor;
    double lufs;
    double tolerance;
    double maxTruePeak;
};

// Every preset's numbers are here and nowhere else: halvorine-measure's help
// text is written from this table, and a test holds the README's table to it.
// Platforms that normalise loudness publish a target rather than a tolerance:
// a delivery within 1 LU of it is changed by less than a listener can tell.
inline constexpr std::array deliveryPresets {
    DeliveryPreset { "streaming", "music streaming platforms", -14.0, 1.0, -1.0 },
    DeliveryPreset { "apple-music", "Apple Music", -16.0, 1.0, -1.0 },
    DeliveryPreset { "ebu-r128", "broadcast after EBU R128", -23.0, 0.5, -1.0 },
    DeliveryPreset { "atsc-a85", "broadcast after ATSC A/85", -24.0, 2.0, -2.0 },
    DeliveryPreset { "podcast", "podcasts and spoken word", -16.0, 1.0, -1.0 },
};
} // namespace contract
