#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

// The host's audio side: a thread that hands the plug-in one block after
// another at the pace a sound card would ask for them, as a DAW's audio
// callback does, so the editor sees readings arrive while it draws.
namespace halvorine::userpath
{
// Fills a block; `firstSample` counts samples since the stream began, so
// consecutive blocks join without a seam.
using BlockSource = std::function<void (juce::AudioBuffer<float>&, juce::int64 firstSample, double sampleRate)>;

// A 1 kHz sine whose peak is `dbfs` on every channel.
BlockSource sine (float dbfs);

// A 1 kHz sine whose peak on each channel is that channel's `dbfs`; a channel
// without a level is silent.
BlockSource sinePerChannel (std::vector<float> dbfs);

class RealTimeStream
{
public:
    RealTimeStream (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, BlockSource source);
    ~RealTimeStream();

    void start();
    // Returns once the block in flight has finished; no block runs until start().
    void stop();

    // One block on the calling thread, for a stopped stream: a host's very
    // next callback, of a size the test chooses.
    void processOneBlock (int numSamples);

private:
    void run();

    juce::AudioPluginInstance& plugin;
    const double sampleRate;
    const int blockSize;
    BlockSource source;
    // As many as the buses the plug-in was prepared with.
    const int channels;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::int64 position = 0;
    std::atomic<bool> running { false };
    std::thread thread;
};

// A host's transport as the plug-in reads it through its play head.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    std::atomic<bool> playing { false };
    std::atomic<bool> reportsPosition { true };
};
} // namespace halvorine::userpath
