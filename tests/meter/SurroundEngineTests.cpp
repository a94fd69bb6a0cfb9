#include "ChannelsFeeder.h"
#include "Signals.h"
#include "meter/Levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace
{
constexpr double rate = 48000.0;

std::vector<float> tone (double dbfs, double seconds) { return signals::sine (1000.0, dbfs, seconds, rate); }

// What BS.1770's weighted channel sum gives for steady 1 kHz tones, one per
// channel at these levels: two of them at -23 dBFS read -23 LUFS (EBU Tech
// 3341 case 1), and each channel adds its weight times its tone's power.
double weightedSumLoudness (const ChannelLayout& layout, const std::vector<double>& dbfs)
{
    double sum = 0.0;
    for (int c = 0; c < layout.count; ++c)
        sum += static_cast<double> (layout.weight (c)) * std::pow (10.0, (dbfs[(std::size_t) c] + 23.0) / 10.0);
    return -23.0 + 10.0 * std::log10 (sum / 2.0);
}

std::vector<std::vector<float>> tones (const std::vector<double>& dbfs, double seconds)
{
    std::vector<std::vector<float>> out;
    for (const double level : dbfs)
        out.push_back (std::isfinite (level) ? tone (level, seconds) : std::vector<float> (static_cast<std::size_t> (seconds * rate), 0.0f));
    return out;
}
} // namespace

// EBU Tech 3341's five-channel case (L and R at -28 dBFS, C at -24, Ls and Rs
// at -30) reads -23.0 LUFS however the LFE is fed; with a side pair added it
// reads what the weighted sum gives.
TEST (SurroundEngine, EbuFiveChannelCaseAndTheWeightedSum)
{
    constexpr double none = signals::silent;
    struct Case
    {
        const char* name;
        ChannelLayout layout;
        std::vector<double> dbfs;
        bool isFiveChannelCase;
    };
    const Case cases[] = {
        { "5.0", ChannelLayout::surround50(), { -28.0, -28.0, -24.0, -30.0, -30.0 }, true },
        { "5.1, silent LFE", ChannelLayout::surround51(), { -28.0, -28.0, -24.0, none, -30.0, -30.0 }, true },
        { "5.1, LFE at full level", ChannelLayout::surround51(), { -28.0, -28.0, -24.0, 0.0, -30.0, -30.0 }, true },
        { "7.1, side pair at -30 dBFS", ChannelLayout::surround71(), { -28.0, -28.0, -24.0, none, -30.0, -30.0, -30.0, -30.0 }, false },
        { "7.0 in JUCE's order", ChannelLayout::surround70(), { -28.0, -28.0, -24.0, -30.0, -30.0, -30.0, -30.0 }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MeterEngine engine;
        engine.prepare (rate, c.layout);
        feedChannels (engine, tones (c.dbfs, 20.0));

        const auto expected = c.isFiveChannelCase ? -23.0 : weightedSumLoudness (c.layout, c.dbfs);
        const auto tolerance = c.isFiveChannelCase ? 0.1 : 0.02;
        const auto& r = engine.readings();
        EXPECT_NEAR (r.integrated, expected, tolerance);
        EXPECT_NEAR (r.shortTerm, expected, tolerance);
        EXPECT_NEAR (r.momentary, expected, tolerance);
        EXPECT_NEAR (r.maxMomentary, expected, tolerance);
        EXPECT_NEAR (r.integrated, weightedSumLoudness (c.layout, c.dbfs), 0.02) << "the weights as BS.1770 gives them";
    }
}

// The front pair of a surround layout, wherever its channels sit, runs the
// very path of a stereo stream: with silent surround channels and an LFE that
// does not count, the needles, the front peaks and every loudness reading
// are those of the pair measured as stereo, bit for bit. The LFE's peak
// still reaches the other peaks and the peak-to-loudness ratio.
TEST (SurroundEngine, FrontPairReadsAsStereoBitForBit)
{
    std::mt19937 random (3);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    auto left = signals::sine (440.0, -14.0, 6.0, rate), right = left;
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        left[i] += noise (random);
        right[i] = 0.5f * right[i] + noise (random);
    }
    left[70000] = std::numeric_limits<float>::quiet_NaN();
    const auto lfe = signals::sine (50.0, -1.0, 6.0, rate);
    const std::vector<float> silence (left.size(), 0.0f);

    for (const char* layoutText : { "5.1", "C,L,R,Ls,Rs,LFE", "7.1" })
    {
        for (const int blockSize : { 512, 61 })
        {
            SCOPED_TRACE (std::string (layoutText) + ", blocks of " + std::to_string (blockSize));
            const auto layout = *ChannelLayout::parse (layoutText);
            std::vector<std::vector<float>> channels;
            for (int c = 0; c < layout.count; ++c)
            {
                const auto speaker = layout.speakers[(std::size_t) c];
                channels.push_back (speaker == Speaker::left ? left : speaker == Speaker::right ? right
                                                                  : speaker == Speaker::lfe     ? lfe
                                                                                                : silence);
            }
            MeterEngine surround, stereo;
            surround.prepare (rate, layout);
            stereo.prepare (rate, ChannelLayout::stereo());
            feedChannels (surround, channels, blockSize);
            feedChannels (stereo, { left, right }, blockSize);

            const auto& s = surround.readings();
            auto expected = stereo.readings();
            expected.otherSamplePeak = s.otherSamplePeak;
            expected.otherTruePeak = s.otherTruePeak;
            expected.peakToLoudness = s.peakToLoudness;
            EXPECT_EQ (s, expected);
            EXPECT_GT (s.otherTruePeak, 0.0f) << "the LFE's peak in the last block";
            EXPECT_NEAR (s.peakToLoudness, -1.0f - s.integrated, 0.05f) << "over the LFE's highest peak";
        }
    }
}

