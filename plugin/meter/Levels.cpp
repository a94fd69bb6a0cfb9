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
