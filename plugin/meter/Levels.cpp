#include "Levels.h"

#include <algorithm>
#include <cmath>
#include <limits>

float linearToDbfs (float magnitude) noexcept
{
    constexpr float floorDb = -100.0f;
    constexpr float silence = 0.000001f;

    if (! std::isfinite (magnitude) || ! (magnitude > silence))
        return floorDb;

    return std::max (20.0f * std::log10 (magnitude), floorDb);
}

float samplePeakOf (const float* samples, int numSamples) noexcept
{
    // A non-finite sample counts as silence, as it does for the true peak and
    // the K-weighting: one NaN or infinity must not hide the block's real peak.
    // Comparing the magnitude keeps the loop free of branches; NaN fails it.
    constexpr float largestFinite = std::numeric_limits<float>::max();

    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        const float magnitude = std::fabs (samples[i]);
        peak = std::max (peak, magnitude <= largestFinite ? magnitude : 0.0f);
    }
    return peak;
}
