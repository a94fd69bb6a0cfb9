#include "PayloadText.h"

#include <array>
#include <charconv>

// std::to_chars ignores both the C and the C++ global locale, unlike stream
// formatting (juce::String's own included), which follows the global locale.
void appendFixed (std::string& text, float value, int decimals)
{
    std::array<char, 64> digits {};
    const auto result = std::to_chars (digits.data(), digits.data() + digits.size(), static_cast<double> (value), std::chars_format::fixed, decimals);
    text.append (digits.data(), result.ptr);
}

void appendWhole (std::string& text, std::uint64_t value)
{
    std::array<char, 24> digits {};
    const auto result = std::to_chars (digits.data(), digits.data() + digits.size(), value);
    text.append (digits.data(), result.ptr);
}
