#pragma once

#include "PluginProcessor.h"
#include "Take.h"

#include <vector>

// The take as the plug-in holds it at this moment, copied for a save. Message
// thread: the audio thread goes on measuring and is never waited for.

// Every point of the present take, oldest first, through the history's own
// lock-free reader. A take started while copying is copied from its start.
std::vector<LoudnessHistory::Point> copyOfTake (const LoudnessHistory& history);

// The take's points with the summary of its readings, its layout and the
// chosen target's verdict; the summary is titled when the take is saved.
Take takeAsItStands (const QuorvelAudioProcessor& processor);
