#include "HostedPluginTest.h"

#include <cmath>

namespace
{
void expectHalvorineIdentity (const juce::PluginDescription& description)
{
    EXPECT_EQ (description.name, "Halvorine");
    EXPECT_EQ (description.manufacturerName, "Brevant Audio");
    EXPECT_TRUE (juce::StringArray::fromTokens (description.category, "|", "").contains ("Fx")) << description.category;
    EXPECT_EQ (description.version, "1.2.2");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
}
} // namespace

// A host's scan reads the bundle's module information; the instance answers
// from the factory itself. A stale or hand-edited bundle shows up as a mismatch.
TEST (HostScan, FindsOneAudioEffectWithItsIdentity)
{
    const auto descriptions = halvorine::host::scanBuiltBundle();
    ASSERT_EQ (descriptions.size(), 1u) << halvorine::host::builtBundle().getFullPathName();
    expectHalvorineIdentity (descriptions.front());
}

TEST_F (HostedPluginTest, FactoryReportsTheSameIdentity)
{
    expectHalvorineIdentity (plugin->getPluginDescription());
    EXPECT_EQ (plugin->getName(), "Halvorine");
}

TEST_F (HostedPluginTest, PresentsItselfAsAStereoEffectWithoutLatencyOrMidi)
{
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_FALSE (plugin->supportsDoublePrecisionProcessing());
}

TEST_F (HostedPluginTest, ListsReferenceAndTargetBesideTheWrappersBypass)
{
    ASSERT_NE (plugin->getBypassParameter(), nullptr);

    juce::StringArray names;
    for (const auto* parameter : ownParameters (*plugin))
        names.add (parameter->getName (64));

    EXPECT_EQ (names.joinIntoString (", "), "Reference, Target");
    EXPECT_EQ (plugin->getParameters().size(), 3);
}

TEST_F (HostedPluginTest, ParametersShowTheirDefaultsAndTextsToTheHost)
{
    struct Case
    {
        const char* name;
        bool automatable;
        float defaultValue;
        const char* defaultText;
        float probeValue;
        const char* probeText;
    };

    const Case cases[] = {
        { "Reference", true, 1.0f / 3.0f, "-18.0", 0.65f, "-12.3" },
        { "Target", false, 0.0f, "Off", 2.0f / 3.0f, "Apple Music -16" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* parameter = parameterNamed (*plugin, c.name);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->isAutomatable(), c.automatable);
        EXPECT_NEAR (parameter->getDefaultValue(), c.defaultValue, 1.0e-6f);
        EXPECT_NEAR (parameter->getValue(), c.defaultValue, 1.0e-6f);
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.defaultText);
        EXPECT_EQ (parameter->getText (c.probeValue, 64), c.probeText);
        EXPECT_NEAR (parameter->getValueForText (c.probeText), c.probeValue, 1.0e-5f);
    }
}
