#include "LoudnessFeeder.h"
#include "PlainLoudnessRange.h"
#include "Signals.h"
#include "meter/MeterEngine.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

// An independent implementation as the referee. Where the two may differ:
// - the relative gates here are judged per 0.1 LU histogram bin (by the bin's
//   centre) while libebur128 judges each gating block exactly, so a block
//   within 0.05 LU of the gate can land on the other side;
// - here the first gating blocks after the start span 100, 200 and 300 ms;
// - libebur128's own loudness range takes a short-term value only once a
//   second, where Tech 3342 asks for at least ten a second and this meter
//   takes ten; on material with moving levels that alone shifts the
//   percentiles by up to an LU. The range is therefore compared with the
//   standard's procedure applied to libebur128's short-term values taken ten
//   times a second, and libebur128's own figure is not used.
// On programme-like material those effects stay well inside the tolerances.
namespace
{
struct Material
{
    const char* name;
    std::vector<float> left, right;
};

std::vector<float> envelopeNoise (double rate, double seconds, unsigned seed, double (*levelAt) (double))
{
    std::mt19937 random (seed);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    const auto n = static_cast<std::size_t> (seconds * rate);
    std::vector<float> out (n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float> (std::pow (10.0, levelAt (static_cast<double> (i) / rate) / 20.0)) * noise (random);
    return out;
}

std::vector<Material> programmeLike (double rate)
{
    std::vector<Material> out;

    // Notes of a few seconds each, at levels spread over 25 dB.
    std::mt19937 random (11);
    std::uniform_real_distribution<double> level (-38.0, -12.0), length (1.0, 4.0);
    std::vector<float> left, right;
    for (double t = 0.0; t < 120.0;)
    {
        const double seconds = length (random), dbfs = level (random);
        const auto notes = signals::toneSequence (220.0 * std::pow (2.0, std::floor (t) / 12.0), { { dbfs, seconds } }, rate);
        left.insert (left.end(), notes.begin(), notes.end());
        const auto harmony = signals::toneSequence (330.0, { { dbfs - 4.0, seconds } }, rate);
        right.insert (right.end(), harmony.begin(), harmony.end());
        t += seconds;
    }
    out.push_back ({ "tone sequence", left, right });

    auto stepped = [] (double t)
    {
        return -16.0 - 5.0 * std::floor (std::fmod (t, 20.0) / 5.0);
    };
    out.push_back ({ "level-stepped noise", envelopeNoise (rate, 120.0, 1, stepped), envelopeNoise (rate, 120.0, 2, stepped) });

    // Beats with a decaying envelope in phrases that swell and fall.
    auto musical = [] (double t)
    {
        const double beat = std::fmod (t, 0.5);
        const double phrase = 8.0 * std::sin (2.0 * std::numbers::pi * t / 23.0) + 4.0 * std::sin (2.0 * std::numbers::pi * t / 7.0);
        return -22.0 + phrase - 30.0 * beat;
    };
    out.push_back ({ "music-like envelope", envelopeNoise (rate, 120.0, 3, musical), envelopeNoise (rate, 120.0, 4, musical) });
    return out;
}

struct Reference
{
    double integrated = 0.0;
    double rangeAt10Hz = 0.0;
};

Reference referenceFor (const Material& m, double rate, std::size_t frames)
{
    auto* state = ebur128_init (2, static_cast<unsigned long> (rate), EBUR128_MODE_I | EBUR128_MODE_S);
    const auto hop = static_cast<std::size_t> (rate / 10.0);
    std::vector<float> interleaved (hop * 2);
    std::vector<double> shortTerm;

    for (std::size_t start = 0; start + hop <= frames; start += hop)
    {
        for (std::size_t i = 0; i < hop; ++i)
        {
            interleaved[2 * i] = m.left[start + i];
            interleaved[2 * i + 1] = m.right[start + i];
        }
        ebur128_add_frames_float (state, interleaved.data(), hop);
        double value = 0.0;
        if (start + hop >= 30 * hop && ebur128_loudness_shortterm (state, &value) == EBUR128_SUCCESS)
            shortTerm.push_back (value);
    }

    Reference r;
    ebur128_loudness_global (state, &r.integrated);
    ebur128_destroy (&state);
    r.rangeAt10Hz = plainLoudnessRange (shortTerm);
    return r;
}
} // namespace

TEST (Ebur128CrossCheck, IntegratedLoudnessAndRangeAgree)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& m : programmeLike (rate))
        {
            const auto frames = std::min (m.left.size(), m.right.size());
            LoudnessMeter meter;
            meter.prepare (rate, 2);
            for (std::size_t start = 0; start < frames; start += 1024)
            {
                const auto n = std::min<std::size_t> (1024, frames - start);
                const float* channels[2] = { m.left.data() + start, m.right.data() + start };
                meter.process (channels, 2, static_cast<int> (n));
            }

            const auto reference = referenceFor (m, rate, frames);
            EXPECT_NEAR (meter.integrated(), reference.integrated, 0.1) << m.name << " at " << rate;
            EXPECT_NEAR (meter.range(), reference.rangeAt10Hz, 0.2) << m.name << " at " << rate;
        }
    }
}

