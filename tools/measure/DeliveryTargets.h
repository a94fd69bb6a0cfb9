#pragma once

#include "DeliveryJudgement.h"
#include "contract/DeliveryPresets.h"

#include <optional>
#include <string>
#include <string_view>

using contract::deliveryPresets;

// What a custom target without its own numbers assumes.
inline constexpr double customTolerance = 1.0;
inline constexpr double customMaxTruePeak = -1.0;

// A preset's name, or a custom "LUFS[,dBTP]"; nothing when neither fits.
std::optional<DeliveryTarget> parseDeliveryTarget (std::string_view text);
