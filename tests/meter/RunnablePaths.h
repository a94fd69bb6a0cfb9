#pragma once

#include "meter/TruePeak.h"

#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

inline const char* pathName (truepeak::Path path)
{
    switch (path)
    {
        case truepeak::Path::portable:
            return "portable";
        case truepeak::Path::avx:
            return "AVX";
        case truepeak::Path::avx512:
            return "AVX-512";
    }
    return "unknown";
}

// Every vector path this processor runs, the portable one first; the tests force
// each in turn, as a wider one would only fall back to these. The first call
// says which those are, so a run on a narrower processor shows what it left out.
inline std::vector<truepeak::Path> runnablePaths()
{
    std::vector<truepeak::Path> paths;
    std::string ran, skipped;
    for (const auto path : { truepeak::Path::portable, truepeak::Path::avx, truepeak::Path::avx512 })
    {
        auto& list = path <= truepeak::widestPath() ? ran : skipped;
        list += (list.empty() ? "" : ", ") + std::string (pathName (path));
        if (path <= truepeak::widestPath())
            paths.push_back (path);
    }

    static const bool told = [&]
    {
        std::cout << "Vector paths tested: " << ran << "; not run on this processor: " << (skipped.empty() ? "none" : skipped) << '\n';
        return true;
    }();
    (void) told;
    return paths;
}

// The paths this machine can run as its kernel reports the processor's
// features, found apart from the detector under test: a detector that misses
// a feature would otherwise make the tests skip that path unnoticed. Nothing
// where the kernel does not tell.
inline std::optional<std::vector<truepeak::Path>> pathsTheKernelReports()
{
    std::ifstream cpuinfo ("/proc/cpuinfo");
    std::string line;
    while (std::getline (cpuinfo, line))
    {
        if (line.rfind ("flags", 0) != 0)
            continue;
        std::set<std::string> flags;
        std::istringstream words (line.substr (line.find (':') + 1));
        for (std::string flag; words >> flag;)
            flags.insert (flag);

        std::vector<truepeak::Path> paths { truepeak::Path::portable };
        if (flags.contains ("avx"))
            paths.push_back (truepeak::Path::avx);
        if (flags.contains ("avx512f") && flags.contains ("avx512vl"))
            paths.push_back (truepeak::Path::avx512);
        return paths;
    }
    return std::nullopt;
}
