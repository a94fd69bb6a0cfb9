#pragma once

#include <juce_core/juce_core.h>

// The page's two faces. The choice is kept with the plug-in's state and
// travels to and from the page by these names.
enum class PageView
{
    dials,
    history
};

inline juce::String nameOf (PageView view)
{
    return view == PageView::history ? "history" : "dials";
}

// Anything but the history's name, an old state's missing value included,
// opens the default face.
inline PageView pageViewNamed (const juce::String& name)
{
    return name == nameOf (PageView::history) ? PageView::history : PageView::dials;
}
