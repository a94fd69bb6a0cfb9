#include "MomentaryLoudness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void MomentaryLoudness::clear() noexcept
{
    stepEnergy0.fill (0.0);
    stepEnergy1.fill (0.0);
    stepSamples.fill (0);
    writeIndex = 0;
    filledSteps = 0;
    maximumMeanSquare = 0.0;
    readingValue = loudness::noLoudness;
    maximumValue = loudness::noLoudness;
}

void MomentaryLoudness::add (double energy0, double energy1, int samples) noexcept
{
    const auto w = (size_t) writeIndex;
    stepEnergy0[w] = energy0;
    stepEnergy1[w] = energy1;
    stepSamples[w] = samples;
    writeIndex = (writeIndex + 1) % stepsPerWindow;
    filledSteps = std::min (filledSteps + 1, stepsPerWindow);

    if (filledSteps < stepsPerWindow)
        return;

    // Summed afresh each step rather than kept as a running sum, which would
    // drift as values enter and leave it.
    double e0 = 0.0, e1 = 0.0;
    std::int64_t n = 0;
    for (int s = 0; s < stepsPerWindow; ++s)
    {
        e0 += stepEnergy0[(size_t) s];
        e1 += stepEnergy1[(size_t) s];
        n += stepSamples[(size_t) s];
    }

    const double q = n > 0 ? e0 / static_cast<double> (n) + e1 / static_cast<double> (n) : 0.0;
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
