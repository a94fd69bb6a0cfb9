#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// The loudness range written out plainly over exact values, for checking the
// meter and its peers against: absolute gate at -70 LUFS, relative gate 20 LU
// below the power mean, then the 95th minus the 10th percentile, each the value
// at the nearest rank. Fewer than two values leave no range: 0.
inline double plainLoudnessRange (std::vector<double> shortTerm)
{
    std::erase_if (shortTerm, [] (double l)
                   {
                       return ! (l >= -70.0);
                   });
    if (shortTerm.size() < 2)
        return 0.0;
    double power = 0.0;
    for (const double l : shortTerm)
        power += std::pow (10.0, l / 10.0);
    const double gate = 10.0 * std::log10 (power / static_cast<double> (shortTerm.size())) - 20.0;
    std::erase_if (shortTerm, [gate] (double l)
                   {
                       return l < gate;
                   });
    std::sort (shortTerm.begin(), shortTerm.end());
    const auto at = [&] (double p)
    {
        return shortTerm[static_cast<std::size_t> (std::lround (p * static_cast<double> (shortTerm.size() - 1)))];
    };
    return at (0.95) - at (0.10);
}
