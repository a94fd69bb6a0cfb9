#pragma once

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <vector>

// Small signal generators for the engine tests.
namespace signals
{
inline float amplitudeOf (double dbfs) { return static_cast<float> (std::pow (10.0, dbfs / 20.0)); }

inline std::vector<float> sine (double frequency, double dbfs, double seconds, double sampleRate, double phaseDegrees = 0.0)
{
    const auto n = static_cast<std::size_t> (std::lround (seconds * sampleRate));
    const double a = std::pow (10.0, dbfs / 20.0);
    const double phase = phaseDegrees * std::numbers::pi / 180.0;
    std::vector<float> out (n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float> (a * std::sin (2.0 * std::numbers::pi * frequency * static_cast<double> (i) / sampleRate + phase));
    return out;
}

struct Segment
{
    double dbfs;
    double seconds;
};

// The level of a segment that holds silence.
inline constexpr double silent = -std::numeric_limits<double>::infinity();

// Consecutive stretches of one tone at different levels, with continuous phase.
inline std::vector<float> toneSequence (double frequency, const std::vector<Segment>& segments, double sampleRate)
{
    std::vector<float> out;
    std::size_t i = 0;
    for (const auto& s : segments)
    {
        const double a = std::pow (10.0, s.dbfs / 20.0);
        const auto n = static_cast<std::size_t> (std::lround (s.seconds * sampleRate));
        for (std::size_t k = 0; k < n; ++k, ++i)
            out.push_back (static_cast<float> (a * std::sin (2.0 * std::numbers::pi * frequency * static_cast<double> (i) / sampleRate)));
    }
    return out;
}

inline std::vector<float> toneSequence (double frequency, std::initializer_list<Segment> segments, double sampleRate)
{
    return toneSequence (frequency, std::vector<Segment> (segments), sampleRate);
}
} // namespace signals
