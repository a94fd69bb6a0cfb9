#include "ProgressLine.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace
{
std::string clock (double seconds)
{
    const auto whole = static_cast<long long> (std::max (0.0, std::round (seconds)));
    char text[32];
    if (whole >= 3600)
        std::snprintf (text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf (text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}
} // namespace

bool standardErrorIsTerminal() { return isatty (STDERR_FILENO) == 1; }

ProgressLine::ProgressLine (std::ostream& terminal, bool shouldShow)
    : out (terminal),
      enabled (shouldShow)
{
}

void ProgressLine::show (const QueueProgress& p)
{
    if (! enabled)
        return;
    // Files differ in length, so what is left is judged by bytes, not by count.
    std::string left = "";
    if (p.bytesDone > 0 && p.bytes > p.bytesDone)
        left = ", about " + clock (p.elapsedSeconds * static_cast<double> (p.bytes - p.bytesDone) / static_cast<double> (p.bytesDone)) + " left";
    out << "\r\033[K" << p.filesDone << " of " << p.files << " files, " << clock (p.audioSeconds) << " of audio measured" << left;
    out.flush();
    showing = true;
}

void ProgressLine::erase()
{
    if (! showing)
        return;
    out << "\r\033[K";
    out.flush();
    showing = false;
}
