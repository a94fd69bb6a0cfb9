#include "TruePeak.h"

#include "TruePeakLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
inline float sanitised (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

template <typename Floats, typename Ints, int... k>
[[gnu::always_inline]] inline void allTaps (truepeak::Lanes<Floats, Ints>& lanes, const float* newest, std::integer_sequence<int, k...>) noexcept
{
    (lanes.template tap<k> (newest), ...);
}

// Runs of Floats' width of consecutive new samples; `newest` points at the
// first run's newest sample in the delay line. Returns how many samples it
// took and raises mostBits to the largest magnitude's bits.
template <typename Floats, typename Ints>
[[gnu::always_inline]] inline int runWide (const float* newest, int count, int& mostBits) noexcept
{
    constexpr int lanes = static_cast<int> (sizeof (Floats) / sizeof (float));
    truepeak::Lanes<Floats, Ints> run;
    int done = 0;
    for (; done + lanes <= count; done += lanes)
    {
        allTaps (run, newest + done, std::make_integer_sequence<int, truepeak::taps> {});
        run.template take<0>();
        run.template take<1>();
        run.template take<2>();
        run.template take<3>();
    }
    mostBits = std::max (mostBits, truepeak::largestLane (run.most));
    return done;
}

#if defined(__x86_64__) || defined(__i386__)
using Float8 = float __attribute__ ((vector_size (32)));
using Int8 = int __attribute__ ((vector_size (32)));
using Float16 = float __attribute__ ((vector_size (64)));
using Int16 = int __attribute__ ((vector_size (64)));

[[gnu::target ("avx")]] int runAvx (const float* newest, int count, int& mostBits) noexcept
{
    return runWide<Float8, Int8> (newest, count, mostBits);
}

[[gnu::target ("avx512f")]] int runAvx512 (const float* newest, int count, int& mostBits) noexcept
{
    return runWide<Float16, Int16> (newest, count, mostBits);
}

truepeak::Path detectWidestPath() noexcept
{
    __builtin_cpu_init();
    // The stereo pass's 512-bit path runs 256-bit vectors in its 32 registers.
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl"))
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
                 [[maybe_unused]] int& mostBits) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    if (path == truepeak::Path::avx512)
        return runAvx512 (newest, count, mostBits);
    if (path == truepeak::Path::avx)
        return runAvx (newest, count, mostBits);
#endif
    return 0;
}
} // namespace

truepeak::Path truepeak::widestPath() noexcept
{
    return widest;
}

void truepeak::Peaks::take (const Peaks& more) noexcept
{
    samples = std::max (samples, more.samples);
    interpolated = std::max (interpolated, more.interpolated);
}

float truepeak::Peaks::truePeak() const noexcept
{
    const float peak = std::max (samples, interpolated);
    return std::isfinite (peak) ? peak : 0.0f;
}

truepeak::Peaks truepeak::measure (const float* samples, int numSamples, float* history, Path path) noexcept
{
    path = std::min (path, widest);
    constexpr int chunk = 256;

    // Oldest first: the 12 samples of history, then a chunk of new input, so
    // the taps for the sample at line[taps + i] reach back to line[i + 1].
    float line[taps + chunk];
    for (int k = 0; k < taps; ++k)
        line[k] = history[taps - 1 - k];

    float inputPeak = 0.0f;
    int mostBits = 0;
    Int4 most4 {};

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = std::min (chunk, numSamples - start);

        for (int i = 0; i < count; ++i)
        {
            const float x = sanitised (samples[start + i]);
            line[taps + i] = x;
            inputPeak = std::max (inputPeak, std::fabs (x));
        }

        for (int i = runWidePath (path, line + taps, count, mostBits); i < count; ++i)
        {
            const Float4 sum = phaseSums (line + taps + i);
            Int4 bits;
            std::memcpy (&bits, &sum, sizeof bits);
            bits &= magnitudeMask;
            most4 = bits > most4 ? bits : most4;
        }

        std::memmove (line, line + count, sizeof (float) * taps);
    }

    for (int k = 0; k < taps; ++k)
        history[k] = line[taps - 1 - k];

    return { inputPeak, magnitudeOfBits (std::max (mostBits, largestLane (most4))) };
}

float runTruePeak (const float* samples, int numSamples, float* history, truepeak::Path path) noexcept
{
    return truepeak::measure (samples, numSamples, history, path).truePeak();
}
