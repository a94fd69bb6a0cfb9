#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace
{
float referenceOf (QuorvelAudioProcessor& p) { return p.apvts.getRawParameterValue ("reference")->load(); }
float targetOf (QuorvelAudioProcessor& p) { return p.apvts.getRawParameterValue ("target")->load(); }

void set (QuorvelAudioProcessor& p, float reference, int target)
{
    auto* ref = p.apvts.getParameter ("reference");
    ref->setValueNotifyingHost (ref->convertTo0to1 (reference));
    p.apvts.getParameter ("target")->setValueNotifyingHost (static_cast<float> (target) / 3.0f);
}

// A saved block around arbitrary text, laid out as the plug-in writes it.
juce::MemoryBlock blockWith (const juce::String& text, std::optional<std::int32_t> length = {})
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (length.value_or (static_cast<std::int32_t> (text.getNumBytesAsUTF8())));
    out << text;
    out.writeByte (0);
    return block;
}

const juce::String savedXml =
    R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters><PARAM id="reference" value="-9.5"/><PARAM id="target" value="1.0"/></Parameters>)";
} // namespace

TEST (State, FreshInstanceSavesTheDefaults)
{
    QuorvelAudioProcessor p;
    juce::MemoryBlock block;
    p.getStateInformation (block);

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);
    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (block.getData()) + 8), length);
    EXPECT_TRUE (text.startsWith (R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters>)")) << text;
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", "reference")->getDoubleAttribute ("value"), -18.0);
    EXPECT_EQ (xml->getChildByAttribute ("id", "target")->getDoubleAttribute ("value"), 0.0);
}

TEST (State, RoundTripsIntoAFreshInstance)
{
    QuorvelAudioProcessor source;
    set (source, -12.3f, 3);
    juce::MemoryBlock block;
    source.getStateInformation (block);

    QuorvelAudioProcessor restored;
    restored.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_NEAR (referenceOf (restored), -12.3f, 1e-4f);
    EXPECT_EQ (targetOf (restored), 3.0f);
}

TEST (State, AcceptsTheRootTagInAnyLetterCase)
{
    QuorvelAudioProcessor p;
    const auto block = blockWith (savedXml.replace ("Parameters", "parameters"));
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_NEAR (referenceOf (p), -9.5f, 1e-4f);
    EXPECT_EQ (targetOf (p), 1.0f);
}

TEST (State, ClampsAndSnapsRestoredValues)
{
    QuorvelAudioProcessor p;
    const auto block = blockWith (R"(<Parameters><PARAM id="reference" value="-100"/><PARAM id="target" value="2.4"/></Parameters>)");
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (referenceOf (p), -24.0f);
    EXPECT_EQ (targetOf (p), 2.0f);
}

TEST (State, RejectedBlocksChangeNothing)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };

    auto badMagic = blockWith (savedXml);
    static_cast<char*> (badMagic.getData())[0] = 'X';
    auto shortBlock = blockWith (savedXml);
    shortBlock.setSize (8);

    const Case cases[] = {
        { "empty", {} },
        { "eight bytes", shortBlock },
        { "wrong magic", badMagic },
        { "zero length", blockWith (savedXml, 0) },
        { "negative length", blockWith (savedXml, std::numeric_limits<std::int32_t>::min()) },
        { "not XML", blockWith ("this is not xml <<<") },
        { "empty text", blockWith ("") },
        { "another root", blockWith (savedXml.replace ("Parameters", "Settings")) },
    };

    for (const auto& c : cases)
    {
        QuorvelAudioProcessor p;
        set (p, -10.0f, 2);
        p.setStateInformation (c.block.getData(), static_cast<int> (c.block.getSize()));
        EXPECT_NEAR (referenceOf (p), -10.0f, 1e-4f) << c.name;
        EXPECT_EQ (targetOf (p), 2.0f) << c.name;
    }
}

TEST (State, LengthBeyondTheDataReadsOnlyWhatIsThere)
{
    QuorvelAudioProcessor p;
    const auto block = blockWith (savedXml, 1 << 20);
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_NEAR (referenceOf (p), -9.5f, 1e-4f);
}

TEST (Parameters, WhatTheHostLists)
{
    QuorvelAudioProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 2);

    auto* reference = params[0];
    EXPECT_EQ (reference->getName (64), "Reference");
    EXPECT_TRUE (reference->isAutomatable());
    EXPECT_EQ (reference->getCurrentValueAsText(), "-18.0");
    EXPECT_NEAR (reference->getValue(), 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR (reference->getValueForText ("-12.3"), (-12.3f + 24.0f) / 18.0f, 1e-6f);

    auto* target = params[1];
    EXPECT_EQ (target->getName (64), "Target");
    EXPECT_FALSE (target->isAutomatable());
    EXPECT_EQ (target->getText (2.0f / 3.0f, 64), "Apple Music -16");
    EXPECT_EQ (target->getCurrentValueAsText(), "Off");
    EXPECT_NEAR (target->getValueForText ("EBU -23"), 1.0f, 1e-6f);
}

TEST (State, KeepsThePageViewBesideTheParameters)
{
    QuorvelAudioProcessor source;
    set (source, -12.3f, 3);
    juce::MemoryBlock defaultBlock;
    source.getStateInformation (defaultBlock);

    source.pageView = PageView::history;
    juce::MemoryBlock block;
    source.getStateInformation (block);

    QuorvelAudioProcessor restored;
    restored.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (restored.pageView.load(), PageView::history);
    EXPECT_NEAR (referenceOf (restored), -12.3f, 1e-4f);
    EXPECT_EQ (targetOf (restored), 3.0f);
    EXPECT_FALSE (restored.apvts.state.hasProperty ("view")) << "the parameters' tree holds only what it held before";

    source.pageView = PageView::dials;
    juce::MemoryBlock backToDials;
    source.getStateInformation (backToDials);
    EXPECT_EQ (backToDials, defaultBlock) << "the default face leaves the state as it always was";
    restored.setStateInformation (backToDials.getData(), static_cast<int> (backToDials.getSize()));
    EXPECT_EQ (restored.pageView.load(), PageView::dials);
}

