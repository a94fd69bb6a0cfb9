#pragma once

#include "meter/LoudnessMeter.h"

#include <algorithm>
#include <cstddef>
#include <vector>

// Streams one or two channels through a meter in host blocks of a given size.
inline void feed (LoudnessMeter& meter, const std::vector<float>& left, const std::vector<float>* right, int blockSize)
{
    const auto total = left.size();
    for (std::size_t start = 0; start < total; start += static_cast<std::size_t> (blockSize))
    {
        const auto n = std::min<std::size_t> (static_cast<std::size_t> (blockSize), total - start);
        const float* channels[2] = { left.data() + start, right != nullptr ? right->data() + start : nullptr };
        meter.process (channels, right != nullptr ? 2 : 1, static_cast<int> (n));
    }
}

inline void feedStereo (LoudnessMeter& meter, const std::vector<float>& both, int blockSize = 512)
{
    feed (meter, both, &both, blockSize);
}

inline LoudnessMeter preparedMeter (double sampleRate, int channels = 2)
{
    LoudnessMeter meter;
    meter.prepare (sampleRate, channels);
    return meter;
}
