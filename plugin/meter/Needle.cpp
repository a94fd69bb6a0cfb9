#include "Needle.h"

#include <cmath>

namespace
{
// p'' = w^2 (g |x| - p) - 2 z w p' with w the natural angular frequency and z
// the damping ratio; both are named in the header.
constexpr float inputGain = 1.1107f; // makes a steady sine read its RMS value
constexpr float stiffness = static_cast<float> (Needle::naturalAngularFrequency * Needle::naturalAngularFrequency);
constexpr float damping = static_cast<float> (-2.0 * Needle::dampingRatio * Needle::naturalAngularFrequency);

using Float2 = float __attribute__ ((vector_size (8)));
} // namespace

void Needle::run (const float* samples, int numSamples, float dt) noexcept
{
    float p = position, v = velocity;

    // Semi-implicit Euler: the position moves with the velocity just computed.
    for (int i = 0; i < numSamples; ++i)
    {
        const float a = (inputGain * std::fabs (samples[i]) - p) * stiffness + damping * v;
        v = v + dt * a;
        p = p + dt * v;
    }

    settle (p, v);
}

void Needle::runPair (Needle& left, Needle& right, const float* leftSamples, const float* rightSamples,
                      int numSamples, float dt) noexcept
{
    Float2 p { left.position, right.position }, v { left.velocity, right.velocity };

    for (int i = 0; i < numSamples; ++i)
    {
        const Float2 x { std::fabs (leftSamples[i]), std::fabs (rightSamples[i]) };
        const Float2 a = (inputGain * x - p) * stiffness + damping * v;
        v = v + dt * a;
        p = p + dt * v;
    }

    left.settle (p[0], v[0]);
    right.settle (p[1], v[1]);
}

void Needle::settle (float p, float v) noexcept
{
    // A non-finite sample would leave the needle stuck; it restarts from rest.
    if (! std::isfinite (p) || ! std::isfinite (v))
        p = v = 0.0f;

    position = p;
    velocity = v;
}
