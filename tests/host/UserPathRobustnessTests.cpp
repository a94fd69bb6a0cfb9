#include "UserPathFixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace halvorine::userpath;

namespace
{
bool showsOnlyReadings (const juce::Image& shot)
{
    for (const auto segment : { Segment::shortTerm, Segment::integrated, Segment::truePeak, Segment::loudnessRange })
        if (! looksLikeAReading (displayShapes (shot, segment)))
            return false;
    return true;
}

bool showsCalibrationTone (const juce::Image& shot)
{
    return displayShapes (shot, Segment::shortTerm) == "-18.0" && displayShapes (shot, Segment::truePeak) == "-18.0";
}

// After odd input the integrated reading and the page's true-peak maximum
// rightly keep what that input left in them; the short-term window and the
// needles forget it within seconds.
bool recoveredForTheTone (const juce::Image& shot)
{
    return needlesAt (shot, 0.0, 1.5) && displayShapes (shot, Segment::shortTerm) == "-18.0" && showsOnlyReadings (shot);
}

// The web view's helper processes end a little after the window closes.
bool helpersGoneDownTo (int count)
{
    return halvorine::host::pumpMessagesUntil ([count]
                                               {
                                                   return countDescendantProcesses() <= count;
                                               },
                                               10000);
}
} // namespace

TEST_F (UserPathTest, EditorOpenedAndClosedRepeatedlyWhileAudioRuns)
{
    const auto helpersBefore = countDescendantProcesses();
    startAudio (hostSampleRate, streamBlock, sine (calibrationLevel));

    // Closed at once, while the page loads, and once it has drawn.
    for (const auto openFor : { 0, 150, 600, 0, 2000 })
    {
        openEditor();
        halvorine::host::pumpMessages (openFor);
        closeEditor();
    }

    openEditor();
    ASSERT_TRUE (waitForPage());
    EXPECT_TRUE (waitForPage ([] (const juce::Image& s)
                              {
                                  return needlesAt (s, 0.0, 1.5) && showsCalibrationTone (s);
                              },
                              8000))
        << describe (last);

    closeEditor();
    stopAudio();
    EXPECT_TRUE (helpersGoneDownTo (helpersBefore)) << countDescendantProcesses() << " helper processes left, " << helpersBefore << " before";
}

// A DAW that removes the plug-in from a track with its window open closes the
// window and ends the instance in one go, with the page still running or even
// still loading.
TEST_F (UserPathTest, PluginEndedWithItsWindowOpen)
{
    const auto helpersBefore = countDescendantProcesses();
    for (const bool pageDrawn : { true, false })
    {
        SCOPED_TRACE (pageDrawn ? "page drawn" : "page loading");
        if (plugin == nullptr)
        {
            juce::String error;
            plugin = halvorine::host::loadPlugin (hostSampleRate, hostMaxBlockSize, error);
            ASSERT_NE (plugin, nullptr) << error;
        }
        startAudio (hostSampleRate, streamBlock, sine (calibrationLevel));
        openEditor();
        if (pageDrawn)
        {
            ASSERT_TRUE (waitForPage());
        }

        stopAudio();
        stream.reset();
        closeEditor();
        plugin->releaseResources();
        plugin.reset();
        halvorine::host::pumpMessages (500);
    }
    EXPECT_TRUE (helpersGoneDownTo (helpersBefore)) << countDescendantProcesses() << " helper processes left, " << helpersBefore << " before";
}

TEST_F (UserPathTest, SampleRateAndBlockSizeChangeWhileTheWindowIsOpen)
{
    openEditor();
    ASSERT_TRUE (waitForPage());

    struct Setting
    {
        double sampleRate;
        int blockSize;
    };
    for (const auto setting : { Setting { 48000.0, 480 }, Setting { 44100.0, 1024 }, Setting { 96000.0, 64 }, Setting { 192000.0, 8192 }, Setting { 22050.0, 1 } })
    {
        SCOPED_TRACE (juce::String (setting.sampleRate) + " Hz, blocks of " + juce::String (setting.blockSize));
        startAudio (setting.sampleRate, setting.blockSize, sine (calibrationLevel));
        EXPECT_TRUE (waitForPage ([] (const juce::Image& s)
                                  {
                                      return needlesAt (s, 0.0, 1.5) && showsCalibrationTone (s);
                                  },
                                  8000))
            << describe (last);
    }
}

