#pragma once

#include <optional>
#include <string>

// A loudness a delivery must meet: integrated loudness within a tolerance of
// the target, and no true peak above the ceiling.
struct DeliveryTarget
{
    std::string name;
    double lufs;
    double tolerance;
    double maxTruePeak;
};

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
