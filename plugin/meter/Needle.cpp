#include "Needle.h"
#include "NeedleStep.h"

#include <cmath>

void Needle::run (const float* samples, int numSamples, float dt) noexcept
{
    float p = position, v = velocity;

    // Semi-implicit Euler: the position moves with the velocity just computed.
    for (int i = 0; i < numSamples; ++i)
    {
        using namespace needle;
        const float a = (inputGain * std::fabs (samples[i]) - p) * stiffness + damping * v;
        v = v + dt * a;
        p = p + dt * v;
    }

    settle (p, v);
}

void Needle::runPair (Needle& left, Needle& right, const float* leftSamples, const float* rightSamples, int numSamples, float dt) noexcept
{
    needle::Pair p { left.position, right.position }, v { left.velocity, right.velocity };
    needle::runPair (p, v, leftSamples, rightSamples, numSamples, dt);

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
