#include "KWeightedEnergy.h"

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

namespace
{
using Double2 = double __attribute__ ((vector_size (16)));

struct SectionPair
{
    Double2 b0, b1, b2, a1, a2, z1, z2;

    explicit SectionPair (const std::array<Biquad, 2>& s)
        : b0 { s[0].b0, s[1].b0 },
          b1 { s[0].b1, s[1].b1 },
          b2 { s[0].b2, s[1].b2 },
          a1 { s[0].a1, s[1].a1 },
          a2 { s[0].a2, s[1].a2 },
          z1 { s[0].z1, s[1].z1 },
          z2 { s[0].z2, s[1].z2 }
    {
    }

    Double2 process (Double2 x) noexcept
    {
        const Double2 y = b0 * x + z1;
        z1 = (b1 * x - a1 * y) + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void clearState (int lane) noexcept
    {
        z1[lane] = 0.0;
        z2[lane] = 0.0;
    }

    void storeStateTo (std::array<Biquad, 2>& s) const noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            s[(size_t) c].z1 = z1[c];
            s[(size_t) c].z2 = z2[c];
        }
    }
};

// Both channels side by side; Step runs alongside each sample, for whatever
// else rides through the same loop.
template <typename Step>
[[gnu::always_inline]] inline void addPairEnergy (std::array<Biquad, 2>& shelf,
                                                  std::array<Biquad, 2>& highPass,
                                                  const float* left,
                                                  const float* right,
                                                  int numSamples,
                                                  std::array<double, 2>& sums,
                                                  Step&& alongside) noexcept
{
    SectionPair first (shelf), second (highPass);
    Double2 total { sums[0], sums[1] };

    for (int i = 0; i < numSamples; ++i)
    {
        alongside (left[i], right[i]);
        Double2 x { static_cast<double> (left[i]), static_cast<double> (right[i]) };

        if (! (std::isfinite (x[0]) && std::isfinite (x[1])))
        {
            for (int lane = 0; lane < 2; ++lane)
            {
                if (! std::isfinite (x[lane]))
                {
                    first.clearState (lane);
                    second.clearState (lane);
                    x[lane] = 0.0;
                }
            }
        }

        const Double2 w = second.process (first.process (x));
        total += w * w;
    }

    first.storeStateTo (shelf);
    second.storeStateTo (highPass);
    sums = { total[0], total[1] };
}
} // namespace

void addKWeightedEnergy (std::array<Biquad, 2>& shelf,
                         std::array<Biquad, 2>& highPass,
                         const float* left,
                         const float* right,
                         int numSamples,
                         std::array<double, 2>& sums) noexcept
{
    addPairEnergy (shelf, highPass, left, right, numSamples, sums, [] (float, float) {});
}

void addKWeightedEnergy (std::array<Biquad, 2>& shelf,
                         std::array<Biquad, 2>& highPass,
                         const float* left,
                         const float* right,
                         int numSamples,
                         std::array<double, 2>& sums,
                         needle::Float2& needlePositions,
                         needle::Float2& needleVelocities,
                         float dt) noexcept
{
    // In locals, so the needles' state stays in registers through the loop.
    needle::Float2 p = needlePositions, v = needleVelocities;
    addPairEnergy (shelf, highPass, left, right, numSamples, sums, [&p, &v, dt] (float l, float r)
                   {
                       needle::stepPair (p, v, l, r, dt);
                   });
    needlePositions = p;
    needleVelocities = v;
}
