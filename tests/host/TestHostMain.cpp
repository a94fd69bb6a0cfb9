#include "TestHost.h"

#include <gtest/gtest.h>

// The hosted plug-in expects a host with a message thread: every test runs on
// main(), which is JUCE's message thread for the whole run.
int main (int argc, char** argv)
{
    halvorine::host::prepareX11();
    const juce::ScopedJuceInitialiser_GUI juceRuntime;

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
