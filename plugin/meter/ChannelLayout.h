#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Where a channel's speaker stands, as far as loudness tells them apart.
enum class Speaker : std::uint8_t
{
    left,
    right,
    centre,
    lfe,
    leftSurround,
    rightSurround,
    leftBack,
    rightBack,
    leftSide,
    rightSide,
    backCentre
};

inline constexpr std::array everySpeaker {
    Speaker::left,
    Speaker::right,
    Speaker::centre,
    Speaker::lfe,
    Speaker::leftSurround,
    Speaker::rightSurround,
    Speaker::leftBack,
    Speaker::rightBack,
    Speaker::leftSide,
    Speaker::rightSide,
    Speaker::backCentre,
};

// A speaker's weight in the channel sum of loudness (ITU-R BS.1770).
float weightOf (Speaker) noexcept;

// How a speaker is written in a layout's list: L, R, C, LFE, Ls, Rs, Lrs,
// Rrs, Lss, Rss, Cs.
std::string_view abbreviationOf (Speaker) noexcept;

// The speakers of a stream's channels, in the channels' order. A usable
// layout holds one to mostChannels channels, no speaker twice, and either the
// left and right speakers or a single channel of the left, right or centre
// speaker: the needles show the front pair, or that one channel on both sides.
// Layouts come from the functions below, which also write the name.
struct ChannelLayout
{
    static constexpr int mostChannels = 8;

    std::array<Speaker, mostChannels> speakers {};
    int count = 0;

    static ChannelLayout mono() noexcept; // C
    static ChannelLayout stereo() noexcept; // L R
    static ChannelLayout surround50() noexcept; // L R C Ls Rs
    static ChannelLayout surround51() noexcept; // L R C LFE Ls Rs
    static ChannelLayout surround70() noexcept; // L R C Lss Rss Lrs Rrs
    static ChannelLayout surround71() noexcept; // L R C LFE Lrs Rrs Lss Rss

    // The layout a stream of this many channels has when nothing says
    // otherwise: mono, stereo, 5.0, 5.1 or 7.1; an unusable one for other counts.
    static ChannelLayout forChannelCount (int channels) noexcept;

    // These speakers in this order, when they make a usable layout.
    static std::optional<ChannelLayout> of (std::span<const Speaker> speakers) noexcept;

    // A layout's name ("5.1", case aside) or a list of its speakers
    // ("L,R,C,LFE,Ls,Rs"); nothing when the text is neither or the layout is
    // not usable.
    static std::optional<ChannelLayout> parse (std::string_view text) noexcept;

    bool usable() const noexcept;

    // "mono", "stereo", "5.0", "5.1", "7.0", "7.1", or the list of speakers.
    std::string_view name() const noexcept;

    float weight (int channel) const noexcept { return weightOf (speakers[(std::size_t) channel]); }

    // The channels of the front pair; both the same for a layout of one channel.
    int frontLeft() const noexcept;
    int frontRight() const noexcept;

    bool operator== (const ChannelLayout&) const = default;

private:
    // The list of speakers, written when the layout is made; the longest
    // abbreviations and their commas fit.
    std::array<char, mostChannels * 4> list {};
    std::uint8_t listLength = 0;
};
