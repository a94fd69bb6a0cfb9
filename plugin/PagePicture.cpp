#include "PagePicture.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace pagepicture
{
namespace
{
    std::uint32_t bigEndian (const std::uint8_t* p)
    {
        return (std::uint32_t { p[0] } << 24) | (std::uint32_t { p[1] } << 16) | (std::uint32_t { p[2] } << 8) | std::uint32_t { p[3] };
    }

    // The CRC every PNG chunk ends with, over its type and data.
    std::uint32_t crc32 (const std::uint8_t* data, size_t size)
    {
        static const auto table = []
        {
            std::array<std::uint32_t, 256> t {};
            for (std::uint32_t n = 0; n < 256; ++n)
            {
                auto c = n;
                for (int k = 0; k < 8; ++k)
                    c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
                t[n] = c;
            }
            return t;
        }();

        std::uint32_t c = 0xffffffffu;
        for (size_t i = 0; i < size; ++i)
            c = table[(c ^ data[i]) & 0xffu] ^ (c >> 8);
        return c ^ 0xffffffffu;
    }

    bool isType (const std::uint8_t* type, const char* name)
    {
        return std::equal (type, type + 4, name);
    }

    // A PNG whole as its encoder wrote it: the signature, then chunks with
    // correct CRCs from a valid IHDR through image data to IEND, nothing after.
    // The pixels are not decoded: JUCE's reader, built on the system's libpng,
    // does not survive a malformed file, and a file whose every chunk checks out
    // is what the page's encoder made.
    bool isWholePng (const juce::MemoryBlock& bytes)
    {
        static constexpr std::array<std::uint8_t, 8> signature { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        const auto* data = static_cast<const std::uint8_t*> (bytes.getData());
        const auto size = bytes.getSize();
        if (size < signature.size() || ! std::equal (signature.begin(), signature.end(), data))
            return false;

        bool sawImageData = false;
        for (size_t at = signature.size(); size - at >= 12;)
        {
            const auto length = bigEndian (data + at);
            const auto* type = data + at + 4;
            if (length > size - at - 12 || crc32 (type, length + 4u) != bigEndian (type + 4 + length))
                return false;

            const auto* content = type + 4;
            if (at == signature.size())
            {
                if (! isType (type, "IHDR") || length != 13 || bigEndian (content) == 0 || bigEndian (content + 4) == 0)
                    return false;
            }
            else if (isType (type, "IDAT"))
            {
                sawImageData = true;
            }
            else if (isType (type, "IEND"))
            {
                return sawImageData && at + 12 + length == size;
            }
            at += 12u + length;
        }
        return false;
    }
} // namespace

std::optional<juce::String> refusedUnread (const juce::var& argument)
{
    if (! argument.isString())
        return juce::String (notText);
    if (argument.toString().getNumBytesAsUTF8() > static_cast<size_t> (maxTextLength))
        return juce::String (tooLarge);
    return std::nullopt;
}

std::variant<juce::MemoryBlock, juce::String> decode (const juce::String& text)
{
    static const juce::String dataUrl = "data:image/png;base64,";
    if (text.startsWith ("data:") && ! text.startsWith (dataUrl))
        return juce::String (notPng);

    juce::MemoryOutputStream bytes;
    const auto base64 = text.startsWith (dataUrl) ? text.substring (dataUrl.length()) : text;
    if (base64.isEmpty() || ! juce::Base64::convertFromBase64 (bytes, base64))
        return juce::String (notPng);

    auto png = bytes.getMemoryBlock();
    if (! isWholePng (png))
        return juce::String (notPng);
    return png;
}
} // namespace pagepicture
