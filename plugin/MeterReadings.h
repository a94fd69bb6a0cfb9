#pragma once

#include "PluginProcessor.h"
#include "meter/Levels.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <string_view>

// Every reading the processor publishes, each named once: its key in the
// page's meter payload and in halvorine-measure's JSON, the decimals the
// payload gives it, the processor member it is read from and, where that
// member holds something other than the reading, what turns one into the
// other. The order is the payload's; readings added later go at the end, so a
// page that reads the payload by position or prefix keeps working.
struct MeterReading
{
    std::string_view key;
    int decimals;
    std::atomic<float> QuorvelAudioProcessor::*source;
    float (*fromSource) (float) noexcept = nullptr;
};

inline constexpr std::array meterReadings {
    MeterReading { "vuL", 6, &QuorvelAudioProcessor::vuL },
    MeterReading { "vuR", 6, &QuorvelAudioProcessor::vuR },
    MeterReading { "pkL", 2, &QuorvelAudioProcessor::samplePeakL, linearToDbfs },
    MeterReading { "pkR", 2, &QuorvelAudioProcessor::samplePeakR, linearToDbfs },
    MeterReading { "lufsST", 2, &QuorvelAudioProcessor::lufsST },
    MeterReading { "lufsI", 2, &QuorvelAudioProcessor::lufsI },
    MeterReading { "tpL", 2, &QuorvelAudioProcessor::truePeakL, linearToDbfs },
    MeterReading { "tpR", 2, &QuorvelAudioProcessor::truePeakR, linearToDbfs },
    MeterReading { "lra", 2, &QuorvelAudioProcessor::lra },
    MeterReading { "lufsM", 2, &QuorvelAudioProcessor::lufsM },
    MeterReading { "maxMomentary", 2, &QuorvelAudioProcessor::maxMomentary },
    MeterReading { "maxShortTerm", 2, &QuorvelAudioProcessor::maxShortTerm },
    MeterReading { "plr", 2, &QuorvelAudioProcessor::plr },
};

static_assert (
    []
    {
        for (std::size_t i = 0; i < meterReadings.size(); ++i)
            for (std::size_t j = i + 1; j < meterReadings.size(); ++j)
                if (meterReadings[i].key == meterReadings[j].key)
                    return false;
        return true;
    }(),
    "every reading has a key of its own");

// The position of a reading in the table; a misspelt key does not compile.
consteval std::size_t readingIndex (std::string_view key)
{
    for (std::size_t i = 0; i < meterReadings.size(); ++i)
        if (meterReadings[i].key == key)
            return i;
    throw "no reading has this key";
}

// One value per reading, in the table's order.
struct MeterSnapshot
{
    std::array<float, meterReadings.size()> values {};

    constexpr float& operator[] (std::size_t index) noexcept { return values[index]; }
    constexpr float operator[] (std::size_t index) const noexcept { return values[index]; }
    bool operator== (const MeterSnapshot&) const = default;
};

// One relaxed load per reading, all taken before anything is formatted. The
// values need not come from the same audio block.
inline MeterSnapshot readMeterSnapshot (const QuorvelAudioProcessor& processor) noexcept
{
    MeterSnapshot snapshot;
    for (std::size_t i = 0; i < meterReadings.size(); ++i)
    {
        const auto& reading = meterReadings[i];
        const float value = (processor.*reading.source).load (std::memory_order_relaxed);
        snapshot[i] = reading.fromSource != nullptr ? reading.fromSource (value) : value;
    }
    return snapshot;
}
