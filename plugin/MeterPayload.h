#pragma once

#include <juce_core/juce_core.h>

class QuorvelAudioProcessor;

// One reading of the nine published meter values, in the processor's field order.
struct MeterSnapshot
{
    float vuL, vuR, pkL, pkR, tpL, tpR, lufsST, lufsI, lra;
};

// One relaxed load per field, all taken before anything is formatted.
MeterSnapshot readMeterSnapshot (const QuorvelAudioProcessor&) noexcept;

// The single-line JSON text of the page's "meter" event. The page and the host
// may run in any locale, so numbers are always written with "." as the point.
juce::String makeMeterPayload (const MeterSnapshot&);
