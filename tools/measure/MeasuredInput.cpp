#include "MeasuredInput.h"

#include "EditedFileStream.h"
#include "FlacChannelMaskComment.h"
#include "meter/ChannelLayout.h"
#include "meter/SampleRates.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{
// The first bytes of a file, zero where the file is shorter.
struct Head
{
    std::array<unsigned char, 64> bytes {};
    juce::int64 fileSize = 0;

    explicit Head (const juce::File& file)
    {
        juce::FileInputStream in (file);
        if (in.openedOk())
        {
            fileSize = in.getTotalLength();
            in.read (bytes.data(), static_cast<int> (bytes.size()));
        }
    }

    bool is (std::size_t at, const char* id) const { return at + 4 <= bytes.size() && std::memcmp (bytes.data() + at, id, 4) == 0; }
    bool wav() const { return (is (0, "RIFF") || is (0, "RF64") || is (0, "BW64")) && is (8, "WAVE"); }
    bool aiff() const { return is (0, "FORM") && (is (8, "AIFF") || is (8, "AIFC")); }
};

// Where a FLAC stream's "fLaC" begins.
std::optional<juce::int64> flacStreamStart (const juce::File& file, const Head& head)
{
    // Taggers may put an ID3v2 tag first; its size is stored seven bits a byte.
    juce::int64 at = 0;
    if (std::memcmp (head.bytes.data(), "ID3", 3) == 0)
        at = 10 + ((head.bytes[6] & 0x7f) << 21 | (head.bytes[7] & 0x7f) << 14 | (head.bytes[8] & 0x7f) << 7 | (head.bytes[9] & 0x7f))
             + ((head.bytes[5] & 0x10) != 0 ? 10 : 0);

    juce::FileInputStream in (file);
    std::array<char, 4> tag {};
    if (! in.openedOk() || ! in.setPosition (at) || in.read (tag.data(), 4) != 4 || std::memcmp (tag.data(), "fLaC", 4) != 0)
        return std::nullopt;
    return at;
}

// Where a FLAC stream's 36-bit length lies: its top four bits in the low half
// of the first byte (the high half holds the sample depth), then four bytes.
juce::int64 flacLengthField (juce::int64 streamStart)
{
    return streamStart + 21; // "fLaC", the metadata block's header, then STREAMINFO's first 13 bytes
}

juce::int64 flacDeclaredLength (const juce::File& file, juce::int64 field)
{
    juce::FileInputStream in (file);
    std::array<unsigned char, 5> bytes {};
    if (! in.setPosition (field) || in.read (bytes.data(), 5) != 5)
        return 0;
    juce::int64 length = bytes[0] & 0x0f;
    for (std::size_t i = 1; i < bytes.size(); ++i)
        length = length << 8 | bytes[i];
    return length;
}

// Where the sample frames of a WAV, RF64 or AIFF file start, or nothing when
// its chunks do not lead to them.
std::optional<juce::int64> audioDataStart (const juce::File& file, bool wav)
{
    juce::FileInputStream in (file);
    const auto total = in.getTotalLength();

    // Chunks are padded to even lengths; WAV's sizes are little-endian, AIFF's big-endian.
    for (juce::int64 position = 12; position + 8 <= total && in.setPosition (position);)
    {
        std::array<char, 4> id {};
        if (in.read (id.data(), 4) != 4)
            return std::nullopt;
        const auto size = static_cast<std::uint32_t> (wav ? in.readInt() : in.readIntBigEndian());

        if (wav && std::memcmp (id.data(), "data", 4) == 0)
            return position + 8;
        if (! wav && std::memcmp (id.data(), "SSND", 4) == 0)
            return position + 16 + static_cast<std::uint32_t> (in.readIntBigEndian());

        position += 8 + static_cast<juce::int64> (size) + (size & 1u);
    }
    return std::nullopt;
}

