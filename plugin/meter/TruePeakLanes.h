#pragma once

#include "TruePeak.h"

#include <cstring>
#include <limits>

// The pieces of the true-peak filter that its loops share, written once for
// any vector width so that every path adds the same products in the same
// order as the portable form.
namespace truepeak
{
using Float4 = float __attribute__ ((vector_size (16)));
using Int4 = int __attribute__ ((vector_size (16)));

// Magnitudes are compared as the bits of their absolute values: for floats
// without a sign the integer order is the numeric one, and NaN, which an
// overflow inside the filter can give, sorts above infinity. One integer
// maximum so keeps both the largest value and any sign that it is not finite.
inline constexpr int magnitudeMask = 0x7fffffff;
inline constexpr int infinityBits = 0x7f800000;

// The magnitude whose bits these are, NaN read as infinity.
inline float magnitudeOfBits (int bits) noexcept
{
    if (bits > infinityBits)
        return std::numeric_limits<float>::infinity();
    float m;
    std::memcpy (&m, &bits, sizeof m);
    return m;
}

template <typename Ints>
[[gnu::always_inline]] inline int largestLane (const Ints& lanes) noexcept
{
    int most = 0;
    for (int lane = 0; lane < static_cast<int> (sizeof (Ints) / sizeof (int)); ++lane)
        most = lanes[lane] > most ? lanes[lane] : most;
    return most;
}

// The four phases of one new sample side by side, tap k of each in lane
// order, each lane adding its products in tap order 0 to 11 starting from 0,
// exactly as a scalar loop would.
struct PhaseTable
{
    Float4 tap[taps];

    constexpr PhaseTable()
        : tap {}
    {
        for (int k = 0; k < taps; ++k)
            tap[k] = Float4 { phase0[k], phase1[k], phase1[taps - 1 - k], phase0[taps - 1 - k] };
    }
};

inline constexpr PhaseTable phases;

// The four phases of the sample at `newest` in a delay line, oldest first,
// that reaches back 11 samples before it.
[[gnu::always_inline]] inline Float4 phaseSums (const float* newest) noexcept
{
    Float4 sum {};
    for (int k = 0; k < taps; ++k)
        sum = sum + phases.tap[k] * newest[-k];
    return sum;
}

// `Floats::size` consecutive samples side by side, one vector per phase; tap
// k at a time, so a caller can spread the taps between other work.
template <typename Floats, typename Ints>
struct Lanes
{
    Floats p0 {}, p1 {}, p2 {}, p3 {};
    Ints most {};

    // The first tap starts the sums instead of adding to 0: that differs only
    // in the sign of a zero sum, which the magnitude drops.
    template <int k>
    [[gnu::always_inline]] void tap (const float* newest) noexcept
    {
        Floats x;
        std::memcpy (&x, newest - k, sizeof x);
        if constexpr (k == 0)
        {
            p0 = phase0[0] * x;
            p1 = phase1[0] * x;
            p2 = phase1[taps - 1] * x;
            p3 = phase0[taps - 1] * x;
        }
        else
        {
            p0 = p0 + phase0[k] * x;
            p1 = p1 + phase1[k] * x;
            p2 = p2 + phase1[taps - 1 - k] * x;
            p3 = p3 + phase0[taps - 1 - k] * x;
        }
    }

    template <int phase>
    [[gnu::always_inline]] void take() noexcept
    {
        if constexpr (phase == 0)
            takeMagnitude (p0);
        else if constexpr (phase == 1)
            takeMagnitude (p1);
        else if constexpr (phase == 2)
            takeMagnitude (p2);
        else
            takeMagnitude (p3);
    }

    [[gnu::always_inline]] void takeMagnitude (const Floats& sum) noexcept
    {
        Ints bits;
        std::memcpy (&bits, &sum, sizeof bits);
        bits &= magnitudeMask;
        most = bits > most ? bits : most;
    }
};
} // namespace truepeak
