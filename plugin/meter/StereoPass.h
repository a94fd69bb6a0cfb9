#pragma once

#include "Biquad.h"
#include "NeedleStep.h"
#include "TruePeak.h"

#include <array>

// Everything measured sample by sample on a stereo pair, in one pass over a
// stretch: both channels' K-weighting energies, a pair of needles and both
// true-peak detectors with their sample peaks. Each result is bit for bit
// what its own pass gives (addKWeightedEnergy(), Needle::runPair(),
// truepeak::measure()). The filters' and the needles' recursions each wait
// on themselves for most of a sample; the true-peak filter has no recursion,
// and run in the same loop its work fills those waits instead of taking
// time of its own.
namespace stereo
{
struct Filters
{
    std::array<Biquad, 2>& shelf;
    std::array<Biquad, 2>& highPass;
    std::array<double, 2>& sums;
};

// Positions and velocities as Needle::runPair() carries them through its
// loop, settled by the caller at the end of its block.
struct Needles
{
    needle::Pair& positions;
    needle::Pair& velocities;
    float dt;
};

struct TruePeaks
{
    std::array<std::array<float, truepeak::taps>, 2>& histories;
    std::array<truepeak::Peaks, 2>& peaks; // raised by what the stretch peaks at
};

// path: how wide the true-peak filter runs; tests force each in turn. A path
// wider than the processor runs falls back to the widest it does.
void run (const float* left,
          const float* right,
          int numSamples,
          const Filters& filters,
          const Needles& needles,
          const TruePeaks& truePeaks,
          truepeak::Path path = truepeak::widestPath()) noexcept;
} // namespace stereo
