#pragma once

#include "Biquad.h"

#include <array>
#include <cmath>

// Two channels' sections side by side in one vector, each lane doing exactly
// Biquad::process()'s arithmetic in its order, so either channel gives the
// bits it would alone.
struct BiquadPair
{
    using Double2 = double __attribute__ ((vector_size (16)));

    Double2 b0, b1, b2, a1, a2, z1, z2;

    explicit BiquadPair (const std::array<Biquad, 2>& s) noexcept
        : b0 { s[0].b0, s[1].b0 },
          b1 { s[0].b1, s[1].b1 },
          b2 { s[0].b2, s[1].b2 },
          a1 { s[0].a1, s[1].a1 },
          a2 { s[0].a2, s[1].a2 },
          z1 { s[0].z1, s[1].z1 },
          z2 { s[0].z2, s[1].z2 }
    {
    }

    [[gnu::always_inline]] Double2 process (Double2 x) noexcept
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

// Both channels' K-weighting, a frame at a time, adding the squares to the
// running sums: exactly addKWeightedEnergy()'s single-channel arithmetic per
// lane. A non-finite sample counts as silence and restarts its channel's
// filters.
struct KWeightedPair
{
    BiquadPair shelf, highPass;
    BiquadPair::Double2 total;

    KWeightedPair (const std::array<Biquad, 2>& shelves, const std::array<Biquad, 2>& highPasses, const std::array<double, 2>& sums) noexcept
        : shelf (shelves),
          highPass (highPasses),
          total { sums[0], sums[1] }
    {
    }

    [[gnu::always_inline]] void take (float left, float right) noexcept
    {
        BiquadPair::Double2 x { static_cast<double> (left), static_cast<double> (right) };

        if (! (std::isfinite (x[0]) && std::isfinite (x[1]))) [[unlikely]]
        {
            for (int lane = 0; lane < 2; ++lane)
            {
                if (! std::isfinite (x[lane]))
                {
                    shelf.clearState (lane);
                    highPass.clearState (lane);
                    x[lane] = 0.0;
                }
            }
        }

        const BiquadPair::Double2 w = highPass.process (shelf.process (x));
        total += w * w;
    }

    void storeTo (std::array<Biquad, 2>& shelves, std::array<Biquad, 2>& highPasses, std::array<double, 2>& sums) const noexcept
    {
        shelf.storeStateTo (shelves);
        highPass.storeStateTo (highPasses);
        sums = { total[0], total[1] };
    }
};
