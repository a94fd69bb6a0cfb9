#pragma once

#include "MeasureQueue.h"

#include <ostream>

// The one line of progress on a terminal: files done of all, the audio time
// measured and an estimate of the time left. It is erased before anything
// else is written, so results and notes never share a line with it.
class ProgressLine
{
public:
    ProgressLine (std::ostream& terminal, bool enabled);

    void show (const QueueProgress& progress);
    void erase();

private:
    std::ostream& out;
    bool enabled;
    bool showing = false;
};

// Whether standard error is a terminal a person watches.
bool standardErrorIsTerminal();
