#include "HistoryPayload.h"

#include "MeterReadings.h"
#include "PayloadText.h"

namespace
{
// Each value of a point is written as the meter payload writes its reading.
constexpr int momentaryDecimals = meterReadings[readingIndex ("lufsM")].decimals;
constexpr int shortTermDecimals = meterReadings[readingIndex ("lufsST")].decimals;
constexpr int integratedDecimals = meterReadings[readingIndex ("lufsI")].decimals;
constexpr int truePeakDecimals = meterReadings[readingIndex ("tpL")].decimals;

// A point's end is a whole number of 100 ms blocks, so its seconds are exact.
void appendSeconds (std::string& text, std::uint64_t blocks)
{
    appendWhole (text, blocks / 10);
    text += '.';
    text += static_cast<char> ('0' + blocks % 10);
}
} // namespace

juce::String makeHistoryPayload (std::uint32_t take, std::span<const LoudnessHistory::Point> points)
{
    std::string text;
    text.reserve (32 + points.size() * 48);
    text += "{\"take\":";
    appendWhole (text, take);
    text += ",\"points\":[";
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const auto& p = points[i];
        if (i > 0)
            text += ',';
        appendSeconds (text, p.endBlock);
        text += ',';
        appendFixed (text, p.momentary, momentaryDecimals);
        text += ',';
        appendFixed (text, p.shortTerm, shortTermDecimals);
        text += ',';
        appendFixed (text, p.integrated, integratedDecimals);
        text += ',';
        appendFixed (text, p.truePeak, truePeakDecimals);
    }
    text += "]}";
    return juce::String (text);
}

std::optional<juce::String> HistoryFeed::next (const LoudnessHistory& history)
{
    if (! pageListening)
        return std::nullopt;

    const auto count = history.read (cursor, piece);
    lastCount = count;
    if (count == 0)
        return std::nullopt;
    return makeHistoryPayload (cursor.take, std::span (piece).first (count));
}

void HistoryFeed::pageStarted() noexcept
{
    pageListening = true;
    cursor = {};
    lastCount = pointsPerPiece;
}
