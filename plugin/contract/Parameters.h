#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The plug-in's parameters as hosts automate and save them and as the page's
// controls move them. IDs, ranges and choices are in every saved session and
// every host's automation lane, so none of them ever changes.
namespace contract
{
// The dBFS that reads 0 VU on the needles.
struct ReferenceParameter
{
    std::string_view id;
    std::string_view name;
    float min;
    float max;
    float step;
    float defaultValue;
};

inline constexpr ReferenceParameter reference { "reference", "Reference", -24.0f, -6.0f, 0.1f, -18.0f };

// Where the reference's default sits in its range, as the page's double-click
// on the knob sets it.
inline constexpr double referenceDefaultNormalised = (static_cast<double> (reference.defaultValue) - static_cast<double> (reference.min))
                                                     / (static_cast<double> (reference.max) - static_cast<double> (reference.min));

// An integrated loudness the display measures its Δ from, or none.
struct TargetChoice
{
    std::string_view label;
    std::optional<int> lufs;
};

struct TargetParameter
{
    std::string_view id;
    std::string_view name;
    std::array<TargetChoice, 4> choices;
    int defaultChoice;
};

inline constexpr TargetParameter target {
    "target",
    "Target",
    { TargetChoice { "Off", std::nullopt },
      TargetChoice { "Streaming", -14 },
      TargetChoice { "Apple Music", -16 },
      TargetChoice { "EBU", -23 } },
    0
};

// The name a host lists the choice by: its label and its loudness.
inline std::string hostNameOf (const TargetChoice& choice)
{
    return choice.lufs ? std::string (choice.label) + " " + std::to_string (*choice.lufs) : std::string (choice.label);
}
} // namespace contract
