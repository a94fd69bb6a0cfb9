#include "MainBus.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using Set = juce::AudioChannelSet;

namespace
{
struct FakePlayHead final : juce::AudioPlayHead
{
    bool playing = false;
    bool hasPosition = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }
};

std::uint32_t takeOf (const PreparedProcessor& h) { return h.processor.history().currentTake(); }
} // namespace

TEST (Processor, AcceptsMonoStereoAndTheSurroundLayoutsInAsOut)
{
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::create5point0(), Set::create5point0(), true },
        { Set::create5point1(), Set::create5point1(), true },
        { Set::create7point0(), Set::create7point0(), true },
        { Set::create7point1(), Set::create7point1(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create7point1(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::create7point1point4(), Set::create7point1point4(), false },
        { Set::discreteChannels (6), Set::discreteChannels (6), false },
        { Set::disabled(), Set::disabled(), false },
    };
    QuorvelAudioProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

// The page names a bus by its speakers, in whatever order JUCE lays them out.
TEST (Processor, NamesEachBusItMeasures)
{
    const std::pair<Set, const char*> cases[] = {
        { Set::mono(), "mono" },
        { Set::stereo(), "stereo" },
        { Set::create5point0(), "5.0" },
        { Set::create5point1(), "5.1" },
        { Set::create7point0(), "7.0" },
        { Set::create7point1(), "7.1" },
        { Set::createLCR(), "L,R,C" },
        { Set::create7point1point4(), "" },
    };
    for (const auto& [bus, name] : cases)
        EXPECT_EQ (layoutNameOf (bus), name) << bus.getDescription();
}

// Each channel counts as the speaker its bus names, in whatever order the bus
// lays them out: a surround, side or back channel 1.5 dB more than a front
// one, the LFE not at all.
TEST (Processor, WeighsEachChannelAsTheSpeakerItsBusNames)
{
    const auto tone = sineWave (997.0, -20.0, 2.0);
    for (const auto& bus : { Set::create5point0(), Set::create5point1(), Set::create7point0(), Set::create7point1() })
    {
        std::vector<float> readings;
        for (int channel = 0; channel < bus.size(); ++channel)
        {
            PreparedProcessor h;
            prepareForStreaming (h.processor, bus, 48000.0, 480);
            juce::AudioBuffer<float> buffer (bus.size(), 480);
            for (std::size_t start = 0; start < tone.size(); start += 480)
            {
                buffer.clear();
                buffer.copyFrom (channel, 0, tone.data() + start, 480);
                h.processor.processBlock (buffer, h.midi);
            }
            readings.push_back (h.read (readingIndex ("lufsI")));
        }

        const auto front = readings[(std::size_t) bus.getChannelIndexForType (Set::left)];
        for (int channel = 0; channel < bus.size(); ++channel)
        {
            const auto type = bus.getTypeOfChannel (channel);
            const auto reading = readings[(std::size_t) channel];
            SCOPED_TRACE (bus.getDescription() + ", " + Set::getAbbreviatedChannelTypeName (type));
            if (type == Set::LFE)
                EXPECT_EQ (reading, loudness::noLoudness);
            else if (type == Set::left || type == Set::right || type == Set::centre)
                EXPECT_NEAR (reading, front, 1.0e-3);
            else
                EXPECT_NEAR (reading - front, 10.0f * std::log10 (1.41f), 1.0e-3);
        }
    }
}

TEST (Processor, IdentityAndTrivialOverrides)
{
    QuorvelAudioProcessor p;
    EXPECT_EQ (p.getName(), "Halvorine");
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
}

TEST (Processor, OutputIsBitIdenticalToInput)
{
    PreparedProcessor h;
    std::mt19937 random (5);
    std::uniform_real_distribution<float> sample (-1.5f, 1.5f);

    for (const int n : { 1, 17, 512, 4095 })
    {
        juce::AudioBuffer<float> buffer (2, n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, sample (random));
        buffer.setSample (0, 0, std::numeric_limits<float>::quiet_NaN());
        juce::AudioBuffer<float> original (buffer);

        h.processor.processBlock (buffer, h.midi);
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (buffer.getReadPointer (c), original.getReadPointer (c), sizeof (float) * (size_t) n), 0) << n;
    }
}

