#include "MainBus.h"

const std::array<juce::AudioChannelSet, 6>& measuredMainBuses()
{
    static const std::array buses { juce::AudioChannelSet::mono(),         juce::AudioChannelSet::stereo(),
                                    juce::AudioChannelSet::create5point0(), juce::AudioChannelSet::create5point1(),
                                    juce::AudioChannelSet::create7point0(), juce::AudioChannelSet::create7point1() };
    return buses;
}

namespace
{
std::optional<Speaker> speakerOf (juce::AudioChannelSet::ChannelType type)
{
    using Type = juce::AudioChannelSet::ChannelType;
    switch (type)
    {
        case Type::left: return Speaker::left;
        case Type::right: return Speaker::right;
        case Type::centre: return Speaker::centre;
        case Type::LFE: return Speaker::lfe;
        case Type::leftSurround: return Speaker::leftSurround;
        case Type::rightSurround: return Speaker::rightSurround;
        case Type::leftSurroundSide: return Speaker::leftSide;
        case Type::rightSurroundSide: return Speaker::rightSide;
        case Type::leftSurroundRear: return Speaker::leftBack;
        case Type::rightSurroundRear: return Speaker::rightBack;
        case Type::centreSurround: return Speaker::backCentre;
        default: return std::nullopt;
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

juce::String layoutNameOf (const juce::AudioChannelSet& bus)
{
    const auto layout = channelLayoutOf (bus);
    if (! layout)
        return {};
    const auto name = layout->name();
    return juce::String::fromUTF8 (name.data(), (int) name.size());
}
