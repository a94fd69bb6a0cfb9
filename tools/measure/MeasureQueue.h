#pragma once

#include "InputWalk.h"
#include "MeasureSession.h"

#include <functional>
#include <vector>

struct QueueProgress
{
    std::size_t filesDone = 0;
    std::size_t files = 0;
    juce::int64 bytesDone = 0;
    juce::int64 bytes = 0;
    double audioSeconds = 0.0;
    double elapsedSeconds = 0.0;
};

// Measures the inputs on `jobs` threads that take them from one shared queue,
// each file through its own meter engine. Results reach `deliver` on the calling
// thread in input order: each as soon as it and every one before it are done.
// `progress` is called on the calling thread after each delivery and a few
// times a second while waiting.
void measureAll (const std::vector<MeasureInput>& inputs,
                 int jobs,
                 const MeasureOptions& options,
                 const std::function<void (FileMeasurement&&)>& deliver,
                 const std::function<void (const QueueProgress&)>& progress);
