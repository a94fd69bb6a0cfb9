#pragma once

#include "MeasuredInput.h"
#include "meter/ChannelLayout.h"

#include <optional>
#include <string>
#include <variant>

// Which speaker each of a file's channels feeds: the layout given on the
// command line, else the one the file states (a WAV's or FLAC's channel mask,
// FLAC's and Ogg Vorbis's own order for their number of channels), else the
// usual one for its number of channels (mono, stereo, 5.0, 5.1, 7.1). The
// reason, when none of these applies or the given layout does not fit.
std::variant<ChannelLayout, std::string> layoutOfFile (const MeasuredInput& input, const std::optional<ChannelLayout>& given);
