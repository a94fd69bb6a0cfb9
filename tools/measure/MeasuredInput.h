#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// An audio file opened for measuring, whose length is the audio really in it.
//
// Headers lie: a WAV or AIFF streamed to a pipe declares its sizes as
// 0xFFFFFFFF or as 0, a truncated file declares more than it holds, and an MP3's
// VBR header may state any number of frames. JUCE's readers take the header at
// its word and pad with silence. So the uncompressed containers (WAV, RF64,
// AIFF) are measured up to the last whole frame of bytes after the start of
// their audio, FLAC and MP3 up to where their decoder stops, and Ogg up to its
// last page's position, which a checksum protects.
struct MeasuredInput
{
    // What came through a pipe, kept on disk while it is measured.
    std::unique_ptr<juce::TemporaryFile> spool;

    // Reads the file; its lengthInSamples is the real length.
    std::unique_ptr<juce::AudioFormatReader> reader;

    // What the header declared, when that differs from what the file holds.
    std::optional<std::string> headerDisagreement;

    // The speakers the file states its channels feed: a WAV's
    // WAVE_FORMAT_EXTENSIBLE channel mask or a FLAC's channel mask comment;
    // nothing when it states none.
    std::optional<std::uint32_t> channelMask;
};

// Opens a file, or a pipe such as /dev/stdin, for measuring; nothing, with the
// reason in `problem`, when it cannot be measured (missing, not decodable, no
// channels or more than the meters measure, a rate they do not run at).
std::optional<MeasuredInput> openMeasuredInput (const juce::File& file,
                                                juce::AudioFormatManager& formats,
                                                std::string& problem);
