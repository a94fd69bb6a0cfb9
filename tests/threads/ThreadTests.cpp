#include "../plugin/ProcessorFixture.h"
#include "MeterReadings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

// The audio thread and the editor's thread share only the readings and the
// reset request. Run under ThreadSanitizer, any other sharing is reported.
TEST (Threads, AudioAndEditorThreadsShareOnlyAtomics)
{
    PreparedProcessor h (2, 48000.0, 256);
    auto& p = h.processor;
    const auto tone = sineWave (997.0, -16.0, 0.5);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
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
    while (running.load())
    {
        // As the editor's timer reads them: every reading of the table.
        const auto readings = readMeterSnapshot (p);
        allFinite = allFinite && std::all_of (readings.values.begin(), readings.values.end(), [] (float r) { return std::isfinite (r); });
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
    EXPECT_NEAR (p.lufsST.load(), -16.0f, 0.1f) << "the short-term window survives requested resets";
}