// Fed in steps of 10 ms, both meters are read after every step: the momentary
// values (400 ms windows) and, once a second, the short-term values must agree
// throughout, and so must the loudest momentary value of the whole material.
TEST (Ebur128CrossCheck, MomentaryAndShortTermAgreeAtEveryStep)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& m : programmeLike (rate))
        {
            const auto frames = std::min (m.left.size(), m.right.size());
            LoudnessMeter meter;
            meter.prepare (rate, 2);
            const auto block = static_cast<std::size_t> (meter.getBlockLength());
            const auto step = block / 10;
            ASSERT_EQ (step * 10, block);

            auto* state = ebur128_init (2, static_cast<unsigned long> (rate), EBUR128_MODE_M | EBUR128_MODE_S);
            std::vector<float> interleaved (step * 2);
            double worstMomentary = 0.0, worstShortTerm = 0.0, loudestMomentary = -1000.0;

            for (std::size_t start = 0; start + step <= frames; start += step)
            {
                const float* channels[2] = { m.left.data() + start, m.right.data() + start };
                meter.process (channels, 2, static_cast<int> (step));
                for (std::size_t i = 0; i < step; ++i)
                {
                    interleaved[2 * i] = m.left[start + i];
                    interleaved[2 * i + 1] = m.right[start + i];
                }
                ebur128_add_frames_float (state, interleaved.data(), step);

                const auto fed = start + step;
                double reference = 0.0;
                if (fed >= 4 * block && ebur128_loudness_momentary (state, &reference) == EBUR128_SUCCESS)
                {
                    worstMomentary = std::max (worstMomentary, std::abs (static_cast<double> (meter.momentary()) - reference));
                    loudestMomentary = std::max (loudestMomentary, reference);
                }
                if (fed >= 30 * block && fed % (10 * block) == 0 && ebur128_loudness_shortterm (state, &reference) == EBUR128_SUCCESS)
                    worstShortTerm = std::max (worstShortTerm, std::abs (static_cast<double> (meter.shortTerm()) - reference));
            }
            ebur128_destroy (&state);

            EXPECT_LT (worstMomentary, 0.01) << m.name << " at " << rate;
            EXPECT_LT (worstShortTerm, 0.01) << m.name << " at " << rate;
            EXPECT_NEAR (meter.maxMomentary(), loudestMomentary, 0.01) << m.name << " at " << rate;
        }
    }
}

// Programme-like 5.1 against libebur128 told the same channels (its LFE
// unused): momentary values at every 10 ms step, short-term values once a
// second and the integrated loudness agree, through the engine's whole path.
TEST (Ebur128CrossCheck, SurroundAgreesWithTheChannelMapSet)
{
    const auto musical = [] (double t)
    {
        return -24.0 + 8.0 * std::sin (2.0 * std::numbers::pi * t / 23.0) - 30.0 * std::fmod (t, 0.5);
    };
    const auto speech = [] (double t)
    {
        return -20.0 - 18.0 * std::fmod (t, 0.31) / 0.31 - 10.0 * (std::fmod (t, 7.0) > 5.0 ? 1.0 : 0.0);
    };
    const auto ambience = [] (double t)
    {
        return -30.0 + 6.0 * std::sin (2.0 * std::numbers::pi * t / 11.0);
    };
    for (const double rate : { 44100.0, 48000.0 })
    {
        const double seconds = 60.0;
        const std::vector<std::vector<float>> channels {
            envelopeNoise (rate, seconds, 21, musical),
            envelopeNoise (rate, seconds, 22, musical),
            envelopeNoise (rate, seconds, 23, speech),
            signals::sine (40.0, -3.0, seconds, rate),
            envelopeNoise (rate, seconds, 24, ambience),
            envelopeNoise (rate, seconds, 25, ambience),
        };
        const auto frames = channels.front().size();

        MeterEngine engine;
        engine.prepare (rate, ChannelLayout::surround51());
        const auto block = static_cast<std::size_t> (engine.loudness().getBlockLength());
        const auto step = block / 10;
        ASSERT_EQ (step * 10, block);

        auto* state = ebur128_init (6, static_cast<unsigned long> (rate), EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I);
        const int map[] = { EBUR128_LEFT, EBUR128_RIGHT, EBUR128_CENTER, EBUR128_UNUSED, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND };
        for (unsigned c = 0; c < 6; ++c)
            ASSERT_EQ (ebur128_set_channel (state, c, map[c]), EBUR128_SUCCESS);

        std::vector<float> interleaved (step * 6);
        double worstMomentary = 0.0, worstShortTerm = 0.0;
        for (std::size_t start = 0; start + step <= frames; start += step)
        {
            const float* pointers[6];
            for (std::size_t c = 0; c < 6; ++c)
            {
                pointers[c] = channels[c].data() + start;
                for (std::size_t i = 0; i < step; ++i)
                    interleaved[6 * i + c] = channels[c][start + i];
            }
            engine.process ({ .channels = pointers, .numChannels = 6, .numSamples = static_cast<int> (step) });
            ebur128_add_frames_float (state, interleaved.data(), step);

            const auto fed = start + step;
            double reference = 0.0;
            if (fed >= 4 * block && ebur128_loudness_momentary (state, &reference) == EBUR128_SUCCESS)
                worstMomentary = std::max (worstMomentary, std::abs (static_cast<double> (engine.readings().momentary) - reference));
            if (fed >= 30 * block && fed % (10 * block) == 0 && ebur128_loudness_shortterm (state, &reference) == EBUR128_SUCCESS)
                worstShortTerm = std::max (worstShortTerm, std::abs (static_cast<double> (engine.readings().shortTerm) - reference));
        }
        double integrated = 0.0;
        ebur128_loudness_global (state, &integrated);
        ebur128_destroy (&state);

        EXPECT_LT (worstMomentary, 0.01) << rate;
        EXPECT_LT (worstShortTerm, 0.01) << rate;
        EXPECT_NEAR (engine.readings().integrated, integrated, 0.01) << rate;
    }
}
