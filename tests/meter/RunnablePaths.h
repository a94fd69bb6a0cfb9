#pragma once

#include "meter/TruePeak.h"

#include <vector>

// Every vector path this processor runs, the portable one first; the tests force
// each in turn, as a wider one would only fall back to these.
inline std::vector<truepeak::Path> runnablePaths()
{
    std::vector<truepeak::Path> paths;
    for (const auto path : { truepeak::Path::portable, truepeak::Path::avx, truepeak::Path::avx512 })
        if (path <= truepeak::widestPath())
            paths.push_back (path);
    return paths;
}
