#include "DeliveryTargets.h"

#include <charconv>
#include <cmath>

namespace
{
std::optional<double> numberIn (std::string_view text)
{
    double value = 0.0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars (text.data(), end, value);
    if (error != std::errc() || stop != end || ! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace

std::optional<DeliveryTarget> parseDeliveryTarget (std::string_view text)
{
    for (const auto& preset : deliveryPresets)
        if (text == preset.name)
            return DeliveryTarget { std::string (preset.name), preset.lufs, preset.tolerance, preset.maxTruePeak };

    const auto comma = text.find (',');
    const auto lufs = numberIn (text.substr (0, comma));
    const auto ceiling = comma == std::string_view::npos ? std::optional (customMaxTruePeak) : numberIn (text.substr (comma + 1));
    if (! lufs || ! ceiling || *lufs >= 0.0 || *lufs < -70.0 || *ceiling > 0.0 || *ceiling < -70.0)
        return std::nullopt;
    return DeliveryTarget { std::string (text), *lufs, customTolerance, *ceiling };
}
