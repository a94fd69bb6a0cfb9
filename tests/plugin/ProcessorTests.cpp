#include "PluginProcessor.h"

#include <gtest/gtest.h>

TEST (Processor, Name)
{
    QuorvelAudioProcessor p;
    EXPECT_EQ (p.getName(), "Halvorine");
}
