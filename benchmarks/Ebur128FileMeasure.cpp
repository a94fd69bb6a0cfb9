#include <ebur128.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <iostream>
#include <vector>

// libebur128's side of the whole-process comparison: reads a file with the
// same JUCE reader halvorine-measure uses, in the same 512-frame blocks, and
// measures what libebur128 can of what halvorine-measure reports (integrated
// loudness, loudness range, true and sample peak), so the two processes differ
// only in the measuring.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: halvorine-ebur128-file FILE\n";
        return 2;
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (juce::String::fromUTF8 (argv[1]))));
    if (reader == nullptr)
    {
        std::cerr << "halvorine-ebur128-file: cannot read " << argv[1] << '\n';
        return 1;
    }

    const auto channels = static_cast<int> (std::min<unsigned int> (reader->numChannels, 2));
    const int mode = EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_SAMPLE_PEAK;
    auto* meter = ebur128_init (static_cast<unsigned int> (channels), static_cast<unsigned long> (reader->sampleRate), mode);
    if (meter == nullptr)
        return 1;

    constexpr int blockSize = 512;
    juce::AudioBuffer<float> buffer (channels, blockSize);
    std::vector<float> interleaved (static_cast<std::size_t> (blockSize * channels));
    for (juce::int64 position = 0; position < reader->lengthInSamples; position += blockSize)
    {
        const auto count = static_cast<int> (std::min<juce::int64> (blockSize, reader->lengthInSamples - position));
        reader->read (&buffer, 0, count, position, true, channels > 1);
        for (int c = 0; c < channels; ++c)
        {
            const auto* in = buffer.getReadPointer (c);
            for (int i = 0; i < count; ++i)
                interleaved[static_cast<std::size_t> (i * channels + c)] = in[i];
        }
        ebur128_add_frames_float (meter, interleaved.data(), static_cast<std::size_t> (count));
    }

    double integrated = 0.0, range = 0.0, truePeak = 0.0, samplePeak = 0.0;
    ebur128_loudness_global (meter, &integrated);
    ebur128_loudness_range (meter, &range);
    for (unsigned int c = 0; c < static_cast<unsigned int> (channels); ++c)
    {
        double peak = 0.0;
        ebur128_true_peak (meter, c, &peak);
        truePeak = std::max (truePeak, peak);
        ebur128_sample_peak (meter, c, &peak);
        samplePeak = std::max (samplePeak, peak);
    }
    ebur128_destroy (&meter);
    std::cout << "{\"lufsI\":" << integrated << ",\"lra\":" << range << ",\"maxTruePeak\":" << juce::Decibels::gainToDecibels (truePeak, -100.0)
              << ",\"maxSamplePeak\":" << juce::Decibels::gainToDecibels (samplePeak, -100.0) << "}\n";
    return 0;
}
