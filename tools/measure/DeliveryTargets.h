#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// A loudness a delivery must meet: integrated loudness within a tolerance of
// the target, and no true peak above the ceiling.
struct DeliveryTarget
{
    std::string name;
    double lufs;
    double tolerance;
    double maxTruePeak;
};

struct DeliveryPreset
{
    std::string_view name;
    std::string_view whatFor;
    double lufs;
    double tolerance;
    double maxTruePeak;
};

// Every preset's numbers are here and nowhere else: the help text is written
// from this table, and a test holds the README's table to it. Platforms that normalise
// loudness publish a target rather than a tolerance: a delivery within 1 LU
// of it is changed by less than a listener can tell.
inline constexpr std::array deliveryPresets {
    DeliveryPreset { "streaming", "music streaming platforms", -14.0, 1.0, -1.0 },
    DeliveryPreset { "apple-music", "Apple Music", -16.0, 1.0, -1.0 },
    DeliveryPreset { "ebu-r128", "broadcast after EBU R128", -23.0, 0.5, -1.0 },
    DeliveryPreset { "atsc-a85", "broadcast after ATSC A/85", -24.0, 2.0, -2.0 },
    DeliveryPreset { "podcast", "podcasts and spoken word", -16.0, 1.0, -1.0 },
};

// What a custom target without its own numbers assumes.
inline constexpr double customTolerance = 1.0;
inline constexpr double customMaxTruePeak = -1.0;

// A preset's name, or a custom "LUFS[,dBTP]"; nothing when neither fits.
std::optional<DeliveryTarget> parseDeliveryTarget (std::string_view text);

// How a measurement stands against a target. Values are judged as they are
// shown, to one decimal, so a reading that prints as the edge of the
// tolerance passes, and the verdict never contradicts what the user reads.
struct Verdict
{
    bool pass = false;
    std::string reason; // empty when it passes
    std::optional<double> offset; // integrated loudness minus the target (LU)
    double truePeakMargin = 0.0; // ceiling minus the highest true peak (dB)
};

Verdict judge (const DeliveryTarget& target, float integratedLufs, float maxTruePeak);
