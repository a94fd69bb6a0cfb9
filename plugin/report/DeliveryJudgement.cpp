#include "DeliveryJudgement.h"

#include "meter/Loudness.h"

#include <cmath>

namespace
{
// To one decimal, as the table and the page show it.
double shown (double value) { return std::round (value * 10.0) / 10.0; }
} // namespace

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
