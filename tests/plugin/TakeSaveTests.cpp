#include "PagePicture.h"
#include "ProcessorFixture.h"
#include "TakeAsItStands.h"
#include "TakeCsv.h"
#include "TakeFiles.h"
#include "TakeSaver.h"
#include "contract/PageBounds.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
// A folder of its own for each test, gone after it.
struct ScratchFolder
{
    juce::TemporaryFile temporary;
    juce::File folder = temporary.getFile();

    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
};

juce::MemoryBlock pngOf (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.setPixelAt (1, 1, juce::Colours::orange);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

Take twoPointTake()
{
    Take take;
    take.points = { { 1, -20.0f, -21.0f, -22.0f, -3.0f }, { 2, -19.0f, -20.5f, -21.5f, -2.5f } };
    return take;
}

const juce::Time noon { 2026, 11, 13, 12, 4, 22, 0, true };
const juce::String noonName = "Halvorine take 2026-12-13 12-04-22";

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}
} // namespace

TEST (TakeFiles, ANameInUseForAnyOfTheThreeFilesTakesTheNextSuffix)
{
    const struct
    {
        juce::StringArray existing;
        juce::String expected;
    } cases[] = {
        { {}, noonName },
        { { noonName + ".csv" }, noonName + "-2" },
        { { noonName + ".png" }, noonName + "-2" },
        { { noonName + ".json", noonName + "-2.csv" }, noonName + "-3" },
        { { noonName + ".txt", noonName + "-2.png" }, noonName },
    };

    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        for (const auto& name : c.existing)
            scratch.folder.getChildFile (name).create();
        EXPECT_EQ (takefiles::freeName (scratch.folder, takefiles::wantedName (noon)), c.expected) << c.existing.joinIntoString (", ");
    }
}

TEST (TakeFiles, SavesTheThreeFilesAndNeverReplacesOne)
{
    ScratchFolder scratch;
    const auto take = twoPointTake();
    const auto png = pngOf (4, 3);

    const auto first = takefiles::save (scratch.folder, false, take, png, noon);
    ASSERT_TRUE (first.problem.isEmpty()) << first.problem;
    EXPECT_EQ (first.name, noonName);
    const auto csv = scratch.folder.getChildFile (noonName + ".csv").loadFileAsString();
    EXPECT_EQ (csv, juce::String (takeCsv (take.points)));
    EXPECT_EQ (juce::JSON::parse (scratch.folder.getChildFile (noonName + ".json")).getProperty ("title", {}), noonName);
    juce::MemoryBlock writtenPng;
    scratch.folder.getChildFile (noonName + ".png").loadFileAsData (writtenPng);
    EXPECT_EQ (writtenPng, png);

    // A second save in the same second.
    const auto second = takefiles::save (scratch.folder, false, twoPointTake(), pngOf (2, 2), noon);
    EXPECT_EQ (second.name, noonName + "-2");
    EXPECT_EQ (juce::JSON::parse (scratch.folder.getChildFile (noonName + "-2.json")).getProperty ("title", {}), noonName + "-2");
    EXPECT_EQ (scratch.folder.getChildFile (noonName + ".csv").loadFileAsString(), csv);
    EXPECT_EQ (namesIn (scratch.folder).size(), 6);
}

TEST (TakeFiles, SaysWhyNothingWasSaved)
{
    ScratchFolder scratch;
    const auto aFile = scratch.folder.getChildFile ("a file");
    aFile.replaceWithText ("not a folder");
    const auto gone = scratch.folder.getChildFile ("gone");
    const auto underAFile = aFile.getChildFile ("sub");
    // sysfs refuses new files to everyone, root included.
    const juce::File noPermission ("/sys");

    const struct
    {
        juce::File folder;
        bool makeFolder;
        juce::String problem;
    } cases[] = {
        { gone, false, "the folder " + gone.getFullPathName() + " is gone" },
        { underAFile, false, "the folder " + underAFile.getFullPathName() + " is gone" },
        { underAFile, true, "the folder " + underAFile.getFullPathName() + " is gone" },
        { aFile, true, aFile.getFullPathName() + " is a file, not a folder" },
        { noPermission, false, "no permission to write in /sys" },
    };

    for (const auto& c : cases)
    {
        const auto outcome = takefiles::save (c.folder, c.makeFolder, twoPointTake(), pngOf (2, 2), noon);
        EXPECT_EQ (outcome.problem, c.problem) << c.folder.getFullPathName();
        EXPECT_TRUE (outcome.name.isEmpty());
        EXPECT_FALSE (c.folder.getChildFile (noonName + ".csv").exists());
    }
    EXPECT_FALSE (gone.exists()) << "a chosen folder that is gone is not made again";
    EXPECT_EQ (aFile.loadFileAsString(), "not a folder");
}

