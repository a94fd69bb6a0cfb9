#include "TextValues.h"

#include <array>
#include <charconv>
#include <cmath>

namespace
{
// std::to_chars ignores the global locale, which the host or a caller may have set.
template <typename Number>
std::string shortest (Number value)
{
    std::array<char, 32> text {};
    const auto result = std::to_chars (text.data(), text.data() + text.size(), value);
    return std::string (text.data(), result.ptr);
}
} // namespace

std::string jsonNumber (double value) { return std::isfinite (value) ? shortest (value) : "null"; }
std::string jsonNumber (float value) { return std::isfinite (value) ? shortest (value) : "null"; }

std::string jsonQuoted (std::string_view utf8)
{
    constexpr std::string_view hex = "0123456789abcdef";
    std::string quoted = "\"";
    for (const char c : utf8)
    {
        switch (c)
        {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\b':
                quoted += "\\b";
                break;
            case '\f':
                quoted += "\\f";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                if (static_cast<unsigned char> (c) < 0x20)
                    quoted.append ("\\u00").append (1, hex[static_cast<unsigned char> (c) >> 4]).append (1, hex[static_cast<unsigned char> (c) & 0xf]);
                else
                    quoted += c;
        }
    }
    return quoted + '"';
}

std::string fixedNumber (double value, int decimals)
{
    if (! std::isfinite (value))
        return {};
    std::array<char, 400> text {};
    const auto result = std::to_chars (text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    return std::string (text.data(), result.ptr);
}
