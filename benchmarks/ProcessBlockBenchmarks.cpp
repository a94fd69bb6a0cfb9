#include "HistoryPayload.h"
#include "PluginProcessor.h"
#include "meter/Needle.h"
#include "meter/StereoPass.h"
#include "meter/TruePeak.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <iostream>
#include <map>
#include <numbers>
#include <random>

// Throughput of the whole measuring path beside libebur128 doing the same work
// (integrated loudness, loudness range, true peak and sample peak) on the same
// audio, in samples per second per channel.
namespace
{
constexpr double rate = 48000.0;
constexpr int seconds = 20;

// Programme-like stereo audio, interleaved, at the given rate; made once per rate.
const std::vector<float>& programme (double sampleRate = rate)
{
    static std::map<double, std::vector<float>> made;
    auto& out = made[sampleRate];
    if (! out.empty())
        return out;
    std::mt19937 random (1);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    out.resize (static_cast<std::size_t> (sampleRate) * seconds * 2);
    for (std::size_t i = 0; i < out.size() / 2; ++i)
    {
        const double t = static_cast<double> (i) / sampleRate;
        const auto envelope = static_cast<float> (0.5 + 0.5 * std::sin (2.0 * std::numbers::pi * t / 5.0));
        const auto tone = static_cast<float> (0.2 * std::sin (2.0 * std::numbers::pi * 440.0 * t));
        out[2 * i] = envelope * (tone + noise (random));
        out[2 * i + 1] = envelope * (0.7f * tone + noise (random));
    }
    return out;
}

// The same audio as two channels apart, as hosts hand them over.
struct Channels
{
    std::vector<float> left, right;
};

Channels programmeChannels (double sampleRate = rate)
{
    const auto& audio = programme (sampleRate);
    Channels out { std::vector<float> (audio.size() / 2), std::vector<float> (audio.size() / 2) };
    for (std::size_t i = 0; i < out.left.size(); ++i)
    {
        out.left[i] = audio[2 * i];
        out.right[i] = audio[2 * i + 1];
    }
    return out;
}

// Arguments: block size, sample rate.
void processBlockStereo (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    const auto sampleRate = static_cast<double> (state.range (1));
    auto [left, right] = programmeChannels (sampleRate);
    const auto frames = static_cast<int> (left.size());
    float* channels[] = { left.data(), right.data() };

    QuorvelAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        for (int start = 0; start + blockSize <= frames; start += blockSize)
        {
            juce::AudioBuffer<float> block (channels, 2, start, blockSize);
            processor.processBlock (block, midi);
        }
        benchmark::DoNotOptimize (readMeterSnapshot (processor));
    }
    state.SetItemsProcessed (state.iterations() * (frames / blockSize) * blockSize);
}

// Argument: sample rate.
void libebur128Stereo (benchmark::State& state)
{
    const auto sampleRate = static_cast<unsigned long> (state.range (0));
    const auto& audio = programme (static_cast<double> (sampleRate));
    const auto frames = audio.size() / 2;
    const int mode = EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_SAMPLE_PEAK;

    for (auto _ : state)
    {
        auto* meter = ebur128_init (2, sampleRate, mode);
        for (std::size_t start = 0; start < frames; start += 512)
            ebur128_add_frames_float (meter, audio.data() + 2 * start, std::min<std::size_t> (512, frames - start));
        double integrated = 0.0, range = 0.0, peak = 0.0;
        ebur128_loudness_global (meter, &integrated);
        ebur128_loudness_range (meter, &range);
        ebur128_true_peak (meter, 0, &peak);
        benchmark::DoNotOptimize (integrated + range + peak);
        ebur128_destroy (&meter);
    }
    state.SetItemsProcessed (state.iterations() * static_cast<std::int64_t> (frames));
}

// Argument: the true-peak path (0 portable, 1 AVX, 2 AVX-512).
void truePeakOnly (benchmark::State& state)
{
    const auto path = static_cast<truepeak::Path> (state.range (0));
    if (path > truepeak::widestPath())
    {
        state.SkipWithError ("this processor does not run that path");
        return;
    }
    const auto left = programmeChannels().left;
    float history[12] {};
    for (auto _ : state)
    {
        for (std::size_t start = 0; start + 512 <= left.size(); start += 512)
            benchmark::DoNotOptimize (runTruePeak (left.data() + start, 512, history, path));
    }
    state.SetItemsProcessed (state.iterations() * static_cast<std::int64_t> (left.size() / 512 * 512));
}

// Argument: the path (0 portable, 1 AVX, 2 AVX-512). Both channels' K-weighting,
// needles, true and sample peaks in one pass, 480 frames at a time (a 10 ms step).
void stereoPassOnly (benchmark::State& state)
{
    const auto path = static_cast<truepeak::Path> (state.range (0));
    if (path > truepeak::widestPath())
    {
        state.SkipWithError ("this processor does not run that path");
        return;
    }
    auto [left, right] = programmeChannels();
    const auto frames = left.size();
    LoudnessMeter meter;
    meter.prepare (rate, 2);
    auto shelf = std::array { meter.getShelfDesign(), meter.getShelfDesign() };
    auto highPass = std::array { meter.getHighPassDesign(), meter.getHighPassDesign() };
    std::array<double, 2> sums {};
    needle::Pair positions {}, velocities {};
    std::array<std::array<float, truepeak::taps>, 2> histories {};
    std::array<truepeak::Peaks, 2> peaks {};
    constexpr std::size_t step = 480;
    for (auto _ : state)
    {
        for (std::size_t start = 0; start + step <= frames; start += step)
            stereo::run (left.data() + start, right.data() + start, static_cast<int> (step), { shelf, highPass, sums }, { positions, velocities, 1.0f / 48000.0f }, { histories, peaks }, path);
        benchmark::DoNotOptimize (sums);
        benchmark::DoNotOptimize (peaks);
    }
    state.SetItemsProcessed (state.iterations() * static_cast<std::int64_t> (frames / step * step));
}