TEST (TakeFiles, MakesTheDefaultFolderWhenFirstNeeded)
{
    ScratchFolder scratch;
    const auto folder = scratch.folder.getChildFile ("Documents").getChildFile ("Halvorine");
    const auto outcome = takefiles::save (folder, true, twoPointTake(), pngOf (2, 2), noon);
    EXPECT_TRUE (outcome.problem.isEmpty()) << outcome.problem;
    const juce::StringArray expected { noonName + ".csv", noonName + ".json", noonName + ".png" };
    EXPECT_EQ (namesIn (folder), expected);
}

TEST (TakeFiles, AFullDiskIsSaidSo)
{
    const juce::File full ("/dev/full");
    const auto written = takefiles::writeWhole (full, "0123456789", 10);
    ASSERT_TRUE (written.failed());
    EXPECT_EQ (takefiles::problemWriting (written, full.getParentDirectory()), "the disk holding /dev is full");
}

TEST (PagePicture, OnlyAWholePngIsTaken)
{
    const auto png = pngOf (5, 4);
    const auto base64 = juce::Base64::toBase64 (png.getData(), png.getSize());
    const auto jpegHeader = juce::Base64::toBase64 ("\xff\xd8\xff\xe0", 4);
    const auto truncated = juce::Base64::toBase64 (png.getData(), png.getSize() / 2);
    auto damaged = png;
    static_cast<char*> (damaged.getData())[png.getSize() / 2] ^= 0x10;
    auto withTail = png;
    withTail.append ("tail", 4);

    const struct
    {
        const char* name;
        juce::var argument;
        const char* problem; // none when the picture is taken
    } cases[] = {
        { "a data URL", "data:image/png;base64," + base64, nullptr },
        { "bare base64", base64, nullptr },
        { "nothing", juce::var(), pagepicture::notText },
        { "a number", 42, pagepicture::notText },
        { "an object", juce::JSON::parse (R"({"png": "x"})"), pagepicture::notText },
        { "longer than any picture", juce::String::repeatedString ("A", pagepicture::maxTextLength + 4), pagepicture::tooLarge },
        { "empty", "", pagepicture::notPng },
        { "another type", "data:image/jpeg;base64," + jpegHeader, pagepicture::notPng },
        { "not base64", "data:image/png;base64,%%%%", pagepicture::notPng },
        { "base64 cut short", base64.dropLastCharacters (1), pagepicture::notPng },
        { "text in base64", juce::Base64::toBase64 ("hello, not a picture"), pagepicture::notPng },
        { "half a PNG", truncated, pagepicture::notPng },
        { "a PNG with a byte changed", juce::Base64::toBase64 (damaged.getData(), damaged.getSize()), pagepicture::notPng },
        { "a PNG with more after its end", juce::Base64::toBase64 (withTail.getData(), withTail.getSize()), pagepicture::notPng },
    };

    for (const auto& c : cases)
    {
        std::variant<juce::MemoryBlock, juce::String> decoded = juce::String();
        if (const auto refused = pagepicture::refusedUnread (c.argument))
            decoded = *refused;
        else
            decoded = pagepicture::decode (c.argument.toString());

        if (c.problem == nullptr)
            EXPECT_EQ (std::get<juce::MemoryBlock> (decoded), png) << c.name;
        else
            EXPECT_EQ (std::get<juce::String> (decoded), c.problem) << c.name;
    }
}

TEST (TakeSaver, WritesOnItsOwnThreadAndRefusesABadPicture)
{
    ScratchFolder scratch;
    const auto png = pngOf (3, 3);
    struct Result
    {
        juce::File folder;
        takefiles::Outcome outcome;
        juce::Thread::ThreadID thread;
    };
    std::vector<Result> results;
    juce::WaitableEvent done;
    {
        TakeSaver saver;
        auto record = [&] (const juce::File& folder, const takefiles::Outcome& outcome)
        {
            results.push_back ({ folder, outcome, juce::Thread::getCurrentThreadId() });
            if (results.size() == 2)
                done.signal();
        };
        saver.save ({ scratch.folder, twoPointTake(), "data:image/png;base64," + juce::Base64::toBase64 (png.getData(), png.getSize()), noon }, record);
        saver.save ({ scratch.folder, twoPointTake(), "data:image/png;base64,AAAA", noon }, record);
        ASSERT_TRUE (done.wait (20000));
    }

    ASSERT_EQ (results.size(), 2u);
    EXPECT_EQ (results[0].folder, scratch.folder);
    EXPECT_EQ (results[0].outcome.name, noonName);
    EXPECT_EQ (results[1].outcome.problem, pagepicture::notPng);
    EXPECT_NE (results[0].thread, juce::Thread::getCurrentThreadId());
    EXPECT_EQ (namesIn (scratch.folder).size(), 3) << "a refused picture writes nothing";
}

