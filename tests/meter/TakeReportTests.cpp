#include "TakeCsv.h"
#include "TakeSummaryJson.h"
#include "TextValues.h"

#include <gtest/gtest.h>

#include <limits>
#include <locale>
#include <string>
#include <vector>

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

struct QuotedCase
{
    std::string text;
    std::string json;
};

TEST (TakeReportText, JsonStringsEscapeWhatJsonForbidsAndKeepUtf8)
{
    const QuotedCase cases[] = {
        { "plain.wav", R"("plain.wav")" },
        { R"(say "hi" \ bye)", R"("say \"hi\" \\ bye")" },
        { "line\nfeed\ttab\rreturn", R"("line\nfeed\ttab\rreturn")" },
        { std::string ("bell\x07 and nul\x00!", 15), R"("bell\u0007 and nul\u0000!")" },
        { "\x1f\x7f", R"("\u001f)"
                      "\x7f\"" },
        { "Grüße ♪", "\"Grüße ♪\"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (jsonQuoted (c.text), c.json) << c.text;
}

TEST (TakeReportText, NumbersThatAreNotFiniteAreNoValue)
{
    for (const float value : { nan, infinity, -infinity })
    {
        EXPECT_EQ (jsonNumber (value), "null");
        EXPECT_EQ (jsonNumber (static_cast<double> (value)), "null");
        EXPECT_EQ (fixedNumber (static_cast<double> (value), 2), "");
    }
    // A reading keeps exactly the digits that read back as the same float.
    EXPECT_EQ (jsonNumber (-23.010239f), "-23.010239");
    EXPECT_EQ (jsonNumber (0.1), "0.1");
}

TEST (TakeReportText, FixedNumbersRoundTheValueAndNotItsDecimalText)
{
    struct Case
    {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        { -300.0, 2, "-300.00" },
        { -23.004999, 2, "-23.00" },
        { -23.005001, 2, "-23.01" },
        // -23.005f is just below -23.005 as a float: it rounds towards zero.
        { static_cast<double> (-23.005f), 2, "-23.00" },
        { 1e6, 1, "1000000.0" },
        { -0.004, 2, "-0.00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fixedNumber (c.value, c.decimals), c.text) << c.value;
}

using Point = LoudnessHistory::Point;

TEST (TakeCsvWriter, OneRowPerPointEndingWhereThePointEnds)
{
    const std::vector<Point> points {
        { 1, -300.0f, -300.0f, -300.0f, -100.0f },
        { 2, -22.996f, -23.0f, -23.004f, -0.004f },
        // A point merged from an older part of a long take ends three hours in.
        { 108'000, -14.0f, -15.5f, -16.25f, 0.5f },
        { 108'001, nan, infinity, -infinity, nan },
    };
    EXPECT_EQ (takeCsv (points),
               "t,lufsM,lufsST,lufsI,truePeak\n"
               "0.1,-300.00,-300.00,-300.00,-100.00\n"
               "0.2,-23.00,-23.00,-23.00,-0.00\n"
               "10800.0,-14.00,-15.50,-16.25,0.50\n"
               "10800.1,,,,\n");
    EXPECT_EQ (takeCsv ({}), "t,lufsM,lufsST,lufsI,truePeak\n");
}

TakeSummary summaryWithTarget()
{
    return { .title = "Take \"2\"\n",
             .seconds = 12.5,
             .sampleRate = std::numeric_limits<double>::quiet_NaN(),
             .layout = "stereo",
             .lufsI = -300.0f,
             .lra = -1.0f,
             .maxMomentary = -20.5f,
             .maxShortTerm = infinity,
             .maxTruePeak = -0.5f,
             .plr = -300.0f,
             .verdict = TakeVerdict { .target = "ebu-r128",
                                      .targetLufs = -23.0,
                                      .tolerance = 0.5,
                                      .maxTruePeak = -1.0,
                                      .pass = false,
                                      .why = "no loudness",
                                      .targetOffset = std::nullopt,
                                      .truePeakMargin = -0.5 } };
}

TEST (TakeSummaryJsonWriter, WritesEveryFieldWithNoValueAsNull)
{
    EXPECT_EQ (takeSummaryJson (summaryWithTarget()),
               R"({"title":"Take \"2\"\n","seconds":12.5,"sampleRate":null,"layout":"stereo","lufsI":-300,"lra":-1,)"
               R"("maxMomentary":-20.5,"maxShortTerm":null,"maxTruePeak":-0.5,"plr":-300,"target":"ebu-r128","targetLufs":-23,)"
               R"("targetTolerance":0.5,"targetMaxTruePeak":-1,"verdict":"fail","why":"no loudness","targetOffset":null,"truePeakMargin":-0.5})"
               "\n");

    auto noTarget = summaryWithTarget();
    noTarget.verdict.reset();
    const auto json = takeSummaryJson (noTarget);
    EXPECT_TRUE (json.ends_with (R"("plr":-300,"target":null})"
                                 "\n"))
        << json;
}

struct CommaDecimal : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};

// A host may run in a locale whose decimal point is a comma; the files must not follow it.
TEST (TakeReportText, WritersIgnoreTheGlobalLocale)
{
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaDecimal));
    const std::vector<Point> points { { 5, -23.5f, -23.25f, -23.125f, -1.5f } };
    const auto csv = takeCsv (points);
    const auto json = takeSummaryJson (summaryWithTarget());
    std::locale::global (previous);

    EXPECT_EQ (csv, "t,lufsM,lufsST,lufsI,truePeak\n0.5,-23.50,-23.25,-23.12,-1.50\n");
    EXPECT_NE (json.find (R"("seconds":12.5,)"), std::string::npos) << json;
}
} // namespace
