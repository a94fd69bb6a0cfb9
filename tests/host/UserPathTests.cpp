#include "UserPathFixture.h"

#include <gtest/gtest.h>

using namespace halvorine::userpath;

namespace
{
// The middle of the display's integrated-loudness segment, in the editor's coordinates.
constexpr juce::Point<int> integratedSegment { 214, 283 };

bool showsCalibrationTone (const juce::Image& shot)
{
    const auto shortTerm = displayShapes (shot, Segment::shortTerm);
    return shortTerm == "-18.0" && displayShapes (shot, Segment::integrated) == "-18.0"
           && displayShapes (shot, Segment::truePeak) == "-18.0";
}
} // namespace

// The calibration tone a user lines a meter up with: a 1 kHz sine at the
// default reference level must put both needles on 0 VU and read -18.0 on the
// loudness and true-peak display; a click on the integrated reading restarts it.
TEST_F (UserPathTest, CalibrationToneReadsZeroVuAndItsLoudnessAndTheIntegratedReadingRestartsOnClick)
{
    openEditor();
    ASSERT_TRUE (waitForPage());
    startAudio (hostSampleRate, streamBlock, sine (calibrationLevel));

    ASSERT_TRUE (waitForPage ([] (const juce::Image& shot)
                              {
                                  return needlesAt (shot, 0.0, 1.5) && showsCalibrationTone (shot);
                              },
                              8000))
        << describe (last);

    const auto shot = juce::File (HALVORINE_SIGNAL_SCREENSHOT);
    shot.getParentDirectory().createDirectory();
    shot.deleteFile();
    juce::FileOutputStream out (shot);
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (last, out));

    // With the stream held, the request waits for the next block, so what the
    // page shows after that one block is the reset and nothing measured since.
    stopAudio();
    halvorine::endtoend::click (onScreen (integratedSegment));
    halvorine::host::pumpMessages (500);
    stream->processOneBlock (streamBlock);

    ASSERT_TRUE (waitForPage ([] (const juce::Image& s)
                              {
                                  return displayShapes (s, Segment::integrated) == "-i";
                              },
                              3000))
        << describe (last);
    EXPECT_EQ (displayShapes (last, Segment::shortTerm), "-18.0") << "a restart of the integrated reading keeps the short-term window";
    EXPECT_EQ (displayShapes (last, Segment::truePeak), "-18.0");
    EXPECT_EQ (displayShapes (last, Segment::loudnessRange), "_");

    stream->start();
    EXPECT_TRUE (waitForPage (showsCalibrationTone, 5000)) << describe (last);
}
