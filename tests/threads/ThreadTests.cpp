#include "../plugin/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

// The audio thread and the editor's thread share only the readings and the
// reset request. Run under ThreadSanitizer, any other sharing is reported.
TEST (Threads, AudioAndEditorThreadsShareOnlyAtomics)
{
    PreparedProcessor h (2, 48000.0, 256);
    auto& p = h.processor;
    const auto tone = sineWave (997.0, -16.0, 0.5);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    // Without it, a fast audio thread can be done before the reader first looks.
    std::atomic<bool> readerStarted { false };

    std::thread audio ([&]
                       {
                           while (! readerStarted.load())
                               std::this_thread::yield();
                           juce::AudioBuffer<float> buffer (2, 256);
                           juce::MidiBuffer midi;
                           for (int round = 0; round < 400; ++round)
                           {
                               const auto offset = (static_cast<std::size_t> (round) * 256) % (tone.size() - 256);
                               for (int c = 0; c < 2; ++c)
                                   buffer.copyFrom (c, 0, tone.data() + offset, 256);
                               p.processBlock (buffer, midi);
                               blocks.fetch_add (1, std::memory_order_relaxed);
                           }
                           running = false;
                       });

    int reads = 0, lastResetBlock = 0;
    bool allFinite = true;
    LoudnessHistory::Cursor cursor;
    std::vector<LoudnessHistory::Point> points (64);
    while (running.load())
    {
        // As the editor's timer reads them: every reading of the table, and the history.
        const auto readings = readMeterSnapshot (p);
        readerStarted = true;
        allFinite = allFinite && std::all_of (readings.values.begin(), readings.values.end(), [] (float r)
                                              {
                                                  return std::isfinite (r);
                                              });
        const auto count = p.history().read (cursor, points);
        allFinite = allFinite && std::all_of (points.begin(), points.begin() + static_cast<std::ptrdiff_t> (count), [] (const auto& point)
                                              {
                                                  return std::isfinite (point.shortTerm) && std::isfinite (point.truePeak);
                                              });
        ++reads;

        // Now and then, as a user clicking; each reset drops the 100 ms block
        // being collected, so constant requests would starve the measurement.
        if (const int done = blocks.load (std::memory_order_relaxed); done - lastResetBlock >= 50)
        {
            p.resetRequested.store (true);
            lastResetBlock = done;
        }
        std::this_thread::yield();
    }
    audio.join();

    EXPECT_TRUE (allFinite);
    EXPECT_EQ (blocks.load(), 400);
    EXPECT_GT (reads, 0);
    EXPECT_NEAR (h.read (readingIndex ("lufsST")), -16.0f, 0.1f) << "the short-term window survives requested resets";
}

// The history's writer merges and reuses slots while the reader copies them.
// Block j of each take carries j as its momentary and integrated values and
// countdown - j as its short-term value, so whatever merging did, a point read
// whole says which blocks it spans; a torn or overwritten one contradicts
// itself or the points around it.
TEST (Threads, HistoryReadsRacingWritesAreNeverTorn)
{
    LoudnessHistory history { { 64, 16, 6 } };
    constexpr float countdown = 1.0e6f;
    constexpr int takes = 40, blocksPerTake = 1500;
    std::atomic<bool> running { true };

    std::thread audio ([&]
                       {
                           for (int take = 0; take < takes; ++take)
                           {
                               history.startTake();
                               for (int j = 0; j < blocksPerTake; ++j)
                               {
                                   const auto block = static_cast<float> (j);
                                   history.push (block, countdown - block, block, 0.5f);
                                   if (j % 64 == 0)
                                       std::this_thread::yield();
                               }
                           }
                           running = false;
                       });

    LoudnessHistory::Cursor cursor;
    std::vector<LoudnessHistory::Point> points (50);
    int torn = 0, reads = 0, pointsRead = 0;
    while (running.load())
    {
        const auto takeBefore = cursor.take;
        auto previousEnd = cursor.endBlock;
        const auto count = history.read (cursor, points);
        for (std::size_t i = 0; i < count; ++i)
        {
            const auto& point = points[i];
            const auto first = static_cast<std::uint64_t> (countdown - point.shortTerm);
            const bool whole = point.momentary == static_cast<float> (point.endBlock - 1)
                               && point.integrated == point.momentary && point.truePeak == points[0].truePeak;
            const bool follows = i == 0 ? (cursor.take != takeBefore ? first == 0 : first <= previousEnd && point.endBlock > previousEnd)
                                        : first == previousEnd;
            torn += whole && follows ? 0 : 1;
            previousEnd = point.endBlock;
        }
        pointsRead += static_cast<int> (count);
        ++reads;
    }
    audio.join();

    EXPECT_EQ (torn, 0);
    EXPECT_GT (reads, 0);
    EXPECT_GT (pointsRead, 0);
}
