#pragma once

#include "Biquad.h"
#include "NeedleStep.h"

#include <array>

// Runs samples through the two K-weighting sections and adds their squares to
// a running sum. A non-finite sample counts as silence and restarts its
// channel's filters, so one bad sample cannot poison them for good.
void addKWeightedEnergy (Biquad& shelf, Biquad& highPass, const float* samples, int numSamples, double& sum) noexcept;

// The same for two channels at once, lane by lane: each channel's arithmetic
// is exactly that of the single-channel form, only run side by side.
void addKWeightedEnergy (std::array<Biquad, 2>& shelf,
                         std::array<Biquad, 2>& highPass,
                         const float* left,
                         const float* right,
                         int numSamples,
                         std::array<double, 2>& sums) noexcept;

// The same again with a pair of needles stepped through the samples in the
// same loop, each exactly as in Needle::runPair() (position and velocity as
// that loop carries them, settled by the caller at the end of its block): the
// filters' and the needles' recursions each wait on themselves for most of a
// sample, and side by side they wait together.
void addKWeightedEnergy (std::array<Biquad, 2>& shelf,
                         std::array<Biquad, 2>& highPass,
                         const float* left,
                         const float* right,
                         int numSamples,
                         std::array<double, 2>& sums,
                         needle::Float2& needlePositions,
                         needle::Float2& needleVelocities,
                         float dt) noexcept;
