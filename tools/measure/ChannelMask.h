#pragma once

#include "meter/ChannelLayout.h"

#include <cstdint>
#include <optional>

// The layout a channel mask names (a WAV's WAVE_FORMAT_EXTENSIBLE mask, a
// FLAC's WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment): a channel for each bit
// set, in the bits' order. Nothing when it names another number of channels
// than the stream has, or a speaker the loudness weights do not cover (the
// pair beside the centre, the height channels).
std::optional<ChannelLayout> layoutOfChannelMask (std::uint32_t mask, int channels) noexcept;

// The mask of FLAC's own channel assignment for a stream of 1 to 8 channels
// that states none; 0 for other counts.
std::uint32_t flacChannelMask (int channels) noexcept;
