#pragma once

#include "Biquad.h"

// The two K-weighting sections of ITU-R BS.1770, designed for any sample rate.
// At 48 kHz they reproduce the standard's tabulated coefficients; other rates
// get the same response shape, pre-warped through the bilinear transform.
Biquad designKWeightingShelf (double sampleRate) noexcept;
Biquad designKWeightingHighPass (double sampleRate) noexcept;
