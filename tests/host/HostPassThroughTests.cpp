#include "HostedPluginTest.h"

#include <cctype>
#include <cstring>
#include <limits>

namespace
{
// Hosts report their transport on every block; starting and stopping it
// must never reach the audio.
class SwitchablePlayHead final : public juce::AudioPlayHead
{
public:
    bool playing = false;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (playing);
        return position;
    }
};

// Mostly full-scale noise, with the values a careless copy or gain stage
// would change: signed zero, denormals (flushed by FTZ arithmetic), overs.
void fillWithTestSignal (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    constexpr float awkwardValues[] = { -0.0f, std::numeric_limits<float>::denorm_min(), -1.0e-40f, 4.0f, -7.5f, 1.0f };
    std::size_t nextAwkward = 0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            if (random.nextInt (61) == 0)
            {
                samples[i] = awkwardValues[nextAwkward];
                nextAwkward = (nextAwkward + 1) % std::size (awkwardValues);
            }
            else
            {
                samples[i] = random.nextFloat() * 2.0f - 1.0f;
            }
        }
    }
}

bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    const auto bytes = static_cast<std::size_t> (a.getNumSamples()) * sizeof (float);
    return std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), bytes) == 0;
}
} // namespace

class PassThroughTest : public HostedPluginTest,
                        public ::testing::WithParamInterface<juce::AudioChannelSet>
{
};

TEST_P (PassThroughTest, OutputIsBitIdenticalToInputInAnyBlockSize)
{
    const auto channels = GetParam();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channels);
    layout.outputBuses.add (channels);
    ASSERT_TRUE (plugin->setBusesLayout (layout));

    SwitchablePlayHead playHead;
    plugin->setPlayHead (&playHead);
    plugin->prepareToPlay (hostSampleRate, hostMaxBlockSize);

    constexpr int blockSizes[] = { 1, 2, 3, 7, 64, 127, 480, 512, 1000, 1023, 4095, 4096, 1, 333, 2048, 4096, 5 };
    juce::Random random { 20240611 };
    juce::MidiBuffer midi;
    int blockIndex = 0;

    for (const int blockSize : blockSizes)
    {
        SCOPED_TRACE (juce::String ("block ") + juce::String (blockIndex) + " of " + juce::String (blockSize) + " samples");
        playHead.playing = (blockIndex / 3) % 2 == 1;

        juce::AudioBuffer<float> buffer (channels.size(), blockSize);
        fillWithTestSignal (buffer, random);
        const juce::AudioBuffer<float> input (buffer);

        plugin->processBlock (buffer, midi);

        for (int ch = 0; ch < channels.size(); ++ch)
            EXPECT_TRUE (bitIdentical (buffer, input, ch)) << "channel " << ch;
        EXPECT_TRUE (midi.isEmpty());
        ++blockIndex;
    }

    plugin->releaseResources();
    plugin->setPlayHead (nullptr);
}

static std::string layoutName (const ::testing::TestParamInfo<juce::AudioChannelSet>& layout)
{
    // Test names hold letters and digits only.
    std::string name;
    for (const auto c : layout.param.getDescription().toStdString())
        if (std::isalnum (static_cast<unsigned char> (c)))
            name += c;
    return name;
}

INSTANTIATE_TEST_SUITE_P (Layouts, PassThroughTest, ::testing::Values (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), juce::AudioChannelSet::create5point0(), juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create7point0(), juce::AudioChannelSet::create7point1()), layoutName);
