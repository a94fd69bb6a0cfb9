#include "PayloadText.h"

#include <array>
#include <charconv>

void appendAscii (juce::String& text, std::string_view ascii)
{
    text.appendCharPointer (juce::CharPointer_ASCII (ascii.data()), juce::CharPointer_ASCII (ascii.data() + ascii.size()));
}

// std::to_chars ignores both the C and the C++ global locale, unlike stream
// formatting (juce::String's own included), which follows the global locale.
void appendFixed (juce::String& text, float value, int decimals)
{
    std::array<char, 64> digits {};
    const auto result = std::to_chars (digits.data(), digits.data() + digits.size(), static_cast<double> (value), std::chars_format::fixed, decimals);
    appendAscii (text, { digits.data(), result.ptr });
}

void appendWhole (juce::String& text, std::uint64_t value)
{
    std::array<char, 24> digits {};
    const auto result = std::to_chars (digits.data(), digits.data() + digits.size(), value);
    appendAscii (text, { digits.data(), result.ptr });
}
