#pragma once

// Whether a page that has not said it started should be loaded again. A web
// view on a starved machine, or one whose first load was lost between the web
// engine's processes, can leave the window blank for good; the page's start
// event is the one sign that it runs. Only time the view is shown counts, and
// each reload waits twice as long as the last, so a page that is merely slow
// on a loaded machine is not reloaded over and over.
class PageStartWatch
{
public:
    static constexpr int firstWaitMs = 5000;
    static constexpr int longestWaitMs = 40000;

    explicit PageStartWatch (int tickIntervalMs) noexcept
        : tickMs (tickIntervalMs > 0 ? tickIntervalMs : 1)
    {
    }

    // A new view is loading its page.
    void loading() noexcept
    {
        started = false;
        waitedMs = 0;
        waitMs = firstWaitMs;
    }

    void pageStarted() noexcept { started = true; }

    // One tick of the shown view: true when its page is overdue and should load again.
    bool shouldReload() noexcept
    {
        if (started)
            return false;
        waitedMs += tickMs;
        if (waitedMs < waitMs)
            return false;
        waitedMs = 0;
        waitMs = waitMs < longestWaitMs / 2 ? waitMs * 2 : longestWaitMs;
        return true;
    }

private:
    int tickMs;
    bool started = false;
    int waitedMs = 0;
    int waitMs = firstWaitMs;
};
