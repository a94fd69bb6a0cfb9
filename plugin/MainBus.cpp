#include "MainBus.h"

#include <cstdint>

const std::array<juce::AudioChannelSet, 6>& measuredMainBuses()
{
    static const std::array buses { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point0(), juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create7point0(), juce::AudioChannelSet::create7point1() };
    return buses;
}

namespace
{
std::optional<Speaker> speakerOf (juce::AudioChannelSet::ChannelType type)
{
    using Type = juce::AudioChannelSet::ChannelType;
    switch (type)
    {
        case Type::left:
            return Speaker::left;
        case Type::right:
            return Speaker::right;
        case Type::centre:
            return Speaker::centre;
        case Type::LFE:
            return Speaker::lfe;
        case Type::leftSurround:
            return Speaker::leftSurround;
        case Type::rightSurround:
            return Speaker::rightSurround;
        case Type::leftSurroundSide:
            return Speaker::leftSide;
        case Type::rightSurroundSide:
            return Speaker::rightSide;
        case Type::leftSurroundRear:
            return Speaker::leftBack;
        case Type::rightSurroundRear:
            return Speaker::rightBack;
        case Type::centreSurround:
            return Speaker::backCentre;
        default:
            return std::nullopt;
    }
}
} // namespace

std::optional<ChannelLayout> channelLayoutOf (const juce::AudioChannelSet& bus)
{
    const int channels = bus.size();
    if (channels < 1 || channels > ChannelLayout::mostChannels)
        return std::nullopt;

    std::array<Speaker, ChannelLayout::mostChannels> speakers {};
    for (int i = 0; i < channels; ++i)
    {
        const auto speaker = speakerOf (bus.getTypeOfChannel (i));
        if (! speaker)
            return std::nullopt;
        speakers[(size_t) i] = *speaker;
    }
    return ChannelLayout::of ({ speakers.data(), (size_t) channels });
}

// A bus is named by its speakers, whatever their order: JUCE's 7.1 bus lays
// out the side pair before the back pair, the engine's 7.1 (a WAV file's
// order) the other way round.
juce::String layoutNameOf (const juce::AudioChannelSet& bus)
{
    const auto layout = channelLayoutOf (bus);
    if (! layout)
        return {};

    // Which speakers a layout has; a usable layout names none twice.
    const auto speakersOf = [] (const ChannelLayout& l)
    {
        std::uint32_t present = 0;
        for (int i = 0; i < l.count; ++i)
            present |= 1u << static_cast<unsigned> (l.speakers[(std::size_t) i]);
        return present;
    };
    auto name = layout->name();
    for (const auto& named : { ChannelLayout::mono(), ChannelLayout::stereo(), ChannelLayout::surround50(), ChannelLayout::surround51(), ChannelLayout::surround70(), ChannelLayout::surround71() })
        if (speakersOf (named) == speakersOf (*layout))
            name = named.name();
    return juce::String::fromUTF8 (name.data(), (int) name.size());
}
