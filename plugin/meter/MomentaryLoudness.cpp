#include "MomentaryLoudness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void MomentaryLoudness::clear() noexcept
{
    for (auto& lane : stepEnergy)
        lane.fill (0.0);
    stepSamples.fill (0);
    writeIndex = 0;
    filledSteps = 0;
    maximumMeanSquare = 0.0;
    readingValue = loudness::noLoudness;
    maximumValue = loudness::noLoudness;
}

void MomentaryLoudness::add (const Energies& energy, int samples) noexcept
{
    const auto w = (size_t) writeIndex;
    for (std::size_t lane = 0; lane < energy.size(); ++lane)
        stepEnergy[lane][w] = energy[lane];
    stepSamples[w] = samples;
    writeIndex = (writeIndex + 1) % stepsPerWindow;
    filledSteps = std::min (filledSteps + 1, stepsPerWindow);

    if (filledSteps < stepsPerWindow)
        return;

    // Summed afresh each step rather than kept as a running sum, which would
    // drift as values enter and leave it.
    double e0 = 0.0, e1 = 0.0, e2 = 0.0;
    std::int64_t n = 0;
    for (int s = 0; s < stepsPerWindow; ++s)
    {
        e0 += stepEnergy[0][(size_t) s];
        e1 += stepEnergy[1][(size_t) s];
        e2 += stepEnergy[2][(size_t) s];
        n += stepSamples[(size_t) s];
    }

    const auto samplesInWindow = static_cast<double> (n);
    const double q = n > 0 ? e0 / samplesInWindow + e1 / samplesInWindow + e2 / samplesInWindow : 0.0;
    if (! (std::isfinite (q) && q > 0.0))
    {
        readingValue = loudness::noLoudness;
        return;
    }

    readingValue = static_cast<float> (loudness::fromMeanSquare (q));
    if (q > maximumMeanSquare)
    {
        maximumMeanSquare = q;
        maximumValue = readingValue;
    }
}
