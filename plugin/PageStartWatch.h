#pragma once

// What to do about a page that has not said it drew. A web view on a starved
// machine, one whose first load was lost between the web engine's processes,
// or one whose engine never shows the view, can leave the window blank for
// good; the page's first frame drawn while shown is the one sign that the
// window shows it. A load gone astray is mended by loading the page
// again; a view whose engine or embedding went wrong is not, so the remedies
// take turns: a reload first, then a new view with an engine of its own. Only
// time the view is shown counts, and each wait is twice the last until the
// page starts, so a page that is merely slow on a loaded machine is not
// disturbed over and over.
enum class PageRemedy
{
    none,
    reload,
    newView
};

class PageStartWatch
{
public:
    static constexpr int firstWaitMs = 5000;
    static constexpr int longestWaitMs = 40000;

    explicit PageStartWatch (int tickIntervalMs) noexcept
        : tickMs (tickIntervalMs > 0 ? tickIntervalMs : 1)
    {
    }

    // A view is loading its page: a new one, or the same one again.
    void loading() noexcept
    {
        started = false;
        waitedMs = 0;
    }

    // The page drew on screen; the next page that loads waits the first interval again.
    void pageDrawn() noexcept
    {
        started = true;
        waitMs = firstWaitMs;
        remediesTried = 0;
    }

    // A drawn page whose view does not show: reloading the page cannot mend
    // that, so the next remedy, after the first wait, is a new view.
    void viewNotShown() noexcept
    {
        if (! started)
            return;
        started = false;
        waitedMs = 0;
        remediesTried = 1;
    }

    // One tick of the shown view: what to do about a page that is overdue.
    PageRemedy remedy() noexcept
    {
        if (started)
            return PageRemedy::none;
        waitedMs += tickMs;
        if (waitedMs < waitMs)
            return PageRemedy::none;
        waitedMs = 0;
        waitMs = waitMs < longestWaitMs / 2 ? waitMs * 2 : longestWaitMs;
        return ++remediesTried % 2 == 1 ? PageRemedy::reload : PageRemedy::newView;
    }

private:
    int tickMs;
    bool started = false;
    int waitedMs = 0;
    int waitMs = firstWaitMs;
    int remediesTried = 0;
};
