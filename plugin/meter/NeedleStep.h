#pragma once

#include "Needle.h"

#include <cmath>

// The needle's equation, p'' = w^2 (g |x| - p) - 2 z w p' with w the natural
// angular frequency and z the damping ratio, in one place for every loop that
// drives needles, so that they all give the same bits.
namespace needle
{
inline constexpr float inputGain = 1.1107f; // makes a steady sine read its RMS value
inline constexpr float stiffness = static_cast<float> (Needle::naturalAngularFrequency * Needle::naturalAngularFrequency);
inline constexpr float damping = static_cast<float> (-2.0 * Needle::dampingRatio * Needle::naturalAngularFrequency);

// Both needles of a pair in the first two lanes. Four lanes, not two: a
// vector of two floats is moved through general registers between steps,
// which lengthens the recursion each step waits on; the last two lanes idle
// at 0.
using Pair = float __attribute__ ((vector_size (16)));

// One sample for both needles of a pair, side by side. Semi-implicit Euler:
// the position moves with the velocity just computed.
[[gnu::always_inline]] inline void stepPair (Pair& p, Pair& v, float left, float right, float dt) noexcept
{
    const Pair x { std::fabs (left), std::fabs (right), 0.0f, 0.0f };
    const Pair a = (inputGain * x - p) * stiffness + damping * v;
    v = v + dt * a;
    p = p + dt * v;
}

// A stretch of samples for both needles, their state left unsettled for the
// caller to settle where its block ends.
inline void runPair (Pair& p, Pair& v, const float* left, const float* right, int numSamples, float dt) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        stepPair (p, v, left[i], right[i], dt);
}
} // namespace needle
