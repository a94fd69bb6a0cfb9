#pragma once

// The sample rates the meters are built for. Below the lowest, the
// K-weighting's shelf lies near or above the Nyquist frequency and its filter
// is unstable; far above the highest, the loudness block length and the
// needle's time step stop making sense. NaN and infinities are outside too.
namespace sampleRates
{
constexpr double lowest = 8000.0;
constexpr double highest = 768000.0;

// What the meters run at when the host gives no usable rate.
constexpr double fallback = 44100.0;

constexpr bool usable (double rate) noexcept { return rate >= lowest && rate <= highest; }

constexpr double usableOrFallback (double rate) noexcept { return usable (rate) ? rate : fallback; }
} // namespace sampleRates
