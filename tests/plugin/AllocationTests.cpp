#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Every heap allocation and release in this test binary passes through here,
// so the audio callback can be watched for any of them. Only the thread that
// plays the audio thread is watched: JUCE's own threads may allocate meanwhile.
namespace
{
thread_local bool watching = false;
std::atomic<int> heapCalls { 0 };

void noteHeapCall()
{
    if (watching)
        heapCalls.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

namespace
{
void* allocate (std::size_t size)
{
    noteHeapCall();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    if (p != nullptr)
        noteHeapCall();
    std::free (p);
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }

namespace
{
struct PlayingHead final : juce::AudioPlayHead
{
    bool playing = false;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }
};
} // namespace

TEST (Allocation, ProcessBlockNeitherAllocatesNorFrees)
{
    for (const int channels : { 1, 2 })
    {
        PreparedProcessor h (channels);
        PlayingHead head;
        h.processor.setPlayHead (&head);

        const auto tone = sineWave (997.0, -12.0, 5.0);
        std::vector<juce::AudioBuffer<float>> blocks;
        for (const int n : { 1, 64, 512, 4095, 4800, 9600, 48000 })
        {
            juce::AudioBuffer<float> b (channels, n);
            for (int c = 0; c < channels; ++c)
                b.copyFrom (c, 0, tone.data(), n);
            blocks.push_back (std::move (b));
        }

        heapCalls = 0;
        watching = true;
        for (int round = 0; round < 8; ++round)
        {
            head.playing = round % 3 != 0;
            h.processor.resetRequested.store (round % 2 == 0);
            for (auto& b : blocks)
                h.processor.processBlock (b, h.midi);
        }
        watching = false;

        EXPECT_EQ (heapCalls.load(), 0) << channels << " channel(s)";
        for (const auto reading : { readingIndex ("lufsST"), readingIndex ("lufsM"), readingIndex ("maxMomentary"), readingIndex ("maxShortTerm"), readingIndex ("plr") })
            EXPECT_GT (h.read (reading), -300.0f) << "measured along the way";
    }
}
