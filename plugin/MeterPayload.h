#pragma once

#include "MeterReadings.h"

#include <juce_core/juce_core.h>

// The single-line JSON text of the page's "meter" event: every reading of
// the table, in its order, with its decimals. The page and the host may run
// in any locale, so numbers are always written with "." as the point.
juce::String makeMeterPayload (const MeterSnapshot&);
