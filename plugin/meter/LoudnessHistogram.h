#pragma once

#include "Loudness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

// Loudness values in 0.1 LU bins from -70 LUFS upwards, each bin holding how
// many values fell into it and the sum of their mean squares. Memory and work
// stay fixed however long a measurement runs; averages of energy stay exact
// while gates and percentiles are judged per bin.
//
// The sums run over the bins ever written only: every other bin holds exactly
// 0, and adding 0 to a sum of non-negative energies changes no bit, so they
// equal sums over every bin at a fraction of the work. Write the bins through
// add() and addToBin() only, which keep that span.
template <std::size_t NumBins>
struct LoudnessHistogram
{
    static constexpr int numBins = static_cast<int> (NumBins);

    std::array<double, NumBins> energy {};
    std::array<std::int64_t, NumBins> count {};
    int firstWritten = numBins, lastWritten = -1;

    void clear() noexcept
    {
        energy.fill (0.0);
        count.fill (0);
        firstWritten = numBins;
        lastWritten = -1;
    }

    // The caller has already applied the absolute gate at -70 LUFS.
    void add (double loudnessValue, double meanSquare) noexcept
    {
        const auto bin = static_cast<int> ((loudnessValue + 70.0) / 0.1);
        addToBin (std::clamp (bin, 0, numBins - 1), 1, meanSquare);
    }

    // k must lie in [0, numBins).
    void addToBin (int k, std::int64_t values, double meanSquares) noexcept
    {
        energy[(size_t) k] += meanSquares;
        count[(size_t) k] += values;
        firstWritten = std::min (firstWritten, k);
        lastWritten = std::max (lastWritten, k);
    }

    struct Totals
    {
        double energy = 0.0;
        std::int64_t count = 0;
    };

    Totals total() const noexcept
    {
        Totals t;
        for (int k = firstWritten; k <= lastWritten; ++k)
        {
            t.energy += energy[(size_t) k];
            t.count += count[(size_t) k];
        }
        return t;
    }

    // A relative gate derived from the mean of everything in the histogram.
    // Values beyond the top bin's range all share that bin, so the gate is
    // held at its centre: otherwise a few absurdly loud values would lift the
    // gate above every bin and leave nothing measured at all, where judging
    // each value exactly would let those very values through.
    static double relativeGate (const Totals& all, double offset) noexcept
    {
        const double gate = (10.0 * std::log10 (all.energy / static_cast<double> (all.count)) + -0.691) + offset;
        return std::min (gate, loudness::binCentre (numBins - 1));
    }

    // Everything in the bins whose centre reaches the threshold.
    Totals totalFrom (double threshold) const noexcept
    {
        Totals t;
        for (int k = firstWritten; k <= lastWritten; ++k)
        {
            if (loudness::binCentre (k) >= threshold)
            {
                t.energy += energy[(size_t) k];
                t.count += count[(size_t) k];
            }
        }
        return t;
    }
};
