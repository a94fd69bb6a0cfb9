#include "DeliveryTargets.h"

#include "meter/Loudness.h"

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

// To one decimal, as the table and the page show it.
double shown (double value) { return std::round (value * 10.0) / 10.0; }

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

Verdict judge (const DeliveryTarget& target, float integratedLufs, float maxTruePeak)
{
    Verdict verdict;
    verdict.truePeakMargin = shown (target.maxTruePeak - shown (maxTruePeak));

    if (integratedLufs == loudness::noLoudness)
    {
        verdict.reason = "no loudness";
        return verdict;
    }

    // Subtracting values already rounded keeps the offset what a reader works out.
    const double offset = shown (shown (integratedLufs) - target.lufs);
    verdict.offset = offset;
    const bool loudnessWithin = std::abs (offset) <= target.tolerance + 1e-9;
    const bool peakWithin = verdict.truePeakMargin >= -1e-9;

    if (! loudnessWithin)
        verdict.reason = offset > 0.0 ? "too loud" : "too quiet";
    if (! peakWithin)
        verdict.reason += (verdict.reason.empty() ? "" : ", ") + std::string ("true peak over");
    verdict.pass = loudnessWithin && peakWithin;
    return verdict;
}
