#pragma once

// A mechanical VU needle as a damped second-order system driven by the
// full-wave rectified signal. A steady sine settles at its RMS value; from rest
// a steady input reaches 99 % after about 0.29 s and overshoots by about 1.1 %,
// at any sample rate.
struct Needle
{
    // The two figures that give the needle its ballistics; the model's
    // constants derive from them. 14 rad/s is a natural frequency of about 2.2 Hz.
    static constexpr double naturalAngularFrequency = 14.0;
    static constexpr double dampingRatio = 0.82;

    float position = 0.0f;
    float velocity = 0.0f;

    void run (const float* samples, int numSamples, float dt) noexcept;
    void rest() noexcept { position = velocity = 0.0f; }

    // Two needles driven side by side, each exactly as by its own run().
    static void runPair (Needle& left, Needle& right, const float* leftSamples, const float* rightSamples, int numSamples, float dt) noexcept;

    // The published level: a needle resting against its lower stop reads 0.
    float reading() const noexcept { return position > 0.0f ? position : 0.0f; }

    // Takes the state a run left, from rest again if it is not finite.
    void settle (float p, float v) noexcept;
};
