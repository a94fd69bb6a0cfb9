#pragma once

#include "Biquad.h"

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
