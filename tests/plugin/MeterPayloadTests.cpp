#include "MeterPayload.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

namespace
{
constexpr auto initialText = R"({"vuL":0.000000,"vuR":0.000000,"pkL":-100.00,"pkR":-100.00,"lufsST":-300.00,"lufsI":-300.00,"tpL":-100.00,"tpR":-100.00,"lra":-1.00,)"
                             R"("lufsM":-300.00,"maxMomentary":-300.00,"maxShortTerm":-300.00,"plr":-300.00,"tpOther":-100.00})";

MeterSnapshot initialSnapshot()
{
    const QuorvelAudioProcessor processor;
    return readMeterSnapshot (processor);
}

struct CommaDecimal : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Installs a comma-decimal locale for both the C and the C++ library, the way a
// host running in a German or French locale would.
class CommaDecimalLocale
{
public:
    CommaDecimalLocale()
        : previousCxx (std::locale::global (std::locale (std::locale::classic(), new CommaDecimal))),
          previousC (std::setlocale (LC_ALL, nullptr))
    {
        for (const auto* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8" })
            if (std::setlocale (LC_ALL, name) != nullptr)
                break;
    }

    ~CommaDecimalLocale()
    {
        std::locale::global (previousCxx);
        std::setlocale (LC_ALL, previousC.c_str());
    }

private:
    std::locale previousCxx;
    std::string previousC;
};

struct FormatCase
{
    std::size_t reading;
    float value;
    const char* expectedMember;
};

const FormatCase formatCases[] = {
    { readingIndex ("vuL"), 1.0f, "\"vuL\":1.000000," },
    { readingIndex ("vuR"), 0.1f, "\"vuR\":0.100000," },
    { readingIndex ("pkL"), -6.0206f, "\"pkL\":-6.02," },
    { readingIndex ("lufsI"), -23.004f, "\"lufsI\":-23.00," },
    { readingIndex ("lufsST"), -0.004f, "\"lufsST\":-0.00," },
    { readingIndex ("lufsST"), -350.5f, "\"lufsST\":-350.50," },
    { readingIndex ("tpR"), 1234.5f, "\"tpR\":1234.50," },
    { readingIndex ("lra"), 0.1f, "\"lra\":0.10," },
    { readingIndex ("lufsM"), -350.5f, "\"lufsM\":-350.50," },
    { readingIndex ("plr"), -0.004f, "\"plr\":-0.00," },
};

void expectFormatCases()
{
    const auto initial = initialSnapshot();
    for (const auto& c : formatCases)
    {
        SCOPED_TRACE (c.expectedMember);
        auto snapshot = initial;
        snapshot[c.reading] = c.value;
        const auto text = makeMeterPayload (snapshot).toStdString();
        EXPECT_NE (text.find (c.expectedMember), std::string::npos) << text;
        EXPECT_TRUE (juce::JSON::parse (juce::String (text)).isObject()) << text;
    }
}
} // namespace

TEST (MeterPayload, InitialReadingsGiveTheExactText)
{
    EXPECT_EQ (makeMeterPayload (initialSnapshot()), initialText);
}

TEST (MeterPayload, EachKeyCarriesItsOwnReading)
{
    QuorvelAudioProcessor processor;
    // The peaks are published as linear magnitudes.
    processor.published.publish ({ .vuL = 0.25f,
                                   .vuR = 0.5f,
                                   .samplePeakL = 1.0f,
                                   .samplePeakR = 0.5f,
                                   .truePeakL = 2.0f,
                                   .truePeakR = 0.25f,
                                   .otherTruePeak = 0.5f,
                                   .shortTerm = -5.0f,
                                   .integrated = -6.0f,
                                   .range = 7.0f,
                                   .momentary = -8.0f,
                                   .maxMomentary = -9.0f,
                                   .maxShortTerm = -10.0f,
                                   .peakToLoudness = 11.0f });

    // The nine readings the page has always known come first, in their order.
    EXPECT_EQ (makeMeterPayload (readMeterSnapshot (processor)),
               R"({"vuL":0.250000,"vuR":0.500000,"pkL":0.00,"pkR":-6.02,"lufsST":-5.00,"lufsI":-6.00,"tpL":6.02,"tpR":-12.04,"lra":7.00,)"
               R"("lufsM":-8.00,"maxMomentary":-9.00,"maxShortTerm":-10.00,"plr":11.00,"tpOther":-6.02})");
}

TEST (MeterPayload, NumbersAreFixedPointWithTheirDecimals)
{
    expectFormatCases();
}

TEST (MeterPayload, NumbersKeepThePointUnderACommaDecimalLocale)
{
    const CommaDecimalLocale comma;
    ASSERT_EQ (std::use_facet<std::numpunct<char>> (std::locale()).decimal_point(), ',');
    expectFormatCases();
    EXPECT_EQ (makeMeterPayload (initialSnapshot()), initialText);
}
