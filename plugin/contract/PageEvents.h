#pragma once

#include <array>
#include <string_view>

// The names the editor and the page call each other by, through JUCE's web
// bridge. The parameters' relays go by the parameters' IDs (Parameters.h).
namespace contract
{
struct NamedEvent
{
    std::string_view what; // the name the page's code knows it by
    std::string_view name; // the name on the bridge
};

// From the editor to the page.
namespace toPage
{
    inline constexpr std::string_view meter = "meter";
    inline constexpr std::string_view history = "history";
    inline constexpr std::string_view view = "view";
    inline constexpr std::string_view hostScale = "hostScale";
    inline constexpr std::string_view layout = "layout";
} // namespace toPage

// From the page to the editor.
namespace fromPage
{
    inline constexpr std::string_view resetLoudness = "resetLufs";
    inline constexpr std::string_view setHeight = "setHeight";
    inline constexpr std::string_view setZoom = "setZoom";
    inline constexpr std::string_view pageStarted = "pageStarted";
    // The page has drawn a frame on screen: its view is neither blank nor hidden.
    inline constexpr std::string_view pageDrawn = "pageDrawn";
    inline constexpr std::string_view setView = "setView";
    // A native function, which answers the page's call.
    inline constexpr std::string_view returnFocusToHost = "returnFocusToHost";
    // Native functions answered once the take is saved, or the folder chosen.
    inline constexpr std::string_view saveTake = "saveTake";
    inline constexpr std::string_view chooseSaveFolder = "chooseSaveFolder";
} // namespace fromPage

inline constexpr std::array eventsToPage {
    NamedEvent { "meter", toPage::meter },
    NamedEvent { "history", toPage::history },
    NamedEvent { "view", toPage::view },
    NamedEvent { "hostScale", toPage::hostScale },
    NamedEvent { "layout", toPage::layout },
};

inline constexpr std::array eventsFromPage {
    NamedEvent { "resetLoudness", fromPage::resetLoudness },
    NamedEvent { "setHeight", fromPage::setHeight },
    NamedEvent { "setZoom", fromPage::setZoom },
    NamedEvent { "pageStarted", fromPage::pageStarted },
    NamedEvent { "pageDrawn", fromPage::pageDrawn },
    NamedEvent { "setView", fromPage::setView },
};

inline constexpr std::array nativeFunctions {
    NamedEvent { "returnFocusToHost", fromPage::returnFocusToHost },
    NamedEvent { "saveTake", fromPage::saveTake },
    NamedEvent { "chooseSaveFolder", fromPage::chooseSaveFolder },
};

// The page's faces, by the names the "view" and "setView" events carry and
// the plug-in's state saves.
namespace views
{
    inline constexpr std::string_view dials = "dials";
    inline constexpr std::string_view history = "history";
} // namespace views

inline constexpr std::array pageViews {
    NamedEvent { "dials", views::dials },
    NamedEvent { "history", views::history },
};
} // namespace contract