// A streamed WAV or AIFF may declare its whole size as 0, which JUCE's readers
// take for an empty file; they are shown the real size instead.
std::vector<ByteEdit> outerSizeEdits (const Head& head)
{
    const bool wav = head.wav() && head.is (0, "RIFF");
    if ((! wav && ! head.aiff()) || head.bytes[4] != 0 || head.bytes[5] != 0 || head.bytes[6] != 0 || head.bytes[7] != 0)
        return {};

    const auto size = static_cast<std::uint32_t> (std::clamp<juce::int64> (head.fileSize - 8, 0, 0xffffffff));
    std::vector<ByteEdit> edits;
    for (int i = 0; i < 4; ++i)
    {
        const int shift = 8 * (wav ? i : 3 - i);
        edits.push_back ({ 4 + i, 0, static_cast<unsigned char> (size >> shift) });
    }
    return edits;
}

// JUCE's MP3 reader takes its length from a VBR header, which may say
// anything, or estimates it from the file's size. Decoding tells: read in steps
// of the shortest MPEG frame (576 samples), the first step to fail begins
// exactly where the audio ends.
juce::int64 mp3LengthByDecoding (juce::AudioFormatReader& reader, juce::int64 fileSize)
{
    constexpr int step = 576;
    // No MPEG frame yields more than a few samples per byte; the bound only
    // guarantees an end should a decoder never report one.
    const auto most = fileSize * 64;

    juce::AudioBuffer<float> scratch (2, step);
    juce::int64 length = 0;
    while (length < most && reader.read (&scratch, 0, step, length, true, true))
        length += step;
    return length;
}

// Readers seek, which a pipe cannot: its bytes are copied to a file first.
std::unique_ptr<juce::TemporaryFile> spoolIfPipe (const juce::File& file)
{
    std::error_code error;
    const auto type = std::filesystem::status (file.getFullPathName().toStdString(), error).type();
    if (error || (type != std::filesystem::file_type::fifo && type != std::filesystem::file_type::character))
        return nullptr;

    auto spool = std::make_unique<juce::TemporaryFile> (".audio");
    std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
    juce::FileOutputStream out (spool->getFile());
    if (! in || ! out.openedOk())
        return nullptr;

    std::vector<char> chunk (1 << 16);
    while (in.read (chunk.data(), static_cast<std::streamsize> (chunk.size())) || in.gcount() > 0)
        if (! out.write (chunk.data(), static_cast<std::size_t> (in.gcount())))
            return nullptr;
    return spool;
}

// The meters measure up to 7.1; a file of more channels is refused rather
// than measured in part. (JUCE's WAV and AIFF readers move a fixed number of
// bytes a pass, whole frames only, and a header declaring thousands of
// channels makes a frame that never moves at all.)
constexpr auto mostChannels = static_cast<unsigned> (ChannelLayout::mostChannels);

// What the WAV and AIFF readers can step through a frame at a time: a sample
// narrower than a byte can make a frame of no bytes, and PCM and float
// samples are at most 64 bits wide.
constexpr unsigned fewestBits = 8, mostBits = 64;

std::string secondsText (juce::int64 frames, double rate)
{
    return juce::String (static_cast<double> (frames) / rate, 3).toStdString() + " s";
}
} // namespace

