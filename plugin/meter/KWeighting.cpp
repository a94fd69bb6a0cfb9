#include "KWeighting.h"

#include <cmath>

Biquad designKWeightingShelf (double sampleRate) noexcept
{
    constexpr double q = 0.7071752369554196;
    constexpr double vh = 1.5848647011302448;
    constexpr double vb = 1.258720930232585;
    constexpr double piTimesCentre = 5284.078578647624; // pi x 1681.974450955532 Hz

    const double k = std::tan (piTimesCentre / sampleRate);
    const double a0 = (k / q + 1.0) + k * k;

    Biquad s;
    s.b0 = ((vb * k / q + vh) + k * k) / a0;
    s.b1 = 2.0 * (k * k - vh) / a0;
    s.b2 = ((vh - vb * k / q) + k * k) / a0;
    s.a1 = 2.0 * (k * k - 1.0) / a0;
    s.a2 = ((1.0 - k / q) + k * k) / a0;
    return s;
}

Biquad designKWeightingHighPass (double sampleRate) noexcept
{
    constexpr double q = 0.5003270373238773;
    constexpr double piTimesCorner = 119.8061151453059; // pi x 38.13547087602444 Hz

    const double k = std::tan (piTimesCorner / sampleRate);
    const double a0 = (k / q + 1.0) + k * k;

    // The numerator stays (1, -2, 1) unnormalised, as in the standard's table.
    Biquad s;
    s.b0 = 1.0;
    s.b1 = -2.0;
    s.b2 = 1.0;
    s.a1 = 2.0 * (k * k - 1.0) / a0;
    s.a2 = ((1.0 - k / q) + k * k) / a0;
    return s;
}
