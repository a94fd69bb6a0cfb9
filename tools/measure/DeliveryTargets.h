#pragma once

#include "contract/DeliveryPresets.h"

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

using contract::deliveryPresets;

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
