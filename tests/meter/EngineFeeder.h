#pragma once

#include "MeterReadings.h"
#include "meter/MeterEngine.h"

#include <algorithm>
#include <cstddef>
#include <vector>

// A prepared engine fed from plain vectors, as a host feeds the plug-in.
struct FedEngine
{
    MeterEngine engine;
    int channels;
    bool playing = false;

    explicit FedEngine (int numChannels = 2, double rate = 48000.0)
        : channels (numChannels)
    {
        engine.prepare (rate, numChannels);
    }

    // The same signal on every channel, in host blocks of blockSize; a reset
    // request goes with the first block.
    void feed (const std::vector<float>& signal, int blockSize = 512, bool resetRequested = false)
    {
        for (std::size_t start = 0; start < signal.size(); start += static_cast<std::size_t> (blockSize))
        {
            const auto n = std::min<std::size_t> (static_cast<std::size_t> (blockSize), signal.size() - start);
            const float* samples[] = { signal.data() + start, signal.data() + start };
            engine.process ({ .channels = samples,
                              .numChannels = channels,
                              .numSamples = static_cast<int> (n),
                              .playing = playing,
                              .resetRequested = resetRequested && start == 0 });
        }
    }

    void feedSilence (double seconds, double rate = 48000.0)
    {
        feed (std::vector<float> (static_cast<std::size_t> (seconds * rate), 0.0f));
    }

    const Readings& readings() const { return engine.readings(); }

    // A reading as the editor and halvorine-measure show it.
    float shown (std::size_t reading) const { return snapshotOf (engine.readings())[reading]; }

    std::vector<LoudnessHistory::Point> history() const
    {
        LoudnessHistory::Cursor cursor;
        std::vector<LoudnessHistory::Point> points (4096);
        points.resize (engine.history().read (cursor, points));
        return points;
    }
};
