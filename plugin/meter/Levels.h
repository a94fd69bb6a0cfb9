#pragma once

// Peak magnitudes to dBFS with a floor of -100; anything at or below -120 dBFS,
// and anything not finite, reads the floor.
float linearToDbfs (float magnitude) noexcept;

// Largest absolute sample of a block; non-finite samples count as silence.
float samplePeakOf (const float* samples, int numSamples) noexcept;
