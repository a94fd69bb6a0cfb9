#include "StereoPass.h"

#include "KWeightedPair.h"
#include "TruePeakLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
using namespace truepeak;

// The carried state in locals, so that it stays in registers through the loop.
struct Recursions
{
    KWeightedPair filters;
    needle::Pair positions, velocities;
    float dt;

    [[gnu::always_inline]] void take (float left, float right) noexcept
    {
        needle::stepPair (positions, velocities, left, right, dt);
        filters.take (left, right);
    }
};

// One run of Floats' width of frames: the recursions frame by frame, and
// after each frame a share of the run's true-peak work for both channels (its
// 12 taps, then its four magnitudes), so that the processor always has
// independent work at hand while the recursions wait.
template <typename Floats, typename Ints>
struct Run
{
    static constexpr int frames = static_cast<int> (sizeof (Floats) / sizeof (float));
    static constexpr int shares = 2 * taps + 2 * 4;

    Recursions& recursions;
    Lanes<Floats, Ints>& leftLanes;
    Lanes<Floats, Ints>& rightLanes;
    const float* left;
    const float* right;
    const float* leftNewest;
    const float* rightNewest;

    template <int share>
    [[gnu::always_inline]] void doShare() noexcept
    {
        if constexpr (share < 2 * taps)
        {
            if constexpr (share % 2 == 0)
                leftLanes.template tap<share / 2> (leftNewest);
            else
                rightLanes.template tap<share / 2> (rightNewest);
        }
        else if constexpr (share < 2 * taps + 4)
            leftLanes.template take<share - 2 * taps>();
        else
            rightLanes.template take<share - 2 * taps - 4>();
    }

    template <int from, int to>
    [[gnu::always_inline]] void doShares() noexcept
    {
        if constexpr (from < to)
        {
            doShare<from>();
            doShares<from + 1, to>();
        }
    }

    template <int frame = 0>
    [[gnu::always_inline]] void go() noexcept
    {
        if constexpr (frame < frames)
        {
            recursions.take (left[frame], right[frame]);
            doShares<frame * shares / frames, (frame + 1) * shares / frames>();
            go<frame + 1>();
        }
    }
};

// Sanitises a channel's new samples into its delay line, as the detector
// does, and raises the bits of the largest sample magnitude.
template <typename Floats, typename Ints>
[[gnu::always_inline]] inline void takeIn (const float* samples, int count, float* line, Ints& mostBits) noexcept
{
    constexpr int width = static_cast<int> (sizeof (Floats) / sizeof (float));
    int i = 0;
    for (; i + width <= count; i += width)
    {
        Ints bits;
        std::memcpy (&bits, samples + i, sizeof bits);
        const Ints finite = (bits & magnitudeMask) < infinityBits;
        const Ints kept = bits & finite;
        std::memcpy (line + i, &kept, sizeof kept);
        mostBits = (kept & magnitudeMask) > mostBits ? (kept & magnitudeMask) : mostBits;
    }
    for (; i < count; ++i)
    {
        const float x = std::isfinite (samples[i]) ? samples[i] : 0.0f;
        line[i] = x;
        int bits;
        std::memcpy (&bits, &x, sizeof bits);
        mostBits[0] = std::max (mostBits[0], bits & magnitudeMask);
    }
}

