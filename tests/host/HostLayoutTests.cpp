#include "HostedPluginTest.h"

TEST_F (HostedPluginTest, AcceptsMonoStereoAndTheSurroundLayoutsInAsOut)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* label;
        Set input;
        Set output;
        bool accepted;
    };

    const Case cases[] = {
        { "mono", Set::mono(), Set::mono(), true },
        { "stereo", Set::stereo(), Set::stereo(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "stereo to 5.1", Set::stereo(), Set::create5point1(), false },
        { "LCR", Set::createLCR(), Set::createLCR(), false },
        { "quadraphonic", Set::quadraphonic(), Set::quadraphonic(), false },
        { "5.0", Set::create5point0(), Set::create5point0(), true },
        { "5.1", Set::create5point1(), Set::create5point1(), true },
        { "7.0", Set::create7point0(), Set::create7point0(), true },
        { "7.1", Set::create7point1(), Set::create7point1(), true },
        { "5.1 to 7.1", Set::create5point1(), Set::create7point1(), false },
        { "7.1.2", Set::create7point1point2(), Set::create7point1point2(), false },
        { "discrete 6", Set::discreteChannels (6), Set::discreteChannels (6), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);

        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted);

        if (c.accepted)
        {
            ASSERT_TRUE (plugin->setBusesLayout (layout));
            EXPECT_EQ (plugin->getMainBusNumInputChannels(), c.input.size());
            EXPECT_EQ (plugin->getMainBusNumOutputChannels(), c.output.size());
        }
    }
}
