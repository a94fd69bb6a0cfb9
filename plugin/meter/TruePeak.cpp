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

    constexpr PhaseTable()
        : tap {}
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

// Runs of Vector (lanes floats wide) consecutive new samples, the four phases
// in four sums, every lane starting at 0 and adding tap 0 to 11 in order, as
// the portable loop below does for one sample. `newest` points at the first
// run's newest sample in the delay line; returns how many samples it took.
template <typename Vector, int lanes>
[[gnu::always_inline]] inline int runWide (const float* newest, int count, float& peak) noexcept
{
    using namespace truepeak;
    constexpr float inf = std::numeric_limits<float>::infinity();
    const Vector zero {};
    Vector most {};
    int done = 0;
    for (; done + lanes <= count; done += lanes)
    {
        Vector p0 {}, p1 {}, p2 {}, p3 {};
        for (int k = 0; k < taps; ++k)
        {
            Vector x;
            std::memcpy (&x, newest + done - k, sizeof x);
            p0 = p0 + phase0[k] * x;
            p1 = p1 + phase1[k] * x;
            p2 = p2 + phase1[taps - 1 - k] * x;
            p3 = p3 + phase0[taps - 1 - k] * x;
        }
        // As magnitude() does: an overflow's NaN counts as infinite.
        for (const Vector& sum : { p0, p1, p2, p3 })
        {
            Vector flipped = sum < zero ? -sum : sum;
            flipped = flipped == flipped ? flipped : zero + inf;
            most = flipped > most ? flipped : most;
        }
    }
    for (int lane = 0; lane < lanes; ++lane)
        peak = std::max (peak, most[lane]);
    return done;
}

#if defined(__x86_64__) || defined(__i386__)
using Float8 = float __attribute__ ((vector_size (32)));
using Float16 = float __attribute__ ((vector_size (64)));

[[gnu::target ("avx")]] int runAvx (const float* newest, int count, float& peak) noexcept
{
    return runWide<Float8, 8> (newest, count, peak);
}

[[gnu::target ("avx512f")]] int runAvx512 (const float* newest, int count, float& peak) noexcept
{
    return runWide<Float16, 16> (newest, count, peak);
}

truepeak::Path detectWidestPath() noexcept
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f"))
        return truepeak::Path::avx512;
    if (__builtin_cpu_supports ("avx"))
        return truepeak::Path::avx;
    return truepeak::Path::portable;
}
#else
truepeak::Path detectWidestPath() noexcept
{
    return truepeak::Path::portable;
}
#endif

const truepeak::Path widest = detectWidestPath();

// The samples of the chunk that a wide path took, from the first on.
int runWidePath ([[maybe_unused]] truepeak::Path path,
                 [[maybe_unused]] const float* newest,
                 [[maybe_unused]] int count,
                 [[maybe_unused]] float& peak) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    if (path == truepeak::Path::avx512)
        return runAvx512 (newest, count, peak);
    if (path == truepeak::Path::avx)
        return runAvx (newest, count, peak);
#endif
    return 0;
}
} // namespace

truepeak::Path truepeak::widestPath() noexcept
{
    return widest;
}

float runTruePeak (const float* samples, int numSamples, float* history, truepeak::Path path) noexcept
{
    path = std::min (path, widest);
    float widePeak = 0.0f;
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

        for (int i = runWidePath (path, line + taps, count, widePeak); i < count; ++i)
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

    float peak = std::max (inputPeak, widePeak);
    for (int p = 0; p < 4; ++p)
        peak = std::max (peak, peak4[p]);

    return std::isfinite (peak) ? peak : 0.0f;
}
