#pragma once

#include "Loudness.h"

#include <array>
#include <cstddef>

// Momentary loudness as EBU Tech 3341 defines it: the ungated loudness of a
// rectangular 400 ms window, here slid along in steps of a tenth of the
// 100 ms block. A maximum judged only on the 100 ms grid would read a 400 ms
// burst that starts between grid points up to 1 LU low; on 10 ms steps the
// best window misses at most 5 ms of it, under 0.06 LU.
// A fixed-size value: it never allocates and never locks.
class MomentaryLoudness
{
public:
    static constexpr int stepsPerWindow = 40;

    // The loudness meter's lanes of energy: the front pair's two channels,
    // then the weighted sum of the other channels.
    static constexpr std::size_t lanes = 3;
    using Energies = std::array<double, lanes>;

    // Nothing measured: no reading until a whole window has been taken in.
    void clear() noexcept;

    // One step's K-weighted energy in each lane and the samples it spans.
    void add (const Energies& energy, int samples) noexcept;

    float reading() const noexcept { return readingValue; }
    float maximum() const noexcept { return maximumValue; }

private:
    std::array<std::array<double, stepsPerWindow>, lanes> stepEnergy {};
    std::array<int, stepsPerWindow> stepSamples {};
    int writeIndex = 0;
    int filledSteps = 0;
    double maximumMeanSquare = 0.0;
    float readingValue = loudness::noLoudness;
    float maximumValue = loudness::noLoudness;
};