// Samples no converter produces but a buggy plug-in before this one can:
// the page must keep showing readings, never a NaN or an infinity, and the
// meters must come back for the tone that follows.
TEST_F (UserPathTest, NonFiniteAndDenormalSamplesAndOddBlockSizesShowNoNonFiniteReading)
{
    openEditor();
    ASSERT_TRUE (waitForPage());

    struct Hostile
    {
        const char* name;
        float value;
        int blockSize;
    };
    const Hostile hostile[] {
        { "NaN", std::numeric_limits<float>::quiet_NaN(), streamBlock },
        { "+infinity", std::numeric_limits<float>::infinity(), streamBlock },
        { "-infinity", -std::numeric_limits<float>::infinity(), streamBlock },
        { "denormal", std::numeric_limits<float>::denorm_min() * 7.0f, streamBlock },
        { "largest float", std::numeric_limits<float>::max(), 8192 },
        { "NaN in a one-sample block", std::numeric_limits<float>::quiet_NaN(), 1 },
        { "empty block", 0.0f, 0 },
        { "one sample", 0.25f, 1 },
        { "8192 samples of denormals", std::numeric_limits<float>::denorm_min(), 8192 },
    };

    startAudio (hostSampleRate, streamBlock, sine (calibrationLevel));
    ASSERT_TRUE (waitForPage ([] (const juce::Image& s)
                              {
                                  return showsCalibrationTone (s);
                              },
                              8000))
        << describe (last);

    for (const auto& h : hostile)
    {
        SCOPED_TRACE (h.name);
        stopAudio();
        RealTimeStream burst (*plugin, hostSampleRate, h.blockSize, [value = h.value] (juce::AudioBuffer<float>& b, juce::int64, double)
                              {
                                  for (int ch = 0; ch < b.getNumChannels(); ++ch)
                                      juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, b.getNumSamples());
                              });
        for (int i = 0; i < 20; ++i)
            burst.processOneBlock (h.blockSize);
        stream->start();

        for (int i = 0; i < 5; ++i)
        {
            halvorine::host::pumpMessages (100);
            last = window();
            EXPECT_TRUE (showsOnlyReadings (last)) << describe (last);
            for (const auto dial : { Dial::left, Dial::right })
                if (const auto angle = needleAngle (last, dial))
                {
                    EXPECT_LE (std::abs (*angle), 51.0) << describe (last);
                }
        }
    }

    // Three seconds of clean tone refill the short-term window.
    EXPECT_TRUE (waitForPage (recoveredForTheTone, 8000)) << describe (last);
}

// The web engine's window, embedded into the editor's, can stop showing (the
// two processes' handshake gone wrong on a loaded machine): the page goes on
// drawing and nothing shows. The editor notices and gives the page a new view.
TEST_F (UserPathTest, AViewWhoseWindowStopsShowingIsReplaced)
{
    openEditor();
    ASSERT_TRUE (waitForPage());
    startAudio (hostSampleRate, streamBlock, sine (calibrationLevel));
    ASSERT_TRUE (waitForPage (showsCalibrationTone, 8000)) << describe (last);

    // The host's view holds the plug-in's window, which holds the embedding's
    // host window, which holds the web engine's own.
    constexpr int engineWindowDepth = 3;
    const auto hostView = reinterpret_cast<unsigned long> (editor->getPeer()->getNativeHandle());
    const auto unmapped = halvorine::host::unmapWindowsBelow (hostView, engineWindowDepth);
    ASSERT_FALSE (unmapped.empty());
    ASSERT_TRUE (halvorine::host::windowsBelow (hostView, engineWindowDepth, true).empty()) << "the engine's window still shows";

    // A window of a new view, not the old one shown again.
    EXPECT_TRUE (halvorine::host::pumpMessagesUntil ([&]
                                                     {
                                                         const auto shown = halvorine::host::windowsBelow (hostView, engineWindowDepth, true);
                                                         return ! shown.empty() && shown != unmapped;
                                                     },
                                                     15000));
    EXPECT_TRUE (waitForPage (showsCalibrationTone, 8000)) << describe (last);
    stopAudio();
}
