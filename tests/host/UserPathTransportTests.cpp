#include "UserPathFixture.h"

#include <gtest/gtest.h>

using namespace halvorine::userpath;

namespace
{
struct TransportCase
{
    const char* name;
    bool withPlayHead;
    bool reportsPosition;
    bool startsPlaying;
    bool resets;
};

class TransportStart : public UserPathTest, public ::testing::WithParamInterface<TransportCase>
{
};
} // namespace

// A host that starts its transport from stopped begins a new measurement: all
// three loudness readings start from nothing. A host that gives no transport
// (no play head, or one with no position) never restarts them.
TEST_P (TransportStart, RestartsTheLoudnessReadingsOnlyWhenAHostTransportStarts)
{
    const auto& c = GetParam();
    TestPlayHead head;
    head.reportsPosition = c.reportsPosition;
    plugin->setPlayHead (c.withPlayHead ? &head : nullptr);

    openEditor();
    ASSERT_TRUE (waitForPage());
    startAudio (hostSampleRate, streamBlock, sine (calibrationLevel));
    ASSERT_TRUE (waitForPage ([] (const juce::Image& s)
                              {
                                  return displayShapes (s, Segment::shortTerm) == "-18.0" && displayShapes (s, Segment::integrated) == "-18.0";
                              },
                              8000))
        << describe (last);

    stopAudio();
    head.playing = c.startsPlaying;
    // Shorter than the 100 ms over which loudness is gathered, so nothing new
    // is measured in it.
    stream->processOneBlock (streamBlock);

    if (c.resets)
    {
        EXPECT_TRUE (waitForPage ([] (const juce::Image& s)
                                  {
                                      return displayShapes (s, Segment::shortTerm) == "-i" && displayShapes (s, Segment::integrated) == "-i"
                                             && displayShapes (s, Segment::loudnessRange) == "_";
                                  },
                                  3000))
            << describe (last);
    }
    else
    {
        halvorine::host::pumpMessages (1000);
        last = window();
        EXPECT_EQ (displayShapes (last, Segment::shortTerm), "-18.0") << describe (last);
        EXPECT_EQ (displayShapes (last, Segment::integrated), "-18.0") << describe (last);
    }
    EXPECT_EQ (displayShapes (last, Segment::truePeak), "-18.0") << "a new measurement keeps the page's true-peak maximum";

    stopAudio();
    plugin->setPlayHead (nullptr);
}

INSTANTIATE_TEST_SUITE_P (Hosts, TransportStart, ::testing::Values (TransportCase { "TransportStartsFromStopped", true, true, true, true }, TransportCase { "TransportStaysStopped", true, true, false, false }, TransportCase { "PlayHeadWithoutPosition", true, false, true, false }, TransportCase { "NoPlayHead", false, false, false, false }), [] (const auto& testCase)
                          {
                              return std::string (testCase.param.name);
                          });