void loudnessOnly (benchmark::State& state)
{
    auto [left, right] = programmeChannels();
    const auto frames = left.size();
    LoudnessMeter meter;
    meter.prepare (rate, 2);
    for (auto _ : state)
    {
        for (std::size_t start = 0; start + 512 <= frames; start += 512)
        {
            const float* channels[] = { left.data() + start, right.data() + start };
            meter.process (channels, 2, 512);
        }
        benchmark::DoNotOptimize (meter.integrated());
    }
    state.SetItemsProcessed (state.iterations() * static_cast<std::int64_t> (frames / 512 * 512));
}

void needleOnly (benchmark::State& state)
{
    const auto& audio = programme();
    Needle needle;
    for (auto _ : state)
    {
        for (std::size_t start = 0; start + 512 <= audio.size(); start += 512)
            needle.run (audio.data() + start, 512, 1.0f / 48000.0f);
        benchmark::DoNotOptimize (needle.position);
    }
    state.SetItemsProcessed (state.iterations() * static_cast<std::int64_t> (audio.size() / 512 * 512));
}

// What a page that starts during a two-hour take costs the message thread: one
// piece of the history (read from the store and written as text), and all of it.
const LoudnessHistory& twoHourHistory()
{
    static const auto history = []
    {
        auto h = std::make_unique<LoudnessHistory>();
        for (int block = 0; block < 72'000; ++block)
            h->push (-23.0f + 0.001f * static_cast<float> (block % 997), -22.0f, -23.0f, 0.5f);
        return h;
    }();
    return *history;
}

void historyPiece (benchmark::State& state)
{
    const auto& history = twoHourHistory();
    for (auto _ : state)
    {
        HistoryFeed feed;
        feed.pageStarted();
        benchmark::DoNotOptimize (feed.next (history));
    }
    state.SetItemsProcessed (state.iterations() * static_cast<std::int64_t> (HistoryFeed::pointsPerPiece));
}

// Beside the piece itself, what the toolkit does with it on the message thread
// before the web engine gets it: it writes the event's payload as JSON and
// escapes that for a script call.
void historyPieceAsSent (benchmark::State& state)
{
    const auto& history = twoHourHistory();
    for (auto _ : state)
    {
        HistoryFeed feed;
        feed.pageStarted();
        const auto payload = feed.next (history);
        const auto asScriptArgument = juce::JSON::toString (juce::var (payload.value_or ("")), true).replace ("\\", "\\\\").replace ("'", "\\'");
        benchmark::DoNotOptimize (asScriptArgument.length());
    }
    state.SetItemsProcessed (state.iterations() * static_cast<std::int64_t> (HistoryFeed::pointsPerPiece));
}

void historyWholeTake (benchmark::State& state)
{
    const auto& history = twoHourHistory();
    std::int64_t pieces = 0;
    for (auto _ : state)
    {
        HistoryFeed feed;
        feed.pageStarted();
        while (const auto payload = feed.next (history))
            ++pieces;
    }
    state.counters["pieces"] = static_cast<double> (pieces) / static_cast<double> (state.iterations());
}

// Records throughput so the ratios can be printed after the table: the median
// when the runs are repeated, else the single run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> samplesPerSecond;

    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if ((median || single) && run.counters.count ("items_per_second") != 0)
                samplesPerSecond[run.run_name.str()] = run.counters.at ("items_per_second");
        }
        ConsoleReporter::ReportRuns (runs);
    }
};

// "processBlockStereo/512/44100" -> "44100".
std::string lastArgument (const std::string& name)
{
    return name.substr (name.rfind ('/') + 1);
}
} // namespace

BENCHMARK (processBlockStereo)->ArgsProduct ({ { 32, 512, 4096 }, { 44100, 48000 } })->Unit (benchmark::kMillisecond);
BENCHMARK (libebur128Stereo)->Arg (44100)->Arg (48000)->Unit (benchmark::kMillisecond);
BENCHMARK (truePeakOnly)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (stereoPassOnly)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (loudnessOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (needleOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (historyPiece)->Unit (benchmark::kMillisecond);
BENCHMARK (historyPieceAsSent)->Unit (benchmark::kMillisecond);
BENCHMARK (historyWholeTake)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    std::cout << "\nThroughput in samples per second per channel (stereo; medians when repeated):\n";
    for (const auto& [name, rateOf] : reporter.samplesPerSecond)
    {
        std::cout << "  " << name << ": " << rateOf / 1.0e6 << " M/s";
        if (name.rfind ("processBlockStereo", 0) == 0)
        {
            const auto reference = reporter.samplesPerSecond["libebur128Stereo/" + lastArgument (name)];
            if (reference > 0.0)
                std::cout << ", " << rateOf / reference << " x libebur128 at the same rate";
            std::cout << ", " << 1.0e9 / rateOf << " ns per stereo frame";
        }
        std::cout << '\n';
    }
    return 0;
}
