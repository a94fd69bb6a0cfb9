#include "UserPathAudio.h"

#include <chrono>
#include <cmath>
#include <numbers>

namespace halvorine::userpath
{
BlockSource sinePerChannel (std::vector<float> dbfs)
{
    std::vector<double> amplitudes;
    for (const auto level : dbfs)
        amplitudes.push_back (std::pow (10.0, static_cast<double> (level) / 20.0));
    return [amplitudes] (juce::AudioBuffer<float>& buffer, juce::int64 firstSample, double sampleRate)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // The phase is taken modulo one period in integers so that hours of
            // stream keep the sine as clean as its first second.
            const auto period = static_cast<juce::int64> (sampleRate);
            const auto n = (firstSample + i) % period;
            const auto value = std::sin (2.0 * std::numbers::pi * 1000.0 * static_cast<double> (n) / sampleRate);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            {
                const auto amplitude = (size_t) ch < amplitudes.size() ? amplitudes[(size_t) ch] : 0.0;
                buffer.setSample (ch, i, static_cast<float> (amplitude * value));
            }
        }
    };
}

BlockSource sine (float dbfs)
{
    return sinePerChannel (std::vector<float> (juce::AudioChannelSet::maxChannelsOfNamedLayout, dbfs));
}

RealTimeStream::RealTimeStream (juce::AudioPluginInstance& p, double rate, int size, BlockSource s)
    : plugin (p),
      sampleRate (rate),
      blockSize (size),
      source (std::move (s)),
      channels (std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels())),
      buffer (channels, std::max (size, 8192))
{
}

RealTimeStream::~RealTimeStream()
{
    stop();
}

void RealTimeStream::start()
{
    if (running.exchange (true))
        return;
    thread = std::thread ([this]
                          {
                              run();
                          });
}

void RealTimeStream::stop()
{
    running = false;
    if (thread.joinable())
        thread.join();
}

void RealTimeStream::processOneBlock (int numSamples)
{
    buffer.setSize (channels, numSamples, false, false, true);
    source (buffer, position, sampleRate);
    plugin.processBlock (buffer, midi);
    position += numSamples;
}

void RealTimeStream::run()
{
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));
    auto due = clock::now();
    while (running)
    {
        processOneBlock (blockSize);
        due += period;
        // A stalled machine should not make the stream race to catch up.
        if (clock::now() > due + 10 * period)
            due = clock::now();
        std::this_thread::sleep_until (due);
    }
}

juce::Optional<juce::AudioPlayHead::PositionInfo> TestPlayHead::getPosition() const
{
    if (! reportsPosition)
        return {};
    PositionInfo info;
    info.setIsPlaying (playing);
    info.setBpm (120.0);
    return info;
}
} // namespace halvorine::userpath
