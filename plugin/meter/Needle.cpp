#include "Needle.h"

#include <cmath>

void Needle::run (const float* samples, int numSamples, float dt) noexcept
{
    constexpr float inputGain = 1.1107f; // makes a steady sine read its RMS value
    constexpr float stiffness = 196.0f;
    constexpr float damping = -22.96f;

    float p = position, v = velocity;

    // Semi-implicit Euler: the position moves with the velocity just computed.
    for (int i = 0; i < numSamples; ++i)
    {
        const float a = (inputGain * std::fabs (samples[i]) - p) * stiffness + damping * v;
        v = v + dt * a;
        p = p + dt * v;
    }

    // A non-finite sample would leave the needle stuck; it restarts from rest.
    if (! std::isfinite (p) || ! std::isfinite (v))
        p = v = 0.0f;

    position = p;
    velocity = v;
}
