#include "MeterPayload.h"

#include <array>
#include <charconv>
#include <string_view>

namespace
{
// std::to_chars ignores both the C and the C++ global locale, unlike stream
// formatting (juce::String's own included), which follows the global locale.
void appendFixed (juce::String& text, float value, int decimals)
{
    std::array<char, 64> digits {};
    const auto result = std::to_chars (digits.data(), digits.data() + digits.size(),
                                       static_cast<double> (value), std::chars_format::fixed, decimals);
    text.appendCharPointer (juce::CharPointer_ASCII (digits.data()),
                            juce::CharPointer_ASCII (result.ptr));
}

void appendAscii (juce::String& text, std::string_view ascii)
{
    text.appendCharPointer (juce::CharPointer_ASCII (ascii.data()), juce::CharPointer_ASCII (ascii.data() + ascii.size()));
}
} // namespace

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
