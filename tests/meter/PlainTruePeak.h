#pragma once

#include "meter/TruePeak.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

// The detector written the plain way: shift the history, then each phase as a
// scalar sum in tap order, an overflow's NaN read as infinity. Every path must
// match it bit for bit.
inline truepeak::Peaks plainTruePeaks (const float* samples, int n, std::array<float, truepeak::taps>& h)
{
    using namespace truepeak;
    Peaks peaks;
    for (int i = 0; i < n; ++i)
    {
        const float x = std::isfinite (samples[i]) ? samples[i] : 0.0f;
        for (int k = taps - 1; k > 0; --k)
            h[(size_t) k] = h[(size_t) k - 1];
        h[0] = x;
        peaks.samples = std::max (peaks.samples, std::fabs (x));

        for (int p = 0; p < 4; ++p)
        {
            float y = 0.0f;
            for (int k = 0; k < taps; ++k)
            {
                const float c = p == 0 ? phase0[k] : p == 1 ? phase1[k]
                                                 : p == 2   ? phase1[taps - 1 - k]
                                                            : phase0[taps - 1 - k];
                y += c * h[(size_t) k];
            }
            const float magnitude = std::isnan (y) ? std::numeric_limits<float>::infinity() : std::fabs (y);
            peaks.interpolated = std::max (peaks.interpolated, magnitude);
        }
    }
    return peaks;
}

inline float plainTruePeak (const float* samples, int n, std::array<float, truepeak::taps>& h)
{
    return plainTruePeaks (samples, n, h).truePeak();
}
