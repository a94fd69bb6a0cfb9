#include "KWeightedEnergy.h"

#include "KWeightedPair.h"

#include <cmath>

void addKWeightedEnergy (Biquad& shelf, Biquad& highPass, const float* samples, int numSamples, double& sum) noexcept
{
    double total = sum;
    for (int i = 0; i < numSamples; ++i)
    {
        auto x = static_cast<double> (samples[i]);
        if (! std::isfinite (x))
        {
            shelf.clearState();
            highPass.clearState();
            x = 0.0;
        }

        const double w = highPass.process (shelf.process (x));
        total += w * w;
    }
    sum = total;
}

void addKWeightedEnergy (std::array<Biquad, 2>& shelf,
                         std::array<Biquad, 2>& highPass,
                         const float* left,
                         const float* right,
                         int numSamples,
                         std::array<double, 2>& sums) noexcept
{
    KWeightedPair pair (shelf, highPass, sums);
    for (int i = 0; i < numSamples; ++i)
        pair.take (left[i], right[i]);
    pair.storeTo (shelf, highPass, sums);
}