TEST (TakeAsItStands, CopiesEveryPointAndSummarisesAgainstTheTarget)
{
    const struct
    {
        juce::AudioChannelSet bus;
        int target;
        const char* layout;
        const char* targetName;
        double targetLufs;
    } cases[] = {
        { juce::AudioChannelSet::stereo(), 3, "stereo", "EBU", -23.0 },
        { juce::AudioChannelSet::mono(), 0, "mono", nullptr, 0.0 },
        { juce::AudioChannelSet::create5point1(), 1, "5.1", "Streaming", -14.0 },
    };

    for (const auto& c : cases)
    {
        PreparedProcessor h;
        prepareForStreaming (h.processor, c.bus, 48000.0, 512);
        h.processor.apvts.getParameter ("target")->setValueNotifyingHost (static_cast<float> (c.target) / 3.0f);
        h.feed (sineWave (997.0, -23.0, 4.05));

        const auto take = takeAsItStands (h.processor);
        ASSERT_EQ (take.points.size(), 40u) << c.layout;
        EXPECT_EQ (take.points.back().endBlock, 40u);
        EXPECT_EQ (take.points.back().integrated, h.read (readingIndex ("lufsI")));
        EXPECT_EQ (take.summary.seconds, 4.0);
        EXPECT_EQ (take.summary.sampleRate, 48000.0);
        EXPECT_EQ (take.summary.layout, c.layout);
        EXPECT_EQ (take.summary.lufsI, h.read (readingIndex ("lufsI")));
        EXPECT_EQ (take.summary.maxShortTerm, h.read (readingIndex ("maxShortTerm")));
        EXPECT_NEAR (take.summary.maxTruePeak, -23.0f, 0.2f);
        if (c.targetName == nullptr)
        {
            EXPECT_FALSE (take.summary.verdict.has_value());
            continue;
        }
        ASSERT_TRUE (take.summary.verdict.has_value());
        EXPECT_EQ (take.summary.verdict->target, c.targetName);
        EXPECT_EQ (take.summary.verdict->targetLufs, c.targetLufs);
        EXPECT_EQ (take.summary.verdict->tolerance, contract::onTargetLu);
        EXPECT_EQ (take.summary.verdict->maxTruePeak, contract::truePeakLimit);
    }
}

TEST (TakeAsItStands, ALongTakeComesWholeAndANewTakeStartsEmpty)
{
    // Twenty minutes: more points than one read copies.
    constexpr std::uint64_t blocks = 12'000;
    LoudnessHistory history;
    for (std::uint64_t b = 0; b < blocks; ++b)
        history.push (-20.0f, -21.0f, -22.0f, 0.5f);
    const auto points = copyOfTake (history);
    ASSERT_EQ (points.size(), blocks);
    for (std::uint64_t i = 0; i < blocks; ++i)
        ASSERT_EQ (points[i].endBlock, i + 1);

    history.startTake();
    EXPECT_TRUE (copyOfTake (history).empty());
}

// The plug-in's CSV and halvorine-measure's report of the same audio hold the
// same rows: one engine, one writer, whatever the host's block size.
TEST (TakeAsItStands, TheToolReportsTheSameRowsForTheSameAudio)
{
    // A programme's rise and fall over a steady tone, the two sides apart.
    constexpr double rate = 48000.0;
    const auto tone = sineWave (997.0, -18.0, 6.0, rate);
    juce::AudioBuffer<float> audio (2, static_cast<int> (tone.size()));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto swell = static_cast<float> (0.25 + 0.75 * std::abs (std::sin (i / rate * 1.3)));
        audio.setSample (0, i, tone[(std::size_t) i] * swell);
        audio.setSample (1, i, tone[(std::size_t) i] * (1.25f - swell));
    }

    PreparedProcessor h;
    prepareForStreaming (h.processor, 2, rate, 333);
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += 333)
    {
        const int n = std::min (333, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (2, n);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, audio, c, start, n);
        h.processor.processBlock (block, midi);
    }
    const auto pluginCsv = takeCsv (takeAsItStands (h.processor).points);

    const ScratchFolder scratch;
    const auto wav = scratch.folder.getChildFile ("programme.wav");
    {
        auto out = std::make_unique<juce::FileOutputStream> (wav);
        // The writer takes the stream over once it is made.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out.get(), rate, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        out.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }
    // 32-bit integer WAV holds the float samples within 2^-31: the same rows to the CSV's rounding.
    juce::ChildProcess tool;
    const auto reports = scratch.folder.getChildFile ("reports");
    ASSERT_TRUE (tool.start (juce::StringArray { HALVORINE_MEASURE_TOOL, "--quiet", "--report", reports.getFullPathName(), wav.getFullPathName() }));
    tool.readAllProcessOutput();
    const auto toolCsv = reports.getChildFile ("programme.csv").loadFileAsString().toStdString();

    EXPECT_EQ (toolCsv, pluginCsv);
    EXPECT_EQ (juce::StringArray::fromLines (juce::String (pluginCsv)).size(), 1 + 60 + 1) << "a header, a row per 100 ms, the final line's end";
}
