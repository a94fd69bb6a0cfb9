#include "MeterReadings.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using Set = juce::AudioChannelSet;

TEST (Processor, AcceptsOnlyMatchingMonoOrStereo)
{
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::createLCR(), Set::createLCR(), false },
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

TEST (Processor, UnusableSampleRatesFallBackTo44100)
{
    struct Case
    {
        double rate;
        int blockLength;
    };
    const Case cases[] = {
        { 0.0, 4410 },
        { -48000.0, 4410 },
        { std::numeric_limits<double>::quiet_NaN(), 4410 },
        { std::numeric_limits<double>::infinity(), 4410 },
        { -std::numeric_limits<double>::infinity(), 4410 },
        { 1e300, 4410 },
        { 1e7, 4410 },
        { 4000.0, 4410 },
        { 7999.0, 4410 },
        { 8000.0, 800 },
        { 44100.0, 4410 },
        { 48000.0, 4800 },
        { 96000.0, 9600 },
        { 768000.0, 76800 },
    };
    for (const auto& c : cases)
    {
        QuorvelAudioProcessor p;
        p.prepareToPlay (c.rate, 512);
        EXPECT_EQ (p.loudness.getBlockLength(), c.blockLength) << c.rate;
    }
}

TEST (Processor, PreparedStateIsEmpty)
{
    PreparedProcessor h;
    h.feed (sineWave (997.0, -10.0, 4.0));
    h.processor.prepareToPlay (48000.0, 512);

    auto& p = h.processor;
    const QuorvelAudioProcessor fresh;
    EXPECT_EQ (readMeterSnapshot (p), readMeterSnapshot (fresh)) << "every reading as constructed";

    // The needle and the true-peak history start from silence again.
    h.feed (std::vector<float> (64, 0.0f));
    EXPECT_EQ (h.read (p.vuL), 0.0f);
    EXPECT_EQ (h.read (readingIndex ("tpL")), -100.0f);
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

TEST (Processor, MonoCopiesTheLeftReadingsToTheRight)
{
    PreparedProcessor h (1);
    auto& p = h.processor;
    const auto tone = sineWave (997.0, -7.0, 0.5);
    for (std::size_t start = 0; start < tone.size(); start += 1000)
    {
        h.feed ({ tone.begin() + static_cast<std::ptrdiff_t> (start), tone.begin() + static_cast<std::ptrdiff_t> (start + 1000) });
        ASSERT_EQ (h.read (p.vuR), h.read (p.vuL));
        ASSERT_EQ (h.read (readingIndex ("pkR")), h.read (readingIndex ("pkL")));
        ASSERT_EQ (h.read (readingIndex ("tpR")), h.read (readingIndex ("tpL")));
    }
    EXPECT_GT (h.read (p.vuL), 0.2f);
    EXPECT_NEAR (h.read (p.lufsST), -7.0f - 3.01f, 0.05f);
    EXPECT_NEAR (h.read (p.lufsM), -7.0f - 3.01f, 0.05f);
    EXPECT_NEAR (h.read (p.maxMomentary), -7.0f - 3.01f, 0.05f);
    EXPECT_NEAR (h.read (p.plr), 3.01f, 0.05f) << "one channel's peak over one channel's loudness";
}

TEST (Processor, SamplePeaksCoverOneBlockEach)
{
    PreparedProcessor h;

    std::vector<float> block (256, 0.0f);
    block[100] = 1.0f;
    h.feed (block, 256);
    EXPECT_EQ (h.read (readingIndex ("pkL")), 0.0f);
    EXPECT_EQ (h.read (readingIndex ("pkR")), 0.0f);

    h.feed (std::vector<float> (256, 0.0f), 256);
    EXPECT_EQ (h.read (readingIndex ("pkL")), -100.0f);

    block[100] = -0.5f;
    h.feed (block, 256);
    EXPECT_NEAR (h.read (readingIndex ("pkL")), -6.02f, 0.01f);
}

TEST (Processor, NonFiniteSamplesNeverReachTheReadings)
{
    PreparedProcessor h;
    auto& p = h.processor;
    h.feed (sineWave (997.0, -10.0, 1.0));

    auto spoiled = sineWave (997.0, -10.0, 0.5);
    spoiled[1000] = std::numeric_limits<float>::infinity();
    spoiled[3000] = std::numeric_limits<float>::quiet_NaN();
    spoiled[9000] = -std::numeric_limits<float>::infinity();
    for (const int blockSize : { 512, 24000 })
    {
        h.feed (spoiled, blockSize);
        const auto readings = readMeterSnapshot (p);
        for (std::size_t i = 0; i < meterReadings.size(); ++i)
            EXPECT_TRUE (std::isfinite (readings[i])) << meterReadings[i].key << ", blocks of " << blockSize;
    }
    EXPECT_NEAR (h.read (p.lufsI), -10.0f, 0.5f);
}

TEST (Processor, EmptyBlockChangesNothing)
{
    PreparedProcessor h;
    auto& p = h.processor;
    h.feed (sineWave (997.0, -10.0, 1.0));
    const auto before = readMeterSnapshot (p);

    p.resetRequested.store (true);
    juce::AudioBuffer<float> empty (2, 0);
    p.processBlock (empty, h.midi);
    juce::AudioBuffer<float> noChannels (0, 64);
    p.processBlock (noChannels, h.midi);

    EXPECT_EQ (readMeterSnapshot (p), before);
    EXPECT_TRUE (p.resetRequested.load()) << "a pending reset stays pending";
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

namespace
{
std::vector<LoudnessHistory::Point> historyOf (const QuorvelAudioProcessor& p)
{
    LoudnessHistory::Cursor cursor;
    std::vector<LoudnessHistory::Point> points (4096);
    points.resize (p.history().read (cursor, points));
    return points;
}
} // namespace

// Host blocks that end anywhere in the 100 ms grid: each point carries the
// readings of its block's end and the true peak of its own 100 ms only.
TEST (Processor, HistoryHasAPointPerLoudnessBlockWithItsOwnTruePeak)
{
    for (const int hostBlock : { 1000, 4800, 7001, 48000 })
    {
        SCOPED_TRACE (hostBlock);
        PreparedProcessor h;
        auto signal = sineWave (997.0, -30.0, 1.0);
        signal[4800 * 3 + 2400] = 0.5f;
        signal[4800 * 6 + 4700] = -0.25f;
        h.feed (signal, hostBlock);

        const auto points = historyOf (h.processor);
        ASSERT_EQ (points.size(), 10u);
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (points[i].endBlock, i + 1);
            const float expectedPeak = i == 3 ? -6.02f : i == 6 ? -12.04f
                                                                : -30.0f;
            EXPECT_NEAR (points[i].truePeak, expectedPeak, 0.05f);
        }
        if (48000 % hostBlock == 0)
        {
            EXPECT_EQ (points.back().momentary, h.read (h.processor.lufsM));
            EXPECT_EQ (points.back().shortTerm, h.read (h.processor.lufsST));
            EXPECT_EQ (points.back().integrated, h.read (h.processor.lufsI));
        }
        EXPECT_EQ (points[2].momentary, -300.0f) << "no momentary reading before 400 ms";
        EXPECT_GT (points[3].momentary, -40.0f);
    }
}
