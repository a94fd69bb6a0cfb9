#include "UserPathFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

using namespace halvorine::userpath;

namespace
{
// EBU Tech 3341's five-channel levels by speaker, the side and back pairs as
// loud as the surround pair, and the LFE at full scale: it must not count.
float testLevelOf (juce::AudioChannelSet::ChannelType type)
{
    using Type = juce::AudioChannelSet::ChannelType;
    switch (type)
    {
        case Type::left:
        case Type::right:
            return -28.0f;
        case Type::centre:
            return -24.0f;
        case Type::LFE:
            return 0.0f;
        default:
            return -30.0f;
    }
}

std::vector<float> testLevels (const juce::AudioChannelSet& bus)
{
    std::vector<float> levels;
    for (const auto type : bus.getChannelTypes())
        levels.push_back (testLevelOf (type));
    return levels;
}

// The integrated loudness halvorine-measure reads from the same signal, written
// as a WAV file, to the display's one decimal. WAV's channel mask names no rear
// pair, so a 7.1 bus is written without a mask, which the tool reads as 7.1 in
// WAV's order: its side and back pairs swap places, at the same level and weight.
juce::String toolReading (const juce::AudioChannelSet& bus, const BlockSource& source, const juce::File& wav)
{
    juce::AudioBuffer<float> audio (bus.size(), static_cast<int> (10 * hostSampleRate));
    source (audio, 0, hostSampleRate);
    {
        wav.deleteFile();
        auto out = std::make_unique<juce::FileOutputStream> (wav);
        juce::WavAudioFormat format;
        const auto channels = format.isChannelLayoutSupported (bus) ? bus : juce::AudioChannelSet::discreteChannels (bus.size());
        // The writer takes the stream over once it is made.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), hostSampleRate, channels, 24, {}, 0));
        if (writer == nullptr)
            return "no file written";
        out.release();
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return "no file written";
    }

    juce::ChildProcess tool;
    if (! tool.start (juce::StringArray { HALVORINE_MEASURE_TOOL, wav.getFullPathName() }))
        return "the tool did not start";
    const auto json = juce::JSON::parse (tool.readAllProcessOutput());
    return juce::String (static_cast<double> (json.getProperty ("lufsI", -300.0)), 1);
}

class SurroundBus : public UserPathTest, public ::testing::WithParamInterface<juce::AudioChannelSet>
{
};
} // namespace

// On a surround bus the loudness is the weighted sum of every channel but the
// LFE, as halvorine-measure reads it from a file of the same speakers.
TEST_P (SurroundBus, ReadsTheLoudnessTheToolReadsFromTheSameSpeakers)
{
    const auto bus = GetParam();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (bus);
    layout.outputBuses.add (bus);
    ASSERT_TRUE (plugin->setBusesLayout (layout));

    const auto source = sinePerChannel (testLevels (bus));
    const juce::TemporaryFile wav (".wav");
    const auto expected = toolReading (bus, source, wav.getFile());
    if (bus == juce::AudioChannelSet::create5point1())
    {
        EXPECT_EQ (expected, "-23.0") << "EBU Tech 3341's five-channel case";
    }

    openEditor();
    ASSERT_TRUE (waitForPage());
    startAudio (hostSampleRate, streamBlock, source);
    EXPECT_TRUE (waitForPage ([shapes = shapesOf (expected)] (const juce::Image& s)
                              {
                                  return displayShapes (s, Segment::integrated) == shapes && displayShapes (s, Segment::shortTerm) == shapes;
                              },
                              8000))
        << "the tool reads " << expected << "; " << describe (last);
    stopAudio();
}

INSTANTIATE_TEST_SUITE_P (Layouts, SurroundBus, ::testing::Values (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create7point1()), [] (const auto& layout)
                          {
                              return layout.param.getDescription().retainCharacters ("0123456789").toStdString();
                          });
