#pragma once

#include "meter/Levels.h"
#include "meter/MeterEngine.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <string_view>

// Every reading the engine gives, each named once: its key in the page's
// meter payload and in halvorine-measure's JSON, the decimals the payload
// gives it, the engine's reading it comes from and, where that holds
// something other than the reading, what turns one into the other. The order
// is the payload's; readings added later go at the end, so a page that reads
// the payload by position or prefix keeps working.
struct MeterReading
{
    std::string_view key;
    int decimals;
    float Readings::*source;
    float (*fromSource) (float) noexcept = nullptr;
};

inline constexpr std::array meterReadings {
    MeterReading { "vuL", 6, &Readings::vuL },
    MeterReading { "vuR", 6, &Readings::vuR },
    MeterReading { "pkL", 2, &Readings::samplePeakL, linearToDbfs },
    MeterReading { "pkR", 2, &Readings::samplePeakR, linearToDbfs },
    MeterReading { "lufsST", 2, &Readings::shortTerm },
    MeterReading { "lufsI", 2, &Readings::integrated },
    MeterReading { "tpL", 2, &Readings::truePeakL, linearToDbfs },
    MeterReading { "tpR", 2, &Readings::truePeakR, linearToDbfs },
    MeterReading { "lra", 2, &Readings::range },
    MeterReading { "lufsM", 2, &Readings::momentary },
    MeterReading { "maxMomentary", 2, &Readings::maxMomentary },
    MeterReading { "maxShortTerm", 2, &Readings::maxShortTerm },
    MeterReading { "plr", 2, &Readings::peakToLoudness },
    // Beyond the front pair: the highest true peak of every other channel, for
    // the page's highest true peak on a surround bus.
    MeterReading { "tpOther", 2, &Readings::otherTruePeak, linearToDbfs },
};

static_assert (
    []
    {
        for (std::size_t i = 0; i < meterReadings.size(); ++i)
            for (std::size_t j = i + 1; j < meterReadings.size(); ++j)
                if (meterReadings[i].key == meterReadings[j].key || meterReadings[i].source == meterReadings[j].source)
                    return false;
        return true;
    }(),
    "every reading has a key and a source of its own");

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

inline float readingOf (const MeterReading& reading, float source) noexcept
{
    return reading.fromSource != nullptr ? reading.fromSource (source) : source;
}

// The engine's readings as the page and halvorine-measure show them.
inline MeterSnapshot snapshotOf (const Readings& readings) noexcept
{
    MeterSnapshot snapshot;
    for (std::size_t i = 0; i < meterReadings.size(); ++i)
        snapshot[i] = readingOf (meterReadings[i], readings.*meterReadings[i].source);
    return snapshot;
}

// The engine's readings handed from the audio thread to a reader, one
// independent lock-free atomic per reading; nothing is converted on the
// audio thread.
class PublishedReadings
{
public:
    PublishedReadings() noexcept { publish (Readings {}); }

    void publish (const Readings& readings) noexcept
    {
        for (std::size_t i = 0; i < meterReadings.size(); ++i)
            values[i].store (readings.*meterReadings[i].source, std::memory_order_relaxed);
    }

    // One relaxed load per reading, all taken before anything is formatted.
    // The values need not come from the same audio block.
    MeterSnapshot snapshot() const noexcept
    {
        MeterSnapshot snapshot;
        for (std::size_t i = 0; i < meterReadings.size(); ++i)
            snapshot[i] = readingOf (meterReadings[i], values[i].load (std::memory_order_relaxed));
        return snapshot;
    }

private:
    std::array<std::atomic<float>, meterReadings.size()> values;

    static_assert (std::atomic<float>::is_always_lock_free);
};
