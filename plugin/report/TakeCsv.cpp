#include "TakeCsv.h"

#include "MeterReadings.h"
#include "TextValues.h"

#include <array>

namespace
{
struct Column
{
    std::string_view key;
    int decimals;
    float LoudnessHistory::Point::*value;
};

// The loudness columns carry the names and decimals of the readings they
// hold; a point's true peak is its own, the highest of any channel.
consteval Column reading (std::string_view key, float LoudnessHistory::Point::*value)
{
    return { meterReadings[readingIndex (key)].key, meterReadings[readingIndex (key)].decimals, value };
}

constexpr std::array columns {
    reading ("lufsM", &LoudnessHistory::Point::momentary),
    reading ("lufsST", &LoudnessHistory::Point::shortTerm),
    reading ("lufsI", &LoudnessHistory::Point::integrated),
    Column { "truePeak", meterReadings[readingIndex ("tpL")].decimals, &LoudnessHistory::Point::truePeak },
};
} // namespace

std::string takeCsv (std::span<const LoudnessHistory::Point> points)
{
    std::string csv = "t";
    for (const auto& column : columns)
        csv.append (",").append (column.key);
    csv += '\n';

    csv.reserve (csv.size() + points.size() * 40);
    for (const auto& point : points)
    {
        // A point ends on a whole 100 ms block, so one decimal is its exact time.
        csv += fixedNumber (static_cast<double> (point.endBlock) / 10.0, 1);
        for (const auto& column : columns)
            csv.append (",").append (fixedNumber (static_cast<double> (point.*column.value), column.decimals));
        csv += '\n';
    }
    return csv;
}
