#include "Levels.h"

#include <algorithm>
#include <cmath>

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
    if (numSamples <= 0)
        return 0.0f;

    float lo = samples[0], hi = samples[0];
    for (int i = 1; i < numSamples; ++i)
    {
        lo = std::min (lo, samples[i]);
        hi = std::max (hi, samples[i]);
    }
    return std::max ({ hi, -hi, lo, -lo });
}
