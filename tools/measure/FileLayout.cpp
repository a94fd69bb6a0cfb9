#include "FileLayout.h"

#include "ChannelMask.h"

#include <array>

namespace
{
// Ogg Vorbis orders its channels its own way, the centre between the front pair.
std::optional<ChannelLayout> vorbisLayout (int channels)
{
    constexpr std::array<std::string_view, ChannelLayout::mostChannels> orders {
        "C",
        "L,R",
        "L,C,R",
        "L,R,Ls,Rs",
        "L,C,R,Ls,Rs",
        "L,C,R,Ls,Rs,LFE",
        "L,C,R,Ls,Rs,Cs,LFE",
        "L,C,R,Lss,Rss,Lrs,Rrs,LFE",
    };
    return channels >= 1 && channels <= ChannelLayout::mostChannels ? ChannelLayout::parse (orders[(std::size_t) channels - 1]) : std::nullopt;
}

std::string hex (std::uint32_t mask)
{
    return "0x" + juce::String::toHexString (static_cast<juce::int64> (mask)).toUpperCase().toStdString();
}
} // namespace

std::variant<ChannelLayout, std::string> layoutOfFile (const MeasuredInput& input, const std::optional<ChannelLayout>& given)
{
    const auto& reader = *input.reader;
    const auto channels = static_cast<int> (reader.numChannels);
    const auto count = std::to_string (channels) + " channel" + (channels == 1 ? "" : "s");

    if (given)
    {
        if (given->count != channels)
            return "it has " + count + " but the layout " + std::string (given->name()) + " given with --layout has "
                   + std::to_string (given->count);
        return *given;
    }

    if (input.channelMask && *input.channelMask != 0)
    {
        if (const auto layout = layoutOfChannelMask (*input.channelMask, channels))
            return *layout;
        return "its channel mask " + hex (*input.channelMask) + " does not name one speaker this tool weighs for each of its "
               + count + "; state the layout with --layout (such as L,R,C,LFE,Ls,Rs)";
    }

    const auto format = reader.getFormatName();
    if (format == juce::FlacAudioFormat().getFormatName())
        if (const auto layout = layoutOfChannelMask (flacChannelMask (channels), channels))
            return *layout;
    if (format == juce::OggVorbisAudioFormat().getFormatName())
        if (const auto layout = vorbisLayout (channels))
            return *layout;

    const auto usual = ChannelLayout::forChannelCount (channels);
    if (usual.usable())
        return usual;
    return "it has " + count + " and states no speaker for each; state the layout with --layout (such as L,R,C)";
}
