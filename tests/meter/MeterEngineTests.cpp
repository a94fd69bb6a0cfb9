#include "EngineFeeder.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
std::vector<float> tone (double dbfs, double seconds) { return signals::sine (997.0, dbfs, seconds, 48000.0); }
} // namespace

TEST (MeterEngine, UnusableSampleRatesFallBackTo44100)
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
        MeterEngine engine;
        engine.prepare (c.rate, 2);
        EXPECT_EQ (engine.loudness().getBlockLength(), c.blockLength) << c.rate;
    }
}

TEST (MeterEngine, PreparedStateIsEmpty)
{
    FedEngine e;
    e.feed (tone (-10.0, 4.0));
    e.engine.prepare (48000.0, 2);

    EXPECT_EQ (e.readings(), Readings {}) << "every reading as constructed";
    EXPECT_TRUE (e.history().empty());

    // The needle and the true-peak history start from silence again.
    e.feed (std::vector<float> (64, 0.0f));
    EXPECT_EQ (e.readings().vuL, 0.0f);
    EXPECT_EQ (e.shown (readingIndex ("tpL")), -100.0f);
}

TEST (MeterEngine, MonoCopiesTheLeftReadingsToTheRight)
{
    FedEngine e (1);
    const auto signal = tone (-7.0, 0.5);
    for (std::size_t start = 0; start < signal.size(); start += 1000)
    {
        e.feed ({ signal.begin() + static_cast<std::ptrdiff_t> (start), signal.begin() + static_cast<std::ptrdiff_t> (start + 1000) });
        const auto& r = e.readings();
        ASSERT_EQ (r.vuR, r.vuL);
        ASSERT_EQ (r.samplePeakR, r.samplePeakL);
        ASSERT_EQ (r.truePeakR, r.truePeakL);
    }
    const auto& r = e.readings();
    EXPECT_GT (r.vuL, 0.2f);
    EXPECT_NEAR (r.shortTerm, -7.0f - 3.01f, 0.05f);
    EXPECT_NEAR (r.momentary, -7.0f - 3.01f, 0.05f);
    EXPECT_NEAR (r.maxMomentary, -7.0f - 3.01f, 0.05f);
    EXPECT_NEAR (r.peakToLoudness, 3.01f, 0.05f) << "one channel's peak over one channel's loudness";
}

TEST (MeterEngine, SamplePeaksCoverOneBlockEach)
{
    FedEngine e;

    std::vector<float> block (256, 0.0f);
    block[100] = 1.0f;
    e.feed (block, 256);
    EXPECT_EQ (e.shown (readingIndex ("pkL")), 0.0f);
    EXPECT_EQ (e.shown (readingIndex ("pkR")), 0.0f);

    e.feed (std::vector<float> (256, 0.0f), 256);
    EXPECT_EQ (e.shown (readingIndex ("pkL")), -100.0f);

    block[100] = -0.5f;
    e.feed (block, 256);
    EXPECT_NEAR (e.shown (readingIndex ("pkL")), -6.02f, 0.01f);

    // A block the host marks as silence reads as silence, whatever it holds.
    const float* samples[] = { block.data(), block.data() };
    e.engine.process ({ .channels = samples, .numChannels = 2, .numSamples = 256, .silent = true });
    EXPECT_EQ (e.readings().samplePeakL, 0.0f);
    EXPECT_EQ (e.readings().samplePeakR, 0.0f);
}

TEST (MeterEngine, NonFiniteSamplesNeverReachTheReadings)
{
    for (const int channels : { 1, 2 })
    {
        FedEngine e (channels);
        e.feed (tone (-10.0, 1.0));

        auto spoiled = tone (-10.0, 0.5);
        spoiled[1000] = std::numeric_limits<float>::infinity();
        spoiled[3000] = std::numeric_limits<float>::quiet_NaN();
        spoiled[9000] = -std::numeric_limits<float>::infinity();
        for (const int blockSize : { 512, 24000 })
        {
            e.feed (spoiled, blockSize);
            const auto readings = snapshotOf (e.readings());
            for (std::size_t i = 0; i < meterReadings.size(); ++i)
                EXPECT_TRUE (std::isfinite (readings[i])) << meterReadings[i].key << ", " << channels << " channel(s), blocks of " << blockSize;
        }
        EXPECT_NEAR (e.readings().integrated, -10.0f - (channels == 1 ? 3.01f : 0.0f), 0.5f) << channels;
    }
}

