#pragma once

#include "meter/MeterEngine.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

// Streams one signal per channel, in the layout's order, through an engine in
// host blocks of blockSize.
inline void feedChannels (MeterEngine& engine, const std::vector<std::vector<float>>& channels, int blockSize = 512)
{
    const auto frames = channels.front().size();
    std::array<const float*, 16> pointers {};
    for (std::size_t start = 0; start < frames; start += static_cast<std::size_t> (blockSize))
    {
        const auto n = std::min<std::size_t> (static_cast<std::size_t> (blockSize), frames - start);
        for (std::size_t c = 0; c < channels.size(); ++c)
            pointers[c] = channels[c].data() + start;
        engine.process ({ .channels = pointers.data(), .numChannels = static_cast<int> (channels.size()), .numSamples = static_cast<int> (n) });
    }
}
