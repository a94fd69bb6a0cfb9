#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <ostream>

struct MeasureOptions
{
    int blockSize = 512;
    bool log = false;
};

// Streams one audio file through a freshly prepared processor and writes its
// readings as JSON lines to `out`. Problems go to `err`; returns false when the
// file could not be measured.
bool measureFile (const juce::File& file,
                  const MeasureOptions& options,
                  juce::AudioFormatManager& formats,
                  std::ostream& out,
                  std::ostream& err);