// An empty block, even one that comes with a transport start or a reset,
// leaves the engine exactly as it was: what follows measures as if it never came.
// A non-finite sample rests the needles at the end of the host block that held
// it, measuring mono or stereo alike, wherever the 100 ms loudness blocks cut
// that host block; the needles read the same in both after every block.
TEST (MeterEngine, NeedlesRestWhereTheHostBlockWithANonFiniteSampleEnds)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::vector<int> blocks;
        std::size_t at;
        float bad;
    };
    const Case cases[] = {
        { "+inf opening a block that a loudness block ends in", { 4000, 2000, 1000 }, 4000, inf },
        { "NaN in a 512-sample block cut at 4800", std::vector<int> (12, 512), 4700, std::numeric_limits<float>::quiet_NaN() },
        { "-inf in a block holding two loudness block ends", { 100, 9800, 600 }, 4000, -inf },
        { "+inf right after a cut", { 4000, 2000, 1000 }, 4800, inf },
    };
    for (const auto& c : cases)
    {
        FedEngine mono (1), stereo (2);
        std::size_t start = 0;
        for (const int n : c.blocks)
        {
            std::vector<float> samples (static_cast<std::size_t> (n), 0.5f);
            const bool holdsBad = c.at >= start && c.at < start + samples.size();
            if (holdsBad)
                samples[c.at - start] = c.bad;
            mono.feed (samples, n);
            stereo.feed (samples, n);
            start += samples.size();

            const auto where = std::string (c.name) + ", after the block ending at " + std::to_string (start);
            ASSERT_EQ (stereo.readings().vuL, mono.readings().vuL) << where;
            ASSERT_EQ (stereo.readings().vuR, mono.readings().vuR) << where;
            if (holdsBad)
            {
                ASSERT_EQ (stereo.readings().vuL, 0.0f) << where;
            }
        }
        EXPECT_GT (stereo.readings().vuL, 0.0f) << c.name << ": the needles move again";
    }
}

TEST (MeterEngine, EmptyBlockChangesNothing)
{
    FedEngine with, without;
    const auto signal = tone (-10.0, 1.0);
    with.feed (signal);
    without.feed (signal);

    const float* samples[] = { signal.data(), signal.data() };
    const float* none[] = { nullptr, nullptr };
    for (const MeterBlock empty : { MeterBlock { .channels = samples, .numChannels = 2, .numSamples = 0, .playing = true, .resetRequested = true },
                                    MeterBlock { .channels = samples, .numChannels = 0, .numSamples = 64, .playing = true, .resetRequested = true },
                                    MeterBlock { .channels = none, .numChannels = 2, .numSamples = -1, .playing = true, .resetRequested = true },
                                    MeterBlock { .channels = nullptr, .numChannels = 2, .numSamples = 64, .playing = true, .resetRequested = true } })
    {
        with.engine.process (empty);
        EXPECT_EQ (with.readings(), without.readings());
    }

    with.feed (signal, 700);
    without.feed (signal, 700);
    EXPECT_EQ (with.readings(), without.readings());
    EXPECT_EQ (with.engine.history().currentTake(), without.engine.history().currentTake());
    EXPECT_EQ (with.history().size(), without.history().size());
}

// Host blocks that end anywhere in the 100 ms grid: each point carries the
// readings of its block's end and the true peak of its own 100 ms only.
TEST (MeterEngine, HistoryHasAPointPerLoudnessBlockWithItsOwnTruePeak)
{
    for (const int channels : { 1, 2 })
        for (const int hostBlock : { 1000, 4800, 7001, 48000 })
        {
            SCOPED_TRACE (testing::Message() << channels << " channel(s), blocks of " << hostBlock);
            FedEngine e (channels);
            auto signal = tone (-30.0, 1.0);
            signal[4800 * 3 + 2400] = 0.5f;
            signal[4800 * 6 + 4700] = -0.25f;
            e.feed (signal, hostBlock);

            const auto points = e.history();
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
                EXPECT_EQ (points.back().momentary, e.readings().momentary);
                EXPECT_EQ (points.back().shortTerm, e.readings().shortTerm);
                EXPECT_EQ (points.back().integrated, e.readings().integrated);
            }
            EXPECT_EQ (points[2].momentary, -300.0f) << "no momentary reading before 400 ms";
            EXPECT_GT (points[3].momentary, -40.0f);
        }
}
