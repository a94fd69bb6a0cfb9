#include "MeterPayload.h"

#include "PayloadText.h"

juce::String makeMeterPayload (const MeterSnapshot& snapshot)
{
    juce::String text;
    text.preallocateBytes (256);
    for (std::size_t i = 0; i < meterReadings.size(); ++i)
    {
        appendAscii (text, i == 0 ? "{\"" : ",\"");
        appendAscii (text, meterReadings[i].key);
        appendAscii (text, "\":");
        appendFixed (text, snapshot[i], meterReadings[i].decimals);
    }
    appendAscii (text, "}");
    return text;
}
