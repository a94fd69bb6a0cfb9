#include "ChannelLayout.h"

#include <algorithm>
#include <initializer_list>

namespace
{
ChannelLayout made (std::initializer_list<Speaker> speakers) noexcept
{
    return *ChannelLayout::of (std::span (speakers.begin(), speakers.size()));
}

struct NamedLayout
{
    std::string_view name;
    ChannelLayout (*make)() noexcept;
};

constexpr std::array namedLayouts {
    NamedLayout { "mono", &ChannelLayout::mono },
    NamedLayout { "stereo", &ChannelLayout::stereo },
    NamedLayout { "5.0", &ChannelLayout::surround50 },
    NamedLayout { "5.1", &ChannelLayout::surround51 },
    NamedLayout { "7.0", &ChannelLayout::surround70 },
    NamedLayout { "7.1", &ChannelLayout::surround71 },
};

bool sameLetters (std::string_view a, std::string_view b) noexcept
{
    const auto lower = [] (char c)
    {
        return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal (a.begin(), a.end(), b.begin(), [&] (char x, char y)
                                               {
                                                   return lower (x) == lower (y);
                                               });
}

std::string_view trimmed (std::string_view text) noexcept
{
    const auto first = text.find_first_not_of (" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr (first, text.find_last_not_of (" \t") - first + 1);
}
} // namespace

float weightOf (Speaker speaker) noexcept
{
    // The surround, side and back channels count 1.41 times (+1.5 dB) what a
    // front channel does; the LFE channel does not count.
    constexpr float surroundWeight = 1.41f;
    switch (speaker)
    {
        case Speaker::left:
        case Speaker::right:
        case Speaker::centre:
            return 1.0f;
        case Speaker::lfe:
            return 0.0f;
        case Speaker::leftSurround:
        case Speaker::rightSurround:
        case Speaker::leftBack:
        case Speaker::rightBack:
        case Speaker::leftSide:
        case Speaker::rightSide:
        case Speaker::backCentre:
            return surroundWeight;
    }
    return 0.0f;
}

std::string_view abbreviationOf (Speaker speaker) noexcept
{
    switch (speaker)
    {
        case Speaker::left:
            return "L";
        case Speaker::right:
            return "R";
        case Speaker::centre:
            return "C";
        case Speaker::lfe:
            return "LFE";
        case Speaker::leftSurround:
            return "Ls";
        case Speaker::rightSurround:
            return "Rs";
        case Speaker::leftBack:
            return "Lrs";
        case Speaker::rightBack:
            return "Rrs";
        case Speaker::leftSide:
            return "Lss";
        case Speaker::rightSide:
            return "Rss";
        case Speaker::backCentre:
            return "Cs";
    }
    return "?";
}

ChannelLayout ChannelLayout::mono() noexcept { return made ({ Speaker::centre }); }
ChannelLayout ChannelLayout::stereo() noexcept { return made ({ Speaker::left, Speaker::right }); }

ChannelLayout ChannelLayout::surround50() noexcept
{
    return made ({ Speaker::left, Speaker::right, Speaker::centre, Speaker::leftSurround, Speaker::rightSurround });
}

ChannelLayout ChannelLayout::surround51() noexcept
{
    return made ({ Speaker::left, Speaker::right, Speaker::centre, Speaker::lfe, Speaker::leftSurround, Speaker::rightSurround });
}

// JUCE's AudioChannelSet::create7point0() order: its side pair
// (leftSurroundSide, rightSurroundSide) before its rear pair.
ChannelLayout ChannelLayout::surround70() noexcept
{
    return made ({ Speaker::left, Speaker::right, Speaker::centre, Speaker::leftSide, Speaker::rightSide, Speaker::leftBack, Speaker::rightBack });
}

// The order of WAV's channel mask and of FLAC's eight channels: back pair, then side pair.
ChannelLayout ChannelLayout::surround71() noexcept
{
    return made ({ Speaker::left, Speaker::right, Speaker::centre, Speaker::lfe, Speaker::leftBack, Speaker::rightBack, Speaker::leftSide, Speaker::rightSide });
}

ChannelLayout ChannelLayout::forChannelCount (int channels) noexcept
{
    switch (channels)
    {
        case 1:
            return mono();
        case 2:
            return stereo();
        case 5:
            return surround50();
        case 6:
            return surround51();
        case 8:
            return surround71();
        default:
            return {};
    }
}

std::optional<ChannelLayout> ChannelLayout::of (std::span<const Speaker> given) noexcept
{
    if (given.empty() || given.size() > static_cast<std::size_t> (mostChannels))
        return std::nullopt;

    ChannelLayout layout;
    layout.count = static_cast<int> (given.size());
    std::copy (given.begin(), given.end(), layout.speakers.begin());
    if (! layout.usable())
        return std::nullopt;

    for (int c = 0; c < layout.count; ++c)
    {
        const auto abbreviation = abbreviationOf (layout.speakers[(std::size_t) c]);
        if (c > 0)
            layout.list[layout.listLength++] = ',';
        std::copy (abbreviation.begin(), abbreviation.end(), layout.list.begin() + layout.listLength);
        layout.listLength = static_cast<std::uint8_t> (layout.listLength + abbreviation.size());
    }
    return layout;
}

std::optional<ChannelLayout> ChannelLayout::parse (std::string_view text) noexcept
{
    text = trimmed (text);
    for (const auto& named : namedLayouts)
        if (sameLetters (text, named.name))
            return named.make();

    std::array<Speaker, mostChannels> speakers {};
    std::size_t count = 0;
    while (true)
    {
        const auto comma = text.find (',');
        const auto item = trimmed (text.substr (0, comma));
        const auto* speaker = std::find_if (everySpeaker.begin(), everySpeaker.end(), [&] (Speaker s)
                                            {
                                                return sameLetters (item, abbreviationOf (s));
                                            });
        if (speaker == everySpeaker.end() || count == speakers.size())
            return std::nullopt;
        speakers[count++] = *speaker;
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix (comma + 1);
    }
    return of (std::span (speakers.data(), count));
}

bool ChannelLayout::usable() const noexcept
{
    if (count < 1 || count > mostChannels)
        return false;

    const auto first = speakers.begin(), last = speakers.begin() + count;
    for (auto s = first; s != last; ++s)
        if (std::find (s + 1, last, *s) != last)
            return false;

    const auto holds = [&] (Speaker speaker)
    {
        return std::find (first, last, speaker) != last;
    };
    if (count == 1)
        return holds (Speaker::left) || holds (Speaker::right) || holds (Speaker::centre);
    return holds (Speaker::left) && holds (Speaker::right);
}

std::string_view ChannelLayout::name() const noexcept
{
    for (const auto& named : namedLayouts)
        if (named.make() == *this)
            return named.name;
    return { list.data(), listLength };
}

int ChannelLayout::frontLeft() const noexcept
{
    const auto left = std::find (speakers.begin(), speakers.begin() + count, Speaker::left);
    return count > 1 ? static_cast<int> (left - speakers.begin()) : 0;
}

int ChannelLayout::frontRight() const noexcept
{
    const auto right = std::find (speakers.begin(), speakers.begin() + count, Speaker::right);
    return count > 1 ? static_cast<int> (right - speakers.begin()) : 0;
}
