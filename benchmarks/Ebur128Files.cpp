// libebur128 over audio files, for the folder benchmark: each file decoded by
// the same JUCE readers halvorine-measure uses, so that the two differ only in
// their measuring. It asks for the readings the tool reports: momentary and
// short-term (with their maxima), integrated, range, sample and true peak.
// libebur128 computes a momentary or short-term value by summing its whole
// window, so the maxima are judged once per 100 ms here (the tool judges the
// momentary one every 10 ms): that spares libebur128 work, never adds any.
// libebur128's own loudness range (LRA) takes a short-term value once a second,
// where the tool takes ten a second; on material whose level swells with a
// period close to a whole number of seconds, the once-a-second values keep
// landing on the same points of each swell and the range moves by more than
// half an LU with where the file starts. So the loop also prints LRA10: the
// Tech 3342 range over libebur128's short-term values taken ten times a
// second, the figure to set against the tool's.
#include "PlainLoudnessRange.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

int main (int argc, char** argv)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    int status = 0;

    for (int i = 1; i < argc; ++i)
    {
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (argv[i])));
        if (reader == nullptr)
        {
            std::fprintf (stderr, "cannot read %s\n", argv[i]);
            status = 1;
            continue;
        }
        const auto channels = std::min (2u, reader->numChannels);
        const int block = static_cast<int> (std::lround (reader->sampleRate / 10.0));
        auto* state = ebur128_init (channels, static_cast<unsigned long> (reader->sampleRate), EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK);
        juce::AudioBuffer<float> buffer (static_cast<int> (channels), block);
        std::vector<float> interleaved (static_cast<std::size_t> (block) * channels);
        double maxMomentary = -HUGE_VAL, maxShortTerm = -HUGE_VAL;
        std::vector<double> shortTermValues;
        int fullBlocks = 0;

        for (juce::int64 position = 0; position < reader->lengthInSamples; position += block)
        {
            const auto count = static_cast<int> (std::min<juce::int64> (block, reader->lengthInSamples - position));
            reader->read (&buffer, 0, count, position, true, channels > 1);
            for (int n = 0; n < count; ++n)
                for (unsigned c = 0; c < channels; ++c)
                    interleaved[static_cast<std::size_t> (n) * channels + c] = buffer.getSample (static_cast<int> (c), n);
            ebur128_add_frames_float (state, interleaved.data(), static_cast<std::size_t> (count));
            if (count == block)
                ++fullBlocks;
            double m = 0.0, s = 0.0;
            if (ebur128_loudness_momentary (state, &m) == EBUR128_SUCCESS)
                maxMomentary = std::max (maxMomentary, m);
            if (ebur128_loudness_shortterm (state, &s) == EBUR128_SUCCESS)
            {
                maxShortTerm = std::max (maxShortTerm, s);
                // Only once the 3 s window holds audio throughout, as the tool does.
                if (count == block && fullBlocks >= 30)
                    shortTermValues.push_back (s);
            }
        }

        double integrated = 0.0, range = 0.0, truePeak = 0.0, samplePeak = 0.0, peak = 0.0;
        ebur128_loudness_global (state, &integrated);
        ebur128_loudness_range (state, &range);
        for (unsigned c = 0; c < channels; ++c)
        {
            ebur128_true_peak (state, c, &peak);
            truePeak = std::max (truePeak, peak);
            ebur128_sample_peak (state, c, &peak);
            samplePeak = std::max (samplePeak, peak);
        }
        std::printf ("%s I %.2f LRA %.2f LRA10 %.2f TP %.2f SP %.2f M %.2f S %.2f\n", argv[i], integrated, range, plainLoudnessRange (std::move (shortTermValues)), 20.0 * std::log10 (truePeak), 20.0 * std::log10 (samplePeak), maxMomentary, maxShortTerm);
        ebur128_destroy (&state);
    }
    return status;
}
