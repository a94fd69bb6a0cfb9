#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

// The channel mask a FLAC stream states in its WAVEFORMATEXTENSIBLE_CHANNEL_MASK
// comment (as "0x3F" or "63"), read from its metadata blocks; streamStart is
// where its "fLaC" begins. Nothing when it states none.
std::optional<std::uint32_t> flacChannelMaskComment (const juce::File& file, juce::int64 streamStart);
