#pragma once

#include "AlbumSummary.h"
#include "LoudnessPlot.h"
#include "MeterReadings.h"
#include "TextValues.h"
#include "meter/ChannelLayout.h"
#include "meter/LoudnessHistory.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <string>

struct MeasureOptions
{
    int blockSize = 512;
    bool log = false;
    bool keepAlbumPart = false;
    bool keepPlotPoints = false;
    // Every file's layout, instead of the one it states or has by its number of channels.
    std::optional<ChannelLayout> layout;
    // A mono file measured as it plays on two speakers: its channel as both left and right.
    bool dualMono = false;
    bool keepTake = false;
};

// What one input gave: its readings at the end, or why it could not be
// measured. Text meant for standard error is kept here rather than written at
// once, so that files measured side by side still report in input order.
struct FileMeasurement
{
    juce::String name;
    std::optional<std::string> problem;
    std::string notes;
    std::string logLines;

    double sampleRate = 0.0;
    int channels = 0;
    std::string layout;
    double seconds = 0.0;
    MeterSnapshot last {};
    float maxSamplePeak = -100.0f;
    float maxTruePeak = -100.0f;
    std::optional<AlbumPart> albumPart;
    std::vector<PlotPoint> plotPoints;
    std::vector<LoudnessHistory::Point> takePoints; // the engine's history of the file

    bool measured() const { return ! problem.has_value(); }
};

// Streams one audio file (or a pipe) through a freshly prepared meter engine.
// `name` is how the input is reported.
FileMeasurement measureFile (const juce::File& file,
                             const juce::String& name,
                             const MeasureOptions& options,
                             juce::AudioFormatManager& formats);

std::string jsonQuoted (const juce::String& text);
