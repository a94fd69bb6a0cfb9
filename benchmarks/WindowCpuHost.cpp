// A host that only keeps the plug-in's window open, for window-cpu.mjs to
// measure: the built bundle loaded as a DAW loads it, its editor on the screen
// and, in "programme" mode, a stream of programme-like audio in real time.
//   halvorine-window-cpu-host <idle|programme> <seconds>
#include "TestHost.h"
#include "UserPathAudio.h"

#include <array>
#include <cmath>
#include <iostream>
#include <numbers>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

// Noise shaped like music: a beat every half second that decays over a few
// hundred milliseconds, an accent on every fourth reaching near full scale, a
// bed under it that swells over ten seconds, the two channels a little apart.
// The needles, holds and every number on the display keep changing, which is
// the most a meter window ever has to draw.
halvorine::userpath::BlockSource programme()
{
    return [state = 0x9e3779b9u, smooth = std::array<double, 2> {}] (juce::AudioBuffer<float>& buffer,
                                                                     juce::int64 firstSample,
                                                                     double rate) mutable
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto seconds = static_cast<double> (firstSample + i) / rate;
            const auto beatPhase = std::fmod (seconds, 0.5);
            const auto beatIndex = static_cast<int> (seconds / 0.5);
            const auto accent = beatIndex % 4 == 0 ? 0.9 : 0.35;
            const auto bed = 0.06 * (1.0 + 0.7 * std::sin (2.0 * std::numbers::pi * seconds / 10.0));
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                const auto white = static_cast<double> (state) / 4294967296.0 * 2.0 - 1.0;
                auto& low = smooth[static_cast<size_t> (ch % 2)];
                low += 0.2 * (white - low);
                const auto decay = std::exp (-beatPhase / (ch == 0 ? 0.12 : 0.18));
                buffer.setSample (ch, i, static_cast<float> ((accent * decay + bed) * 1.8 * low));
            }
        }
    };
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String mode = argc > 1 ? argv[1] : "";
    const auto seconds = argc > 2 ? juce::String (argv[2]).getIntValue() : 0;
    if ((mode != "idle" && mode != "programme") || seconds <= 0)
    {
        std::cerr << "usage: halvorine-window-cpu-host <idle|programme> <seconds>\n";
        return 2;
    }

    halvorine::host::prepareX11();
    const juce::ScopedJuceInitialiser_GUI juceRuntime;

    juce::String error;
    auto plugin = halvorine::host::loadPlugin (sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << error << "\n";
        return 1;
    }
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    std::unique_ptr<juce::AudioProcessorEditor> editor { plugin->createEditorIfNeeded() };
    if (editor == nullptr)
    {
        std::cerr << "the plug-in has no editor\n";
        return 1;
    }
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setTopLeftPosition (40, 40);
    editor->setVisible (true);

    std::unique_ptr<halvorine::userpath::RealTimeStream> stream;
    if (mode == "programme")
    {
        stream = std::make_unique<halvorine::userpath::RealTimeStream> (*plugin, sampleRate, blockSize, programme());
        stream->start();
    }

    std::cout << "window open" << std::endl;
    halvorine::host::pumpMessages (seconds * 1000);

    if (stream != nullptr)
        stream->stop();
    editor.reset();
    halvorine::host::pumpMessages (300);
    plugin->releaseResources();
    return 0;
}