// A peak on a surround channel reaches the other peaks, the history's point
// and the peak-to-loudness ratio, never the needles or the front's peaks.
TEST (SurroundEngine, PeaksOfEveryChannelReachTheMaximaButNotTheFront)
{
    const auto layout = ChannelLayout::surround51();
    auto channels = tones ({ signals::silent, signals::silent, signals::silent, signals::silent, signals::silent, -20.0 }, 1.0);
    channels[5][4800 * 5 + 100] = 0.5f;

    MeterEngine engine;
    engine.prepare (rate, layout);
    feedChannels (engine, channels, 4800);

    const auto& r = engine.readings();
    EXPECT_EQ (r.vuL, 0.0f);
    EXPECT_EQ (r.truePeakL, 0.0f);
    EXPECT_EQ (r.samplePeakR, 0.0f);
    EXPECT_NEAR (linearToDbfs (r.otherTruePeak), -20.0f, 0.05f) << "the last block's";
    EXPECT_NEAR (r.integrated, weightedSumLoudness (layout, { signals::silent, signals::silent, signals::silent, signals::silent, signals::silent, -20.0 }), 0.05);
    EXPECT_NEAR (r.peakToLoudness, -6.02f - r.integrated, 0.05f);

    LoudnessHistory::Cursor cursor;
    std::vector<LoudnessHistory::Point> points (16);
    points.resize (engine.history().read (cursor, points));
    ASSERT_EQ (points.size(), 10u);
    EXPECT_NEAR (points[5].truePeak, -6.02f, 0.05f);
    EXPECT_NEAR (points[4].truePeak, -20.0f, 0.05f);

    // A block the host marks as silence has no sample peak on any channel.
    const float* pointers[6];
    for (std::size_t c = 0; c < 6; ++c)
        pointers[c] = channels[c].data();
    engine.process ({ .channels = pointers, .numChannels = 6, .numSamples = 256, .silent = true });
    EXPECT_EQ (engine.readings().otherSamplePeak, 0.0f);
}

// A transport start forgets the surround channels' filters and sums as it
// does the front's: what follows reads as in a fresh engine.
TEST (SurroundEngine, TransportStartForgetsEveryChannel)
{
    const auto layout = ChannelLayout::surround51();
    const auto loud = tones ({ -10.0, -10.0, -6.0, -3.0, -8.0, -8.0 }, 1.55);
    const auto after = tones ({ -30.0, -28.0, -25.0, -20.0, -24.0, -26.0 }, 3.0);

    MeterEngine used, fresh;
    used.prepare (rate, layout);
    fresh.prepare (rate, layout);
    feedChannels (used, loud, 700);

    for (auto* engine : { &used, &fresh })
    {
        std::vector<const float*> pointers;
        for (const auto& channel : after)
            pointers.push_back (channel.data());
        engine->process ({ .channels = pointers.data(), .numChannels = 6, .numSamples = 1, .playing = true });
    }
    std::vector<std::vector<float>> rest;
    for (const auto& channel : after)
        rest.emplace_back (channel.begin() + 1, channel.end());
    feedChannels (used, rest, 700);
    feedChannels (fresh, rest, 700);

    const auto& u = used.readings();
    const auto& f = fresh.readings();
    EXPECT_EQ (u.integrated, f.integrated);
    EXPECT_EQ (u.shortTerm, f.shortTerm);
    EXPECT_EQ (u.momentary, f.momentary);
    EXPECT_EQ (u.maxMomentary, f.maxMomentary);
    EXPECT_EQ (u.maxShortTerm, f.maxShortTerm);
    EXPECT_EQ (u.range, f.range);
}

// A host block of fewer channels than the layout is measured by the channels
// it has, as a stereo or mono stream, and nothing past them is read.
TEST (SurroundEngine, BlockShortOfTheLayoutsChannels)
{
    const auto left = tone (-20.0, 2.0), right = tone (-26.0, 2.0);
    for (const int given : { 1, 2, 5 })
    {
        SCOPED_TRACE (given);
        std::vector<std::vector<float>> channels { left, right, left, left, left };
        channels.resize ((std::size_t) given);
        MeterEngine surround, plain;
        surround.prepare (rate, ChannelLayout::surround51());
        plain.prepare (rate, given);
        feedChannels (surround, channels);
        feedChannels (plain, given == 5 ? std::vector { left, right } : channels);
        EXPECT_EQ (surround.readings().integrated, plain.readings().integrated);
        EXPECT_EQ (surround.readings().vuR, plain.readings().vuR);
    }
}
