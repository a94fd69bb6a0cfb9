#include "HostedPluginTest.h"

namespace
{
struct Settings
{
    float reference;
    int targetIndex;
    const char* referenceText;
    const char* targetText;
};

// The way a DAW's generic editor or automation lane moves a parameter:
// normalised values inside a gesture.
void applyThroughHost (juce::AudioPluginInstance& instance, const Settings& settings)
{
    const std::pair<const char*, float> moves[] = {
        { "Reference", (settings.reference + 24.0f) / 18.0f },
        { "Target", static_cast<float> (settings.targetIndex) / 3.0f },
    };

    for (const auto& [name, normalised] : moves)
    {
        auto* parameter = parameterNamed (instance, name);
        ASSERT_NE (parameter, nullptr) << name;

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
    }
}
} // namespace

// The second instance starts from the other settings, so a restore that only
// happened to leave defaults in place can't pass.
TEST (HostState, SavedByOneInstanceRestoresIntoAnother)
{
    const Settings changed { -12.3f, 3, "-12.3", "EBU -23" };
    const Settings defaults { -18.0f, 0, "-18.0", "Off" };

    const std::pair<Settings, Settings> cases[] = { { changed, defaults }, { defaults, changed } };

    for (const auto& [saved, startingPoint] : cases)
    {
        SCOPED_TRACE (juce::String ("restoring ") + saved.referenceText + " / " + saved.targetText);

        juce::String error;
        auto source = halvorine::host::loadPlugin (hostSampleRate, hostMaxBlockSize, error);
        auto destination = halvorine::host::loadPlugin (hostSampleRate, hostMaxBlockSize, error);
        ASSERT_NE (source, nullptr) << error.toStdString();
        ASSERT_NE (destination, nullptr) << error.toStdString();

        applyThroughHost (*source, saved);
        applyThroughHost (*destination, startingPoint);
        ASSERT_EQ (parameterNamed (*destination, "Reference")->getCurrentValueAsText(), startingPoint.referenceText);

        juce::MemoryBlock state;
        source->getStateInformation (state);
        ASSERT_GT (state.getSize(), 0u);

        destination->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        auto* reference = parameterNamed (*destination, "Reference");
        auto* target = parameterNamed (*destination, "Target");
        EXPECT_EQ (reference->getCurrentValueAsText(), saved.referenceText);
        EXPECT_NEAR (reference->getValue(), (saved.reference + 24.0f) / 18.0f, 1.0e-5f);
        EXPECT_EQ (target->getCurrentValueAsText(), saved.targetText);
        EXPECT_NEAR (target->getValue(), static_cast<float> (saved.targetIndex) / 3.0f, 1.0e-6f);
    }
}
