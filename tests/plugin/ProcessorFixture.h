#pragma once

#include "PrepareForStreaming.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

// A processor prepared the way a host prepares it, fed from plain vectors.
struct PreparedProcessor
{
    QuorvelAudioProcessor processor;
    juce::MidiBuffer midi;

    explicit PreparedProcessor (int channels = 2, double rate = 48000.0, int blockSize = 512)
    {
        prepareForStreaming (processor, channels, rate, blockSize);
    }

    // Feeds the same signal to every channel in host blocks of blockSize.
    void feed (const std::vector<float>& signal, int blockSize = 512)
    {
        const int channels = processor.getTotalNumInputChannels();
        for (std::size_t start = 0; start < signal.size(); start += static_cast<std::size_t> (blockSize))
        {
            const auto n = static_cast<int> (std::min<std::size_t> (static_cast<std::size_t> (blockSize), signal.size() - start));
            juce::AudioBuffer<float> buffer (channels, n);
            for (int c = 0; c < channels; ++c)
                buffer.copyFrom (c, 0, signal.data() + start, n);
            processor.processBlock (buffer, midi);
        }
    }

    void feedSilence (double seconds, double rate = 48000.0)
    {
        feed (std::vector<float> (static_cast<std::size_t> (seconds * rate), 0.0f));
    }

    // A reading as the editor and halvorine-measure see it.
    float read (std::size_t reading) const { return readMeterSnapshot (processor)[reading]; }
};

inline std::vector<float> sineWave (double frequency, double dbfs, double seconds, double rate = 48000.0)
{
    const auto n = static_cast<std::size_t> (seconds * rate);
    const double a = std::pow (10.0, dbfs / 20.0);
    std::vector<float> out (n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float> (a * std::sin (2.0 * std::numbers::pi * frequency * static_cast<double> (i) / rate));
    return out;
}
