#include "FlacChannelMaskComment.h"

#include <array>
#include <cstdlib>
#include <string>

namespace
{
constexpr int vorbisCommentBlock = 4;
constexpr std::string_view maskKey = "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=";

// A comment's value as a mask: hexadecimal after 0x, else decimal.
std::optional<std::uint32_t> maskOf (const std::string& value)
{
    char* end = nullptr;
    const auto number = std::strtoull (value.c_str(), &end, 0);
    if (value.empty() || end != value.c_str() + value.size() || number > 0xffffffffull)
        return std::nullopt;
    return static_cast<std::uint32_t> (number);
}

std::optional<std::uint32_t> maskInComments (juce::InputStream& in, juce::int64 blockEnd)
{
    // The vendor string, then the comments, each its little-endian length and its text.
    const auto vendorLength = static_cast<std::uint32_t> (in.readInt());
    if (! in.setPosition (in.getPosition() + vendorLength))
        return std::nullopt;
    const auto comments = static_cast<std::uint32_t> (in.readInt());
    for (std::uint32_t i = 0; i < comments && in.getPosition() + 4 <= blockEnd; ++i)
    {
        const auto length = static_cast<std::uint32_t> (in.readInt());
        if (in.getPosition() + length > blockEnd)
            return std::nullopt;
        std::string text (length, '\0');
        if (in.read (text.data(), static_cast<int> (length)) != static_cast<int> (length))
            return std::nullopt;
        if (text.size() > maskKey.size() && juce::String (text.substr (0, maskKey.size())).equalsIgnoreCase (juce::String (std::string (maskKey))))
            return maskOf (text.substr (maskKey.size()));
    }
    return std::nullopt;
}
} // namespace

std::optional<std::uint32_t> flacChannelMaskComment (const juce::File& file, juce::int64 streamStart)
{
    juce::FileInputStream in (file);
    if (! in.openedOk() || ! in.setPosition (streamStart + 4))
        return std::nullopt;

    // Each metadata block: a byte holding the last-block flag and the type,
    // then its length in three big-endian bytes.
    for (bool last = false; ! last && ! in.isExhausted();)
    {
        std::array<unsigned char, 4> header {};
        if (in.read (header.data(), 4) != 4)
            return std::nullopt;
        last = (header[0] & 0x80) != 0;
        const auto length = static_cast<juce::int64> (header[1] << 16 | header[2] << 8 | header[3]);
        const auto blockEnd = in.getPosition() + length;
        if ((header[0] & 0x7f) == vorbisCommentBlock)
            return maskInComments (in, blockEnd);
        if (! in.setPosition (blockEnd))
            return std::nullopt;
    }
    return std::nullopt;
}