template <typename Floats, typename Ints>
[[gnu::always_inline]] inline void runPass (const float* left,
                                            const float* right,
                                            int numSamples,
                                            const stereo::Filters& filters,
                                            const stereo::Needles& needles,
                                            const stereo::TruePeaks& truePeaks) noexcept
{
    constexpr int width = Run<Floats, Ints>::frames;
    constexpr int chunk = 256;

    // Oldest first: each channel's 12 samples of history, then a chunk of new
    // input, as truepeak::measure() keeps them.
    float leftLine[taps + chunk], rightLine[taps + chunk];
    for (int k = 0; k < taps; ++k)
    {
        leftLine[k] = truePeaks.histories[0][(size_t) (taps - 1 - k)];
        rightLine[k] = truePeaks.histories[1][(size_t) (taps - 1 - k)];
    }

    Recursions recursions { KWeightedPair (filters.shelf, filters.highPass, filters.sums), needles.positions, needles.velocities, needles.dt };
    Lanes<Floats, Ints> leftLanes, rightLanes;
    Ints leftSampleBits {}, rightSampleBits {};
    Int4 leftMost4 {}, rightMost4 {};

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = std::min (chunk, numSamples - start);
        const float* leftIn = left + start;
        const float* rightIn = right + start;
        takeIn<Floats> (leftIn, count, leftLine + taps, leftSampleBits);
        takeIn<Floats> (rightIn, count, rightLine + taps, rightSampleBits);

        int i = 0;
        for (; i + width <= count; i += width)
            Run<Floats, Ints> { recursions, leftLanes, rightLanes, leftIn + i, rightIn + i, leftLine + taps + i, rightLine + taps + i }.go();

        // The frames short of a whole run, the portable form's way.
        for (; i < count; ++i)
        {
            recursions.take (leftIn[i], rightIn[i]);
            for (auto [line, most] : { std::pair { leftLine, &leftMost4 }, std::pair { rightLine, &rightMost4 } })
            {
                const Float4 sum = phaseSums (line + taps + i);
                Int4 bits;
                std::memcpy (&bits, &sum, sizeof bits);
                bits &= magnitudeMask;
                *most = bits > *most ? bits : *most;
            }
        }

        std::memmove (leftLine, leftLine + count, sizeof (float) * taps);
        std::memmove (rightLine, rightLine + count, sizeof (float) * taps);
    }

    for (int k = 0; k < taps; ++k)
    {
        truePeaks.histories[0][(size_t) k] = leftLine[taps - 1 - k];
        truePeaks.histories[1][(size_t) k] = rightLine[taps - 1 - k];
    }

    recursions.filters.storeTo (filters.shelf, filters.highPass, filters.sums);
    needles.positions = recursions.positions;
    needles.velocities = recursions.velocities;

    truePeaks.peaks[0].take ({ magnitudeOfBits (largestLane (leftSampleBits)),
                               magnitudeOfBits (std::max (largestLane (leftLanes.most), largestLane (leftMost4))) });
    truePeaks.peaks[1].take ({ magnitudeOfBits (largestLane (rightSampleBits)),
                               magnitudeOfBits (std::max (largestLane (rightLanes.most), largestLane (rightMost4))) });
}

void runPortable (const float* left, const float* right, int n, const stereo::Filters& f, const stereo::Needles& d, const stereo::TruePeaks& t) noexcept
{
    runPass<Float4, Int4> (left, right, n, f, d, t);
}

#if defined(__x86_64__) || defined(__i386__)
using Float8 = float __attribute__ ((vector_size (32)));
using Int8 = int __attribute__ ((vector_size (32)));

[[gnu::target ("avx")]] void runAvx (const float* left, const float* right, int n, const stereo::Filters& f, const stereo::Needles& d, const stereo::TruePeaks& t) noexcept
{
    runPass<Float8, Int8> (left, right, n, f, d, t);
}

// 256-bit vectors still, measured faster here than 512-bit ones: the 32
// registers hold the detectors' sums and the recursions' state at once, and
// without 512-bit work in flight every vector port stays open to the
// recursions.
[[gnu::target ("avx512f,avx512vl")]] void runAvx512 (const float* left, const float* right, int n, const stereo::Filters& f, const stereo::Needles& d, const stereo::TruePeaks& t) noexcept
{
    runPass<Float8, Int8> (left, right, n, f, d, t);
}
#endif
} // namespace

void stereo::run (const float* left, const float* right, int numSamples, const Filters& filters, const Needles& needles, const TruePeaks& truePeaks, truepeak::Path path) noexcept
{
    path = std::min (path, truepeak::widestPath());
#if defined(__x86_64__) || defined(__i386__)
    if (path == truepeak::Path::avx512)
        return runAvx512 (left, right, numSamples, filters, needles, truePeaks);
    if (path == truepeak::Path::avx)
        return runAvx (left, right, numSamples, filters, needles, truePeaks);
#endif
    runPortable (left, right, numSamples, filters, needles, truePeaks);
}
