#include "TruePeak.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using Float4 = float __attribute__ ((vector_size (16)));

// Tap k of all four phases side by side, so one vector multiply-add per tap
// advances the four phase sums together. Each lane still adds its products in
// tap order 0 to 11 starting from 0, exactly as a scalar loop would, so the
// results are bit-identical to the plain form.
struct PhaseTable
{
    Float4 tap[truepeak::taps];

    constexpr PhaseTable() : tap {}
    {
        using namespace truepeak;
        for (int k = 0; k < taps; ++k)
            tap[k] = Float4 { phase0[k], phase1[k], phase1[taps - 1 - k], phase0[taps - 1 - k] };
    }
};

constexpr PhaseTable phases;

inline float sanitised (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

// An overflow inside the filter can produce NaN; it counts as infinite so
// that the block's result is reported as not finite.
inline Float4 magnitude (Float4 v) noexcept
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const Float4 zero {};
    const Float4 flipped = v < zero ? -v : v;
    return flipped == flipped ? flipped : Float4 { inf, inf, inf, inf };
}

inline Float4 larger (Float4 a, Float4 b) noexcept { return a > b ? a : b; }
} // namespace

float runTruePeak (const float* samples, int numSamples, float* history) noexcept
{
    constexpr int taps = truepeak::taps;
    constexpr int chunk = 256;

    // Oldest first: the 12 samples of history, then a chunk of new input, so
    // the taps for the sample at line[taps + i] reach back to line[i + 1].
    float line[taps + chunk];
    for (int k = 0; k < taps; ++k)
        line[k] = history[taps - 1 - k];

    float inputPeak = 0.0f;
    Float4 peak4 {};

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = std::min (chunk, numSamples - start);

        for (int i = 0; i < count; ++i)
        {
            const float x = sanitised (samples[start + i]);
            line[taps + i] = x;
            inputPeak = std::max (inputPeak, std::fabs (x));
        }

        for (int i = 0; i < count; ++i)
        {
            const float* newest = line + taps + i;
            Float4 sum {};
            for (int k = 0; k < taps; ++k)
                sum = sum + phases.tap[k] * newest[-k];
            peak4 = larger (peak4, magnitude (sum));
        }

        std::memmove (line, line + count, sizeof (float) * taps);
    }

    for (int k = 0; k < taps; ++k)
        history[k] = line[taps - 1 - k];

    float peak = inputPeak;
    for (int p = 0; p < 4; ++p)
        peak = std::max (peak, peak4[p]);

    return std::isfinite (peak) ? peak : 0.0f;
}