std::optional<MeasuredInput> openMeasuredInput (const juce::File& given,
                                                juce::AudioFormatManager& formats,
                                                std::string& problem)
{
    if (! given.existsAsFile())
    {
        problem = "no such file";
        return std::nullopt;
    }

    MeasuredInput input;
    input.spool = spoolIfPipe (given);
    const auto file = input.spool != nullptr ? input.spool->getFile() : given;

    const Head head (file);
    const auto flacStart = flacStreamStart (file, head);
    const auto flacField = flacStart ? std::optional (flacLengthField (*flacStart)) : std::nullopt;
    const auto flacDeclared = flacField ? flacDeclaredLength (file, *flacField) : 0;

    // A FLAC stream's declared length is set aside so that JUCE's reader counts
    // the frames by decoding them: a truncated stream would otherwise be
    // padded with silence up to the length its header promises.
    auto edits = flacField && flacDeclared != 0
                     ? std::vector<ByteEdit> { { *flacField, 0xf0, 0 }, { *flacField + 1, 0, 0 }, { *flacField + 2, 0, 0 }, { *flacField + 3, 0, 0 }, { *flacField + 4, 0, 0 } }
                     : outerSizeEdits (head);

    // A file is offered to the formats its name suggests; a spooled pipe has
    // no telling name, and an edited file is a stream, so those go to every format.
    const auto openReader = [&] (std::vector<ByteEdit> byteEdits) -> std::unique_ptr<juce::AudioFormatReader>
    {
        // A name without a telling extension, such as /dev/stdin redirected
        // from a file, still gets every format offered.
        if (byteEdits.empty() && input.spool == nullptr)
            if (auto byName = std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file)))
                return byName;
        auto stream = std::make_unique<EditedFileStream> (file, std::move (byteEdits));
        return stream->openedOk() ? std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (std::move (stream)))
                                  : nullptr;
    };
    input.reader = openReader (std::move (edits));

    auto* reader = input.reader.get();
    if (reader == nullptr || reader->numChannels == 0 || reader->lengthInSamples < 0)
    {
        problem = "not an audio file this tool can decode";
        return std::nullopt;
    }
    if (reader->numChannels > mostChannels)
    {
        problem = "its header declares " + std::to_string (reader->numChannels) + " channels; files of up to "
                  + std::to_string (mostChannels) + " channels (7.1) can be measured";
        return std::nullopt;
    }
    if ((head.wav() || head.aiff()) && (reader->bitsPerSample < fewestBits || reader->bitsPerSample > mostBits))
    {
        problem = "its header declares samples of " + std::to_string (reader->bitsPerSample) + " bits; samples of "
                  + std::to_string (fewestBits) + " to " + std::to_string (mostBits) + " bits can be measured";
        return std::nullopt;
    }
    if (! sampleRates::usable (reader->sampleRate))
    {
        problem = "its header declares a sample rate of " + juce::String (reader->sampleRate).toStdString()
                  + " Hz; rates from " + juce::String (sampleRates::lowest).toStdString() + " to "
                  + juce::String (sampleRates::highest).toStdString() + " Hz can be measured";
        return std::nullopt;
    }

    const auto declared = flacField ? flacDeclared : reader->lengthInSamples;
    auto held = reader->lengthInSamples;

    // An MP3's VBR header is a silent frame that its own count leaves out.
    const bool mp3 = reader->getFormatName() == juce::MP3AudioFormat().getFormatName();
    const juce::int64 unremarkable = mp3 ? 1152 : 0;
    if (mp3)
        if (const auto counter = openReader ({}))
            held = mp3LengthByDecoding (*counter, head.fileSize);

    const auto frameBytes = static_cast<juce::int64> (reader->numChannels) * reader->bitsPerSample / 8;
    if (! flacField && (head.wav() || head.aiff()) && frameBytes > 0)
    {
        if (const auto start = audioDataStart (file, head.wav()))
            held = std::max<juce::int64> (0, (head.fileSize - *start) / frameBytes);

        // Fewer frames declared than held is normal, as chunks may follow the
        // audio; none at all is how some tools write an open-ended stream.
        if (declared != 0 && declared < held)
            held = declared;
    }

    if (std::abs (held - declared) > unremarkable)
        input.headerDisagreement = (declared == 0 ? std::string ("the header states no length")
                                                  : "the header declares " + secondsText (declared, reader->sampleRate))
                                   + " but the file holds " + secondsText (held, reader->sampleRate)
                                   + " of audio; measuring what it holds";
    reader->lengthInSamples = held;

    if (flacStart)
        input.channelMask = flacChannelMaskComment (file, *flacStart);
    else if (reader->metadataValues.containsKey ("ChannelMask")) // JUCE's WAV reader writes it as a signed 32-bit number
        input.channelMask = static_cast<std::uint32_t> (reader->metadataValues["ChannelMask"].getLargeIntValue());
    return input;
}
