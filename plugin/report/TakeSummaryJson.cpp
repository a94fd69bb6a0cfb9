#include "TakeSummaryJson.h"

#include "MeterReadings.h"
#include "TextValues.h"

namespace
{
class JsonObject
{
public:
    JsonObject& add (std::string_view key, const std::string& valueText)
    {
        text.append (text.size() == 1 ? "" : ",").append (jsonQuoted (key)).append (":").append (valueText);
        return *this;
    }

    std::string close() const { return text + "}\n"; }

private:
    std::string text = "{";
};
} // namespace

std::string takeSummaryJson (const TakeSummary& summary)
{
    JsonObject json;
    json.add ("title", jsonQuoted (summary.title))
        .add ("seconds", jsonNumber (summary.seconds))
        .add ("sampleRate", jsonNumber (summary.sampleRate))
        .add ("layout", jsonQuoted (summary.layout))
        .add (meterReadings[readingIndex ("lufsI")].key, jsonNumber (summary.lufsI))
        .add (meterReadings[readingIndex ("lra")].key, jsonNumber (summary.lra))
        .add (meterReadings[readingIndex ("maxMomentary")].key, jsonNumber (summary.maxMomentary))
        .add (meterReadings[readingIndex ("maxShortTerm")].key, jsonNumber (summary.maxShortTerm))
        .add ("maxTruePeak", jsonNumber (summary.maxTruePeak))
        .add (meterReadings[readingIndex ("plr")].key, jsonNumber (summary.plr));

    if (! summary.verdict)
        return json.add ("target", "null").close();
    const auto& verdict = *summary.verdict;
    return json.add ("target", jsonQuoted (verdict.target))
        .add ("targetLufs", jsonNumber (verdict.targetLufs))
        .add ("targetTolerance", jsonNumber (verdict.tolerance))
        .add ("targetMaxTruePeak", jsonNumber (verdict.maxTruePeak))
        .add ("verdict", jsonQuoted (verdict.pass ? "pass" : "fail"))
        .add ("why", jsonQuoted (verdict.why))
        .add ("targetOffset", verdict.targetOffset ? jsonNumber (*verdict.targetOffset) : "null")
        .add ("truePeakMargin", jsonNumber (verdict.truePeakMargin))
        .close();
}
