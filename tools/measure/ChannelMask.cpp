#include "ChannelMask.h"

#include <array>
#include <bit>

namespace
{
// The mask's bits in order, as the speakers they name; a surround pair is
// told apart as back or side only where the mask holds both pairs.
enum Bit : std::uint32_t
{
    frontLeft = 1u << 0,
    frontRight = 1u << 1,
    frontCentre = 1u << 2,
    lowFrequency = 1u << 3,
    backLeft = 1u << 4,
    backRight = 1u << 5,
    backCentre = 1u << 8,
    sideLeft = 1u << 9,
    sideRight = 1u << 10,
};

constexpr std::uint32_t weighed = frontLeft | frontRight | frontCentre | lowFrequency | backLeft | backRight | backCentre | sideLeft | sideRight;
} // namespace

std::optional<ChannelLayout> layoutOfChannelMask (std::uint32_t mask, int channels) noexcept
{
    if ((mask & ~weighed) != 0 || std::popcount (mask) != channels || channels > ChannelLayout::mostChannels)
        return std::nullopt;

    const bool bothPairs = (mask & (backLeft | backRight)) != 0 && (mask & (sideLeft | sideRight)) != 0;
    const std::array<std::pair<Bit, Speaker>, 9> speakers { {
        { frontLeft, Speaker::left },
        { frontRight, Speaker::right },
        { frontCentre, Speaker::centre },
        { lowFrequency, Speaker::lfe },
        { backLeft, bothPairs ? Speaker::leftBack : Speaker::leftSurround },
        { backRight, bothPairs ? Speaker::rightBack : Speaker::rightSurround },
        { backCentre, Speaker::backCentre },
        { sideLeft, bothPairs ? Speaker::leftSide : Speaker::leftSurround },
        { sideRight, bothPairs ? Speaker::rightSide : Speaker::rightSurround },
    } };

    std::array<Speaker, ChannelLayout::mostChannels> named {};
    std::size_t count = 0;
    for (const auto& [bit, speaker] : speakers)
        if ((mask & bit) != 0)
            named[count++] = speaker;
    return ChannelLayout::of (std::span (named.data(), count));
}

std::uint32_t flacChannelMask (int channels) noexcept
{
    constexpr std::array<std::uint32_t, ChannelLayout::mostChannels> masks {
        frontCentre,
        frontLeft | frontRight,
        frontLeft | frontRight | frontCentre,
        frontLeft | frontRight | backLeft | backRight,
        frontLeft | frontRight | frontCentre | backLeft | backRight,
        frontLeft | frontRight | frontCentre | lowFrequency | backLeft | backRight,
        frontLeft | frontRight | frontCentre | lowFrequency | backCentre | sideLeft | sideRight,
        frontLeft | frontRight | frontCentre | lowFrequency | backLeft | backRight | sideLeft | sideRight,
    };
    return channels >= 1 && channels <= ChannelLayout::mostChannels ? masks[(std::size_t) channels - 1] : 0;
}