// What the editor reads is what the engine read, from construction through
// every block, for either layout; preparing publishes the emptied readings.
TEST (Processor, PublishesTheEnginesReadings)
{
    EXPECT_EQ (readMeterSnapshot (QuorvelAudioProcessor {}), snapshotOf (Readings {}));
    for (const int channels : { 1, 2 })
    {
        PreparedProcessor h (channels);
        const auto tone = sineWave (997.0, -10.0, 0.5);
        for (std::size_t start = 0; start < tone.size(); start += 4000)
        {
            h.feed ({ tone.begin() + static_cast<std::ptrdiff_t> (start), tone.begin() + static_cast<std::ptrdiff_t> (start + 4000) }, 1000);
            ASSERT_EQ (readMeterSnapshot (h.processor), snapshotOf (h.processor.meterEngine().readings())) << channels;
        }
        EXPECT_GT (h.read (readingIndex ("lufsM")), -20.0f) << "measured along the way";
        EXPECT_EQ (h.processor.meterEngine().loudness().getChannelCount(), channels) << "prepared for the layout";

        h.processor.prepareToPlay (48000.0, 512);
        EXPECT_EQ (readMeterSnapshot (h.processor), snapshotOf (Readings {}));
    }
}

// A host that clears a buffer marks it as silence; the engine then reads no
// sample peak, whatever the buffer holds.
TEST (Processor, ClearedBufferIsSilence)
{
    PreparedProcessor h;
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    EXPECT_TRUE (buffer.hasBeenCleared());
    h.processor.processBlock (buffer, h.midi);
    EXPECT_EQ (h.read (readingIndex ("pkL")), -100.0f);

    buffer.setSample (0, 10, 0.5f);
    h.processor.processBlock (buffer, h.midi);
    EXPECT_NEAR (h.read (readingIndex ("pkL")), -6.02f, 0.01f);
}

TEST (Processor, TransportStartsReachTheEngineFromThePlayHead)
{
    for (const int variant : { 0, 1, 2 })
    {
        SCOPED_TRACE (variant);
        PreparedProcessor h;
        FakePlayHead head;
        head.hasPosition = variant != 2;
        if (variant != 0)
            h.processor.setPlayHead (&head);
        h.feed (sineWave (997.0, -20.0, 0.3));
        const auto before = takeOf (h);

        head.playing = true;
        h.feed (sineWave (997.0, -20.0, 0.3));
        h.feed (sineWave (997.0, -20.0, 0.3));
        EXPECT_EQ (takeOf (h), before + (variant == 1 ? 1u : 0u)) << "only a play head's position that starts playing starts a take";
    }
}

TEST (Processor, ResetRequestWaitsForABlockWithAudio)
{
    PreparedProcessor h;
    auto& p = h.processor;
    h.feed (sineWave (997.0, -10.0, 1.0));
    const auto before = readMeterSnapshot (p);
    const auto take = takeOf (h);

    for (int i = 0; i < 3; ++i)
        p.resetRequested.store (true);
    juce::AudioBuffer<float> empty (2, 0);
    p.processBlock (empty, h.midi);
    juce::AudioBuffer<float> noChannels (0, 64);
    p.processBlock (noChannels, h.midi);

    EXPECT_EQ (readMeterSnapshot (p), before);
    EXPECT_TRUE (p.resetRequested.load()) << "a pending reset stays pending";

    h.feed (sineWave (997.0, -10.0, 0.01));
    EXPECT_FALSE (p.resetRequested.load());
    EXPECT_EQ (takeOf (h), take + 1) << "taken once";
    EXPECT_EQ (h.read (readingIndex ("lufsI")), -300.0f);
    h.feed (sineWave (997.0, -10.0, 0.01));
    EXPECT_EQ (takeOf (h), take + 1);
}

TEST (Processor, ParametersNeverChangeTheReadings)
{
    const auto tone = sineWave (997.0, -14.0, 4.0);
    auto readingsWith = [&] (float reference, int target)
    {
        PreparedProcessor h;
        auto& p = h.processor;
        p.apvts.getParameter ("reference")->setValueNotifyingHost (p.apvts.getParameterRange ("reference").convertTo0to1 (reference));
        p.apvts.getParameter ("target")->setValueNotifyingHost (static_cast<float> (target) / 3.0f);
        h.feed (tone);
        return readMeterSnapshot (p);
    };
    EXPECT_EQ (readingsWith (-18.0f, 0), readingsWith (-6.0f, 3));
}
