#pragma once

#include "DeliveryTargets.h"
#include "MeasureSession.h"
#include "OutputFormats.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

struct ToolOptions
{
    std::vector<std::string> inputs;
    MeasureOptions measure;
    int jobs = 1;
    OutputFormat format = OutputFormat::json;
    std::optional<DeliveryTarget> target;
    bool quiet = false;
    bool album = false;
    std::string summaryFile;
    bool merge = false;
    std::string plot;
    std::string report;
};

// Exit statuses, for scripts and CI.
namespace exitStatus
{
inline constexpr int ok = 0;
inline constexpr int unreadable = 1;
inline constexpr int usage = 2;
inline constexpr int targetMissed = 3;
} // namespace exitStatus

// The options, or the exit status to leave with at once: after --help (0),
// or after a wrong option, which has been explained on standard error (2).
std::variant<ToolOptions, int> parseCommandLine (int argc, char** argv);