TEST (State, OldOrUnknownPageViewsOpenTheDials)
{
    const juce::String withView = R"(<Parameters view="%"><PARAM id="reference" value="-9.5"/></Parameters>)";
    const struct
    {
        const char* name;
        juce::String text;
    } cases[] = {
        { "an old state", savedXml },
        { "an unknown face", withView.replace ("%", "graph") },
        { "another letter case", withView.replace ("%", "History") },
        { "empty", withView.replace ("%", "") },
        { "garbage", withView.replace ("%", "\xc3\xa9\x01history") },
    };

    for (const auto& c : cases)
    {
        QuorvelAudioProcessor p;
        p.pageView = PageView::history;
        const auto block = blockWith (c.text);
        p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_EQ (p.pageView.load(), PageView::dials) << c.name;
        EXPECT_NEAR (referenceOf (p), -9.5f, 1e-4f) << c.name;
    }

    QuorvelAudioProcessor p;
    p.pageView = PageView::history;
    const auto rejected = blockWith ("this is not xml <<<");
    p.setStateInformation (rejected.getData(), static_cast<int> (rejected.getSize()));
    EXPECT_EQ (p.pageView.load(), PageView::history) << "a rejected block changes nothing";
}

TEST (State, KeepsTheWindowScaleBesideTheParametersOnlyWhenNotTheDesignedSize)
{
    QuorvelAudioProcessor source;
    juce::MemoryBlock defaultBlock;
    source.getStateInformation (defaultBlock);

    source.windowScale = 1.75;
    juce::MemoryBlock block;
    source.getStateInformation (block);
    QuorvelAudioProcessor restored;
    restored.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (restored.windowScale.load(), 1.75);
    EXPECT_FALSE (restored.apvts.state.hasProperty ("scale")) << "the parameters' tree holds only what it held before";

    source.windowScale = 1.0;
    juce::MemoryBlock backToDesigned;
    source.getStateInformation (backToDesigned);
    EXPECT_EQ (backToDesigned, defaultBlock) << "the designed size leaves the state as it always was";
}

TEST (State, OldOrStrangeWindowScalesAreBroughtIntoRange)
{
    const juce::String withScale = R"(<Parameters scale="%"><PARAM id="reference" value="-9.5"/></Parameters>)";
    const struct
    {
        juce::String text;
        double scale;
    } cases[] = {
        { savedXml, 1.0 },
        { withScale.replace ("%", "2"), 2.0 },
        { withScale.replace ("%", "0.1"), 0.75 },
        { withScale.replace ("%", "1e300"), 2.5 },
        { withScale.replace ("%", "-3"), 1.0 },
        { withScale.replace ("%", "abc"), 1.0 },
        { withScale.replace ("%", "nan"), 1.0 },
        { withScale.replace ("%", ""), 1.0 },
    };

    for (const auto& c : cases)
    {
        QuorvelAudioProcessor p;
        p.windowScale = 2.25;
        const auto block = blockWith (c.text);
        p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_EQ (p.windowScale.load(), c.scale) << c.text;
        EXPECT_NEAR (referenceOf (p), -9.5f, 1e-4f) << c.text;
    }
}

TEST (State, KeepsTheSaveFolderBesideTheParametersOnlyOnceChosen)
{
    QuorvelAudioProcessor source;
    juce::MemoryBlock defaultBlock;
    source.getStateInformation (defaultBlock);

    const juce::File folder ("/srv/takes/with \"quotes\" & <marks>");
    source.saveFolder.choose (folder);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    QuorvelAudioProcessor restored;
    restored.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (restored.saveFolder.chosen(), folder);
    EXPECT_FALSE (restored.apvts.state.hasProperty ("saveFolder")) << "the parameters' tree holds only what it held before";

    QuorvelAudioProcessor fresh;
    juce::MemoryBlock freshBlock;
    fresh.getStateInformation (freshBlock);
    EXPECT_EQ (freshBlock, defaultBlock) << "no choice leaves the state as it always was";
    restored.setStateInformation (freshBlock.getData(), static_cast<int> (freshBlock.getSize()));
    EXPECT_FALSE (restored.saveFolder.chosen().has_value()) << "a state without a folder saves to the default";
}

TEST (State, OldOrStrangeSaveFoldersLeaveTheDefault)
{
    const juce::String withFolder = R"(<Parameters saveFolder="%"><PARAM id="reference" value="-9.5"/></Parameters>)";
    const struct
    {
        juce::String text;
        std::optional<juce::File> folder;
    } cases[] = {
        { savedXml, std::nullopt },
        { withFolder.replace ("%", "/home/someone/Takes"), juce::File ("/home/someone/Takes") },
        { withFolder.replace ("%", ""), std::nullopt },
        { withFolder.replace ("%", "relative/Takes"), std::nullopt },
        { withFolder.replace ("%", "~/Takes"), std::nullopt },
        { withFolder.replace ("%", "C:\\Takes"), std::nullopt },
        { withFolder.replace ("%", "\xc3\xa9\x01"), std::nullopt },
    };

    for (const auto& c : cases)
    {
        QuorvelAudioProcessor p;
        p.saveFolder.choose (juce::File ("/before"));
        const auto block = blockWith (c.text);
        p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_EQ (p.saveFolder.chosen(), c.folder) << c.text;
        EXPECT_NEAR (referenceOf (p), -9.5f, 1e-4f) << c.text;
    }
}
