#include "MeterPayload.h"

#include "PayloadText.h"

juce::String makeMeterPayload (const MeterSnapshot& snapshot)
{
    std::string text;
    text.reserve (256);
    for (std::size_t i = 0; i < meterReadings.size(); ++i)
    {
        text += i == 0 ? "{\"" : ",\"";
        text += meterReadings[i].key;
        text += "\":";
        appendFixed (text, snapshot[i], meterReadings[i].decimals);
    }
    text += "}";
    return juce::String (text);
}
